#include "Interpreter.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <ghostscript/gdevdsp.h>
#include <ghostscript/gserrors.h>
#include <ghostscript/iapi.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace dpsagent {

namespace {

// Ghostscript's entry points. The zygote loads the library when it starts
// its instance: the agent itself, which never runs PostScript, starts and
// listens without mapping Ghostscript and the sixty libraries it needs.
struct Ghostscript {
    decltype(&gsapi_new_instance) newInstance;
    decltype(&gsapi_set_stdio) setStdio;
    decltype(&gsapi_register_callout) registerCallout;
    decltype(&gsapi_init_with_args) initWithArgs;
    decltype(&gsapi_run_string_begin) runStringBegin;
    decltype(&gsapi_run_string_continue) runStringContinue;
    decltype(&gsapi_purge_control_paths) purgeControlPaths;
    decltype(&gsapi_add_control_path) addControlPath;
    decltype(&gsapi_exit) exit;
    decltype(&gsapi_delete_instance) deleteInstance;
};
const Ghostscript* gs = nullptr;

bool loadGhostscript(std::string* problem)
{
    static Ghostscript api;
    if (gs)
        return true;
    void* library = dlopen(DPSAGENT_GHOSTSCRIPT, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        *problem = std::string("cannot load Ghostscript: ") + dlerror();
        return false;
    }
    const char* missing = nullptr;
    auto take = [&](auto& entry, const char* name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(library, name));
        if (!entry && !missing)
            missing = name;
    };
    take(api.newInstance, "gsapi_new_instance");
    take(api.setStdio, "gsapi_set_stdio");
    take(api.registerCallout, "gsapi_register_callout");
    take(api.initWithArgs, "gsapi_init_with_args");
    take(api.runStringBegin, "gsapi_run_string_begin");
    take(api.runStringContinue, "gsapi_run_string_continue");
    take(api.purgeControlPaths, "gsapi_purge_control_paths");
    take(api.addControlPath, "gsapi_add_control_path");
    take(api.exit, "gsapi_exit");
    take(api.deleteInstance, "gsapi_delete_instance");
    if (missing) {
        *problem = std::string("Ghostscript has no ") + missing;
        return false;
    }
    gs = &api;
    return true;
}

// Ghostscript hands every callback the handle given with the instance.
Interpreter* self(void* handle)
{
    return static_cast<Interpreter*>(handle);
}

int readIn(void* handle, char* buffer, int size)
{
    return self(handle)->readIn(buffer, size);
}

int writeOut(void* handle, const char* bytes, int size)
{
    return self(handle)->writeOut(bytes, size);
}

int writeErr(void* handle, const char* bytes, int size)
{
    return self(handle)->writeErr(bytes, size);
}

int displayNothing(void*, void*)
{
    return 0;
}

int displayPresize(void* handle, void*, int, int, int, unsigned int)
{
    return self(handle)->devicePresize();
}

int displaySize(void* handle, void*, int width, int height, int rowBytes, unsigned int,
                unsigned char* pixels)
{
    return self(handle)->deviceSize(width, height, rowBytes, pixels);
}

int displayPage(void*, void*, int, int)
{
    return 0;
}

int displayUpdate(void* handle, void*, int x, int y, int width, int height)
{
    return self(handle)->deviceUpdate(x, y, width, height);
}

display_callback displayCallbacks = {
    sizeof(display_callback), DISPLAY_VERSION_MAJOR, DISPLAY_VERSION_MINOR,
    displayNothing,  // open
    displayNothing,  // preclose
    displayNothing,  // close
    displayPresize, displaySize,
    displayNothing,  // sync
    displayPage,
    displayUpdate,  // every painting operation, with its rectangle
    nullptr,  // memalloc: Ghostscript keeps the raster itself
    nullptr,  // memfree
    nullptr,  // separation
    nullptr,  // adjust_band_height
    nullptr,  // rectangle_request
};

int displayCallout(void*, void* handle, const char* device, int id, int, void* data)
{
    if (!device || std::strcmp(device, "display") != 0 || id != DISPLAY_CALLOUT_GET_CALLBACK)
        return -1;
    auto* answer = static_cast<gs_display_get_callback_t*>(data);
    answer->callback = &displayCallbacks;
    answer->caller_handle = handle;
    return 0;
}

// Where fonts live: the interpreter may read these and nothing else.
// (A trailing * takes in the directories below.)
const char* const kFontDirectories[] = {
    "/usr/share/ghostscript/*", "/usr/share/fonts/*", "/usr/local/share/fonts/*",
    "/var/lib/ghostscript/*", "/usr/share/cups/fonts/*", "/usr/local/lib/ghostscript/*",
    "/usr/share/X11/fonts/*",
};

