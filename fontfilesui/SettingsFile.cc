/*
 * Reads resource files into Xrm databases and turns databases back into text. A change goes
 * through PutSettingsLines: the file is loaded, the lines are merged over its entries, and
 * WriteSettingsDatabase collects each String entry through appendEntry into one text that is
 * written whole. Comments and layout of the old file are therefore not kept. Failures are reported
 * through errno.
 */
#include "SettingsFile.h"

#include "ReplaceFile.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

void AppendResourceValue(std::string& out, const char* value, size_t size)
{
    // Only blanks before the first other character need a backslash, as Xrm skips them after the
    // colon: a space followed by a\b becomes backslash, space, a\\b.
    bool leading = true;
    for (size_t i = 0; i < size; i++) {
        unsigned char c = static_cast<unsigned char>(value[i]);
        if (leading && (c == ' ' || c == '\t')) {
            out += '\\';
            out += static_cast<char>(c);
            continue;
        }
        leading = false;
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < ' ' || c == 0x7f) {
            char octal[8];
            // Three digits at all times, so a digit that follows is not taken into the code: byte
            // 1 before "7" gives \0017.
            snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        } else {
            out += static_cast<char>(c);
        }
    }
}

namespace {

Bool appendEntry(XrmDatabase*, XrmBindingList bindings, XrmQuarkList quarks,
                 XrmRepresentation* type, XrmValue* value, XPointer closure)
{
    std::string& out = *reinterpret_cast<std::string*>(closure);
    if (*type != XrmPermStringToQuark("String"))
        return False;
    // A loose binding writes '*' even in front of the first name, a tight one writes '.' only
    // between names, as in "*list.width".
    for (int i = 0; quarks[i] != NULLQUARK; i++) {
        if (bindings[i] == XrmBindLoosely)
            out += '*';
        else if (i > 0)
            out += '.';
        out += XrmQuarkToString(quarks[i]);
    }
    out += ":\t";
    size_t size = value->size;
    const char* text = reinterpret_cast<const char*>(value->addr);
    // String values count their final NUL in the size; left in, it would be written out as \000.
    if (size > 0 && text[size - 1] == '\0')
        size--;
    AppendResourceValue(out, text, size);
    out += '\n';
    // False lets the enumeration go on; True would end it at this entry.
    return False;
}

} // namespace

std::string SettingsLine(const std::string& specifier, const std::string& value)
{
    std::string line = specifier + ":";
    AppendResourceValue(line, value.data(), value.size());
    return line;
}

XrmDatabase ReadSettingsDatabase(const char* path)
{
    XrmInitialize();
    std::string text;
    if (!path || !*path) {
        errno = ENOENT;
        return nullptr;
    }
    if (!ReadSettingsText(path, kSettingsFileLimit, &text))
        return nullptr;
    XrmDatabase database = XrmGetStringDatabase(text.c_str());
    if (!database)
        errno = ENOMEM;
    return database;
}

std::string SettingsFileProblem(int error)
{
    if (error == EINVAL)
        return "it is not a regular file";
    if (error == EFBIG)
        return "it is larger than " + std::to_string(kSettingsFileLimit / 1024) + " KB";
    return strerror(error);
}

int PutSettingsLines(const char* path, const std::vector<std::string>& lines)
{
    if (!path || !*path)
        return 0;
    // A file that exists but cannot be read must not be replaced by a few lines.
    XrmInitialize();
    XrmDatabase database = ReadSettingsDatabase(path);
    if (!database && errno != ENOENT)
        return 0;
    // A null database, from a file that does not exist yet, is created by the first put. A later
    // line for the same name replaces the earlier value.
    for (const std::string& line : lines)
        XrmPutLineResource(&database, line.c_str());
    int written = WriteSettingsDatabase(path, database);
    // Kept over the destroy call, so the caller sees the errno of the write.
    int saved = errno;
    XrmDestroyDatabase(database);
    errno = saved;
    return written;
}

int WriteSettingsDatabase(const char* path, XrmDatabase database, SettingsTarget target)
{
    if (!path || !*path) {
        errno = ENOENT;
        return 0;
    }
    std::string text;
    // An empty name and class prefix matches the whole database.
    XrmQuark everything[] = {NULLQUARK};
    XrmEnumerateDatabase(database, everything, everything, XrmEnumAllLevels, appendEntry,
                         reinterpret_cast<XPointer>(&text));
    if (target == SettingsTarget::WhereRead)
        return RewriteUserFile(path, text, 0600, ReplaceMode::Set);
    return ReplaceFileContents(path, text, 0600, ReplaceMode::Set);
}

int WritePromptOffLine(PsresMigrationHost* host)
{
    return PutSettingsLines(host->settingsFile, {host->promptOffLine});
}
