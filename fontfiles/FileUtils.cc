#include "FileUtils.h"

#include "ReplaceFile.h"
#include "UserLookup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <wordexp.h>

namespace {

bool endsWith(const std::string& s, const char* suffix)
{
    size_t n = strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool statMode(const char* path, mode_t* mode)
{
    struct stat st;
    if (!path || stat(path, &st) != 0)
        return false;
    *mode = st.st_mode;
    return true;
}

bool nameExists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The value as shell text that wordexp takes for exactly its bytes. No
// empty quoted string is made (nothing at all for an empty value): wordexp
// takes one that stands before more text for a word of its own.
std::string singleQuoted(const std::string& value)
{
    std::string out;
    bool open = false;
    for (char c : value) {
        if (c == '\'') {
            if (open)
                out += '\'';
            open = false;
            out += "\\'";
            continue;
        }
        if (!open)
            out += '\'';
        open = true;
        out += c;
    }
    if (open)
        out += '\'';
    return out;
}

std::string doubleQuotedText(const std::string& value)
{
    std::string out;
    for (char c : value) {
        if (c == '$' || c == '`' || c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9');
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// A variable named at text[i] ($NAME or ${NAME}): its name and the length
// of the reference, or 0 for any other form, which wordexp expands.
size_t variableReference(const std::string& text, size_t i, std::string* name)
{
    size_t j = i + 1;
    bool braced = j < text.size() && text[j] == '{';
    if (braced)
        ++j;
    if (j >= text.size() || !isNameStart(text[j]))
        return 0;
    size_t start = j;
    while (j < text.size() && isNameChar(text[j]))
        ++j;
    *name = text.substr(start, j - start);
    if (braced) {
        if (j >= text.size() || text[j] != '}')
            return 0;
        ++j;
    }
    return j - i;
}

// What a '$' at text[i] that names no plain variable does: 1 it stands for
// itself; 0 it asks for more than a path needs ("${x:-y}", "$(...)", "$#"),
// which GetPath refuses (wordexp's own handling of some of those forms is
// not to be trusted).
bool literalDollar(const std::string& text, size_t i)
{
    if (i + 1 >= text.size())
        return true;
    return !strchr("{(0123456789#?$!*@-", text[i + 1]);
}

// Variables and a leading ~ stand for exactly their values: each is put
// into the text quoted before wordexp sees it, so that blanks, tabs,
// newlines and glob characters in a home directory stay as they are. false
// for a specification that uses any other expansion of '$'.
bool quoteExpansions(const std::string& text, std::string* result)
{
    enum { plain, single, dbl } state = plain;
    std::string out;
    bool wordStart = true;
    size_t opened = 0;  // where the open quote stands in `out`
    // An empty quoted string that is part of a longer word adds nothing,
    // and wordexp would split the word there: it is left out.
    auto closeQuote = [&](char quote, size_t next) {
        state = plain;
        bool empty = out.size() == opened + 1;
        bool joined = (opened > 0 && !isBlank(out[opened - 1])) ||
                      (next < text.size() && !isBlank(text[next]));
        if (empty && joined)
            out.erase(opened);
        else
            out += quote;
    };
    // The '$' at text[*i] as its value, quoted by `quote`, or as itself;
    // false when it asks for more. *i ends on the reference's last byte.
    auto dollar = [&](size_t* i, std::string (*quote)(const std::string&)) {
        std::string name;
        size_t length = variableReference(text, *i, &name);
        if (length > 0) {
            const char* value = getenv(name.c_str());
            out += quote(value ? value : "");
            *i += length - 1;
            return true;
        }
        out += "\\$";
        return literalDollar(text, *i);
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (state == single) {
            if (c == '\'')
                closeQuote(c, i + 1);
            else
                out += c;
            continue;
        }
        if (c == '\\') {
            out += c;
            if (i + 1 < text.size())
                out += text[++i];
            wordStart = false;
            continue;
        }
        if (state == dbl) {
            if (c == '"')
                closeQuote(c, i + 1);
            else if (c == '$' && !dollar(&i, doubleQuotedText))
                return false;
            else if (c != '$')
                out += c;
            continue;
        }
        if (c == '~' && wordStart &&
            (i + 1 == text.size() || text[i + 1] == '/' || isBlank(text[i + 1]))) {
            out += singleQuoted(HomeDirectory());
        } else if (c == '$') {
            if (!dollar(&i, singleQuoted))
                return false;
        } else {
            if (c == '\'' || c == '"') {
                state = c == '\'' ? single : dbl;
                opened = out.size();
            }
            out += c;
        }
        wordStart = state == plain && isBlank(c);
    }
    *result = out;
    return true;
}

} // namespace

int PathHasExtension(const char* string, const char* suffix)
{
    if (!string || !suffix)
        return 0;
    size_t n = strlen(string), m = strlen(suffix);
    return n > m && memcmp(string + n - m, suffix, m) == 0;
}

int IsDirectory(const char* path)
{
    mode_t mode;
    return statMode(path, &mode) && S_ISDIR(mode);
}

int IsFile(const char* path)
{
    mode_t mode;
    return statMode(path, &mode) && S_ISREG(mode);
}

int OpenRegularFile(const char* path, struct stat* st)
{
    if (!path || stat(path, st) != 0)
        return -1;
    if (!S_ISREG(st->st_mode)) {
        errno = S_ISDIR(st->st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // Without waiting, should the name have become a pipe meanwhile; what
    // was opened is what counts.
    int fd = open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        int error = S_ISREG(st->st_mode) ? errno : S_ISDIR(st->st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

FILE* OpenRegularFileStream(const char* path, off_t* size)
{
    struct stat st;
    int fd = OpenRegularFile(path, &st);
    if (fd < 0)
        return nullptr;
    FILE* stream = fdopen(fd, "rb");
    if (!stream) {
        int error = errno;
        close(fd);
        errno = error;
        return nullptr;
    }
    if (size)
        *size = st.st_size;
    return stream;
}

int IsSymLink(const char* path)
{
    struct stat st;
    return path && lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

int FileExists(const char* path)
{
    mode_t mode;
    return statMode(path, &mode);
}

int ExecutableFileExists(const char* path)
{
    mode_t mode;
    return statMode(path, &mode) && (mode & 0555) == 0555;
}

int WritableDirectory(const char* directory)
{
    if (!directory)
        return 0;
    std::string probe = std::string(directory) + "/.KWR.Test";
    int fd = open(probe.c_str(), O_RDONLY | O_CREAT, 0755);
    if (fd < 0)
        return 0;
    close(fd);
    unlink(probe.c_str());
    return 1;
}

int IsDestinationWritable(const char* path)
{
    if (!path)
        return 0;
    if (FileExists(path))
        return WritableDirectory(path);
    std::string root = GetRootPath(path);
    return WritableDirectory(root.c_str());
}

int IsFontPackage(const char* path)
{
    if (!path)
        return 0;
    const char* slash = strrchr(path, '/');
    if (!slash)
        return 0;
    std::string dir(path, slash - path);
    return PathHasExtension(dir.c_str(), ".font");
}

int IsFontPackageDirectory(const char* path)
{
    return path && strchr(path, '/') && PathHasExtension(path, ".font");
}

int IsFontsDirectoryContainingFontPackages(const char* path)
{
    if (!path || strlen(path) < 6 || !endsWith(path, "/fonts"))
        return 0;
    DIR* dir = opendir(path);
    if (!dir)
        return 0;
    int found = 0;
    while (struct dirent* entry = readdir(dir)) {
        std::string joined = std::string(path) + "/" + entry->d_name;
        if (IsFontPackageDirectory(joined.c_str()) && IsDirectory(joined.c_str())) {
            found = 1;
            break;
        }
    }
    closedir(dir);
    return found;
}

const char* GetRootPath(const char* path)
{
    static std::string buffer;
    buffer = path ? path : "";
    if (buffer == "/")
        return buffer.c_str();
    if (!buffer.empty() && buffer.back() == '/')
        buffer.pop_back();
    while (!buffer.empty()) {
        if (FileExists(buffer.c_str()))
            return buffer.c_str();
        size_t slash = buffer.rfind('/');
        if (slash == std::string::npos)
            break;
        buffer.erase(slash);
    }
    buffer = "/";
    return buffer.c_str();
}

char* GetParentDirectory(const char* path)
{
    if (!path)
        return nullptr;
    std::string parent = path;
    size_t slash = parent.rfind('/');
    if (parent != "/" && slash != std::string::npos)
        parent.erase(slash);
    return strdup(parent.c_str());
}

void MakeIntermediateDirectories(const char* existingPrefix, const char* fullPath)
{
    if (!fullPath)
        return;
    std::string full = fullPath;
    std::string built = existingPrefix ? existingPrefix : "";
    // A prefix that is not a leading part of the path (a relative path whose
    // nearest ancestor came back as "/") would never grow into it: build the
    // path from its first component instead.
    if (full.compare(0, built.size(), built) != 0)
        built.clear();
    // Each round appends at least one byte of the path, so the loop ends.
    while (built.size() < full.size()) {
        size_t n = built.size();
        size_t slash = full.find('/', n + 1);
        built.append(full, n, slash == std::string::npos ? std::string::npos : slash - n);
        mkdir(built.c_str(), 0755);
    }
}

int WriteFile(const char* path, const char* text)
{
    if (!path || !text)
        return 0;
    return ReplaceFileContents(path, text, 0644);
}

off_t FileSize(const char* path)
{
    struct stat st;
    if (!path || stat(path, &st) != 0)
        return -1;
    return st.st_size;
}

void string2lower(char* string)
{
    if (!string)
        return;
    for (char* p = string; *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p - 'A' + 'a');
}

char* GetPath(const char* specification)
{
    if (!specification)
        return nullptr;
    wordexp_t words;
    std::string quoted;
    if (!quoteExpansions(specification, &quoted)) {
        fprintf(stderr, "GetPath: cannot expand %s\n", specification);
        return nullptr;
    }
    int status = wordexp(quoted.c_str(), &words, WRDE_NOCMD);
    if (status != 0) {
        if (status == WRDE_NOSPACE)
            wordfree(&words);
        fprintf(stderr, "GetPath: cannot expand %s\n", specification);
        return nullptr;
    }
    // echo prints its arguments joined by one blank, and a caller reads one line.
    std::string line;
    for (size_t i = 0; i < words.we_wordc; ++i) {
        if (i)
            line += ' ';
        line += words.we_wordv[i];
    }
    wordfree(&words);
    return strdup(line.c_str());
}

void remove_double_slash(char* path)
{
    if (!path)
        return;
    char* out = path;
    for (const char* in = path; *in; ++in)
        if (!(*in == '/' && out > path && out[-1] == '/'))
            *out++ = *in;
    *out = '\0';
}

std::string NormalisedPath(std::string path)
{
    remove_double_slash(path.data());
    path.resize(strlen(path.c_str()));
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

const char* getBackupString(const char* name)
{
    static std::string buffer;
    std::string base = name ? name : "";
    buffer = base + ".bak";
    for (unsigned n = 1; nameExists(buffer); ++n)
        buffer = base + ".bak" + std::to_string(n);
    return buffer.c_str();
}

uint16_t swap_bytes_of_ushort(uint16_t value)
{
    return static_cast<uint16_t>((value >> 8) | (value << 8));
}

uint32_t swap_bytes_of_ulong(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

uint16_t LittleEndian16(const unsigned char* bytes)
{
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint32_t LittleEndian32(const unsigned char* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

uint32_t BigEndian32(const unsigned char* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
           uint32_t(bytes[3]);
}