// Requests longer than this are not the prologue's: they are dropped.
const size_t kMaxRequest = 4u << 20;

std::string replaced(std::string text, const std::string& key, const std::string& value)
{
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

}  // namespace

Interpreter::Interpreter(Host& host) : _host(&host) {}

bool Interpreter::openRequests()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    // Room for the longest request, so that the prologue never waits on it.
    fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    // The prologue's file writes to descriptors of the old pipe: they take the new one.
    for (int fd : _requestFiles)
        dup3(ends[1], fd, O_CLOEXEC);
    if (_requestReadFd >= 0)
        close(_requestReadFd);
    if (_requestFd >= 0)
        close(_requestFd);
    _requestReadFd = ends[0];
    _requestFd = ends[1];
    _requests.clear();
    _answers.clear();
    _answersRead = 0;
    return true;
}

void Interpreter::findRequestFiles()
{
    // Ghostscript opened /dev/fd/N as a file of its own: every descriptor
    // on the pipe but the two ends the process keeps.
    struct stat pipe;
    if (fstat(_requestFd, &pipe) != 0)
        return;
    if (DIR* directory = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(directory)) {
            int fd = std::atoi(entry->d_name);
            struct stat info;
            if (entry->d_name[0] != '.' && fd != _requestFd && fd != _requestReadFd &&
                fd != dirfd(directory) && fstat(fd, &info) == 0 && info.st_ino == pipe.st_ino &&
                info.st_dev == pipe.st_dev)
                _requestFiles.push_back(fd);
        }
        closedir(directory);
    }
}

std::unique_ptr<Interpreter> Interpreter::start(Host& host, const std::string& prologue,
                                                const std::string& scratchDirectory,
                                                std::string* problem)
{
    if (!loadGhostscript(problem))
        return nullptr;
    std::unique_ptr<Interpreter> interpreter(new Interpreter(host));
    if (!interpreter->openRequests()) {
        *problem = std::string("no pipe for the prologue: ") + std::strerror(errno);
        return nullptr;
    }
    // Ghostscript's temporary files (.tempfile, which would also let the
    // context reopen them by name) would go to a directory of the private
    // one that is never made (or, without one, below a file): the
    // interpreter makes none. The paths it allows for them are taken away
    // below as well.
    setenv("TMPDIR", scratchDirectory.empty() ? "/dev/null/none" : (scratchDirectory + "/none").c_str(),
           1);
    // A non-null instance pointer would ask for one sharing another's library.
    void* instance = nullptr;
    int code = gs->newInstance(&instance, interpreter.get());
    if (code < 0) {
        *problem = "cannot create a Ghostscript instance (" + std::to_string(code) + ")";
        return nullptr;
    }
    interpreter->_instance = instance;
    gs->setStdio(instance, dpsagent::readIn, dpsagent::writeOut, dpsagent::writeErr);
    gs->registerCallout(instance, displayCallout, interpreter.get());

    std::string requests = "/dev/fd/" + std::to_string(interpreter->_requestFd);
    std::string format =
        "-dDisplayFormat=" + std::to_string(DISPLAY_COLORS_RGB | DISPLAY_UNUSED_LAST |
                                            DISPLAY_DEPTH_8 | DISPLAY_LITTLEENDIAN |
                                            DISPLAY_TOPFIRST);
    std::vector<std::string> args = {
        "dpsnx.agent", "-q", "-dSAFER", "-dNOPAUSE", "-dNOPROMPT", "-sDEVICE=display", format,
        "-r72", "-dDEVICEWIDTHPOINTS=16", "-dDEVICEHEIGHTPOINTS=16",
        // The whole page in memory, never in bands: the agent reads it.
        "-dMaxBitmap=2000000000", "--permit-file-write=" + requests};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    code = gs->initWithArgs(instance, int(argv.size()), argv.data());
    if (code < 0) {
        *problem = "Ghostscript did not start (" + std::to_string(code) + ")";
        interpreter->_finished = true;
        return nullptr;
    }
    int exitCode = 0;
    code = gs->runStringBegin(instance, 0, &exitCode);
    if (code < 0) {
        *problem = "Ghostscript refused a job (" + std::to_string(code) + ")";
        interpreter->_finished = true;
        return nullptr;
    }
    std::string text = replaced(prologue, "@NOTICEFD@", std::to_string(interpreter->_requestFd));
    if (interpreter->feed(text.data(), text.size()) != Result::NeedsInput) {
        *problem = "the prologue did not run";
        return nullptr;
    }
    interpreter->findRequestFiles();
    // The prologue holds its pipe: from now on contexts write nowhere and
    // read nothing but fonts.
    gs->purgeControlPaths(instance, GS_PERMIT_FILE_WRITING);
    gs->purgeControlPaths(instance, GS_PERMIT_FILE_CONTROL);
    gs->purgeControlPaths(instance, GS_PERMIT_FILE_READING);
    for (const char* directory : kFontDirectories)
        gs->addControlPath(instance, GS_PERMIT_FILE_READING, directory);
    return interpreter;
}

