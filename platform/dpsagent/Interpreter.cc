#include "Interpreter.h"

#include <cstddef>
#include <cstring>
#include <ghostscript/gdevdsp.h>
#include <ghostscript/gserrors.h>
#include <ghostscript/iapi.h>
#include <vector>

namespace dpsagent {

namespace {

// Ghostscript hands every callback the handle given with the instance.
Interpreter* self(void* handle)
{
    return static_cast<Interpreter*>(handle);
}

int noInput(void*, char*, int)
{
    return 0;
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

}  // namespace

Interpreter::Interpreter(Host& host) : _host(host) {}

std::unique_ptr<Interpreter> Interpreter::start(Host& host, int width, int height,
                                                const std::string& prologue, std::string* problem)
{
    std::unique_ptr<Interpreter> interpreter(new Interpreter(host));
    // A non-null instance pointer would ask for one sharing another's library.
    void* instance = nullptr;
    int code = gsapi_new_instance(&instance, interpreter.get());
    if (code < 0) {
        *problem = "cannot create a Ghostscript instance (" + std::to_string(code) + ")";
        return nullptr;
    }
    interpreter->_instance = instance;
    gsapi_set_stdio(instance, noInput, dpsagent::writeOut, dpsagent::writeErr);
    gsapi_register_callout(instance, displayCallout, interpreter.get());

    std::string format =
        "-dDisplayFormat=" + std::to_string(DISPLAY_COLORS_RGB | DISPLAY_UNUSED_LAST |
                                            DISPLAY_DEPTH_8 | DISPLAY_LITTLEENDIAN |
                                            DISPLAY_TOPFIRST);
    std::vector<std::string> args = {
        "dpsnx.agent", "-q", "-dSAFER", "-dNOPAUSE", "-dNOPROMPT", "-dFIXEDMEDIA",
        "-sDEVICE=display", format, "-r72",
        "-dDEVICEWIDTHPOINTS=" + std::to_string(width),
        "-dDEVICEHEIGHTPOINTS=" + std::to_string(height),
        // The whole page in memory, never in bands: the agent reads it.
        "-dMaxBitmap=2000000000"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    code = gsapi_init_with_args(instance, int(argv.size()), argv.data());
    if (code < 0) {
        *problem = "Ghostscript did not start (" + std::to_string(code) + ")";
        interpreter->_finished = true;
        return nullptr;
    }
    int exitCode = 0;
    code = gsapi_run_string_begin(instance, 0, &exitCode);
    if (code < 0) {
        *problem = "Ghostscript refused a job (" + std::to_string(code) + ")";
        interpreter->_finished = true;
        return nullptr;
    }
    if (interpreter->feed(prologue.data(), prologue.size()) != Result::NeedsInput) {
        *problem = "the prologue did not run";
        return nullptr;
    }
    if (!interpreter->_raster.pixels) {
        *problem = "the display device has no raster";
        return nullptr;
    }
    return interpreter;
}

Interpreter::~Interpreter()
{
    if (!_instance)
        return;
    // The job is left unfinished: ending it would run its input to an end of
    // file, and a program reading its input in a loop never ends then.
    gsapi_exit(_instance);
    gsapi_delete_instance(_instance);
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
        code = gsapi_run_string_continue(_instance, bytes, length, 0, &exitCode);
        bytes += length;
        size -= length;
    } while (size > 0 && code == gs_error_NeedInput);
    if (code == gs_error_NeedInput || code == 0)
        return Result::NeedsInput;
    _finished = true;
    return code == gs_error_Quit ? Result::Quit : Result::Failed;
}

int Interpreter::writeOut(const char* bytes, int size)
{
    if (size > 0)
        _host.output(bytes, size_t(size));
    return size;
}

int Interpreter::writeErr(const char* bytes, int size)
{
    // The prologue's requests come as lines starting with ESC "DPS ".
    for (int i = 0; i < size; ++i) {
        if (bytes[i] != '\n') {
            _errLine += bytes[i];
            continue;
        }
        if (_errLine.compare(0, 5, "\033DPS ") == 0)
            _host.notice(_errLine.substr(5));
        else if (!_errLine.empty())
            _host.message(_errLine);
        _errLine.clear();
    }
    return size;
}

int Interpreter::deviceUpdate(int x, int y, int width, int height)
{
    _host.painted(x, y, width, height);
    return 0;
}

int Interpreter::devicePresize()
{
    if (_raster.pixels)
        _host.rasterChanging();
    return 0;
}

int Interpreter::deviceSize(int width, int height, int rowBytes, unsigned char* pixels)
{
    bool moved = _raster.pixels != nullptr;
    _raster = Raster{pixels, width, height, rowBytes};
    if (moved)
        _host.rasterChanged();
    return 0;
}

}  // namespace dpsagent