Interpreter::~Interpreter()
{
    if (_instance) {
        // The job is left unfinished: ending it would run its input to an
        // end of file, and a program reading its input in a loop never ends then.
        gs->exit(_instance);
        gs->deleteInstance(_instance);
    }
    if (_requestReadFd >= 0)
        close(_requestReadFd);
    if (_requestFd >= 0)
        close(_requestFd);
}

bool Interpreter::adopt(Host& host)
{
    _host = &host;
    return !_requestFiles.empty() && openRequests();
}

Interpreter::Result Interpreter::feed(const char* bytes, size_t size)
{
    if (_finished)
        return Result::Failed;
    int exitCode = 0;
    int code = gs_error_NeedInput;
    // Ghostscript takes an unsigned int length: hand large input in parts.
    const size_t part = 1u << 20;
    do {
        unsigned int length = unsigned(size < part ? size : part);
        code = gs->runStringContinue(_instance, bytes, length, 0, &exitCode);
        bytes += length;
        size -= length;
    } while (size > 0 && code == gs_error_NeedInput);
    if (code == gs_error_NeedInput || code == 0)
        return Result::NeedsInput;
    _finished = true;
    return code == gs_error_Quit ? Result::Quit : Result::Failed;
}

Interpreter::Result Interpreter::give(const char* bytes, size_t size)
{
    Result result = Result::NeedsInput;
    while (size > 0 && result == Result::NeedsInput) {
        size_t length = std::min(size, kPieceAtMost);
        std::string piece = std::to_string(length) + "\n";
        piece.append(bytes, length);
        result = feed(piece.data(), piece.size());
        bytes += length;
        size -= length;
    }
    return result;
}

void Interpreter::takeRequests()
{
    char buffer[65536];
    for (;;) {
        ssize_t n = read(_requestReadFd, buffer, sizeof buffer);
        if (n > 0) {
            _requests.append(buffer, size_t(n));
            if (size_t(n) < sizeof buffer)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    size_t start = 0;
    for (size_t end = _requests.find('\n'); end != std::string::npos;
         end = _requests.find('\n', start)) {
        std::string answer;
        _host->request(_requests.substr(start, end - start), &answer);
        _answers += answer;
        _answers += '\n';
        start = end + 1;
    }
    _requests.erase(0, start);
    if (_requests.size() > kMaxRequest)
        _requests.clear();
}

int Interpreter::readIn(char* buffer, int size)
{
    // The prologue reads an answer whole before it asks again (and
    // Ghostscript asks for it a byte at a time): no request can be waiting
    // while some of the last answer is.
    if (_answersRead == _answers.size()) {
        _answers.clear();
        _answersRead = 0;
        takeRequests();
    }
    if (_answers.empty()) {
        // Read by the context itself, not the prologue: an empty line, never
        // an end of file, which would stay with the file.
        if (size < 1)
            return 0;
        buffer[0] = '\n';
        return 1;
    }
    // Read a byte at a time, a long answer (a shared font's) is taken from
    // where the last read ended, not moved up after each.
    size_t n = std::min(_answers.size() - _answersRead, size_t(size));
    std::memcpy(buffer, _answers.data() + _answersRead, n);
    _answersRead += n;
    return int(n);
}

int Interpreter::writeOut(const char* bytes, int size)
{
    if (size > 0)
        _host->output(bytes, size_t(size));
    return size;
}

int Interpreter::writeErr(const char* bytes, int size)
{
    for (int i = 0; i < size; ++i) {
        if (bytes[i] != '\n' && _errLine.size() < 4096) {
            _errLine += bytes[i];
            continue;
        }
        if (bytes[i] == '\n') {
            if (!_errLine.empty())
                _host->message(_errLine);
            _errLine.clear();
        }
    }
    return size;
}

int Interpreter::deviceUpdate(int x, int y, int width, int height)
{
    _host->painted(x, y, width, height);
    return 0;
}

int Interpreter::devicePresize()
{
    if (_raster.pixels)
        _host->rasterChanging();
    return 0;
}

int Interpreter::deviceSize(int width, int height, int rowBytes, unsigned char* pixels)
{
    bool moved = _raster.pixels != nullptr;
    _raster = Raster{pixels, width, height, rowBytes};
    if (moved)
        _host->rasterChanged();
    return 0;
}

}  // namespace dpsagent
