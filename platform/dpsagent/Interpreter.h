#ifndef DPSAGENT_INTERPRETER_H
#define DPSAGENT_INTERPRETER_H

// One Ghostscript instance (libgs) painting into a raster of the "display"
// device that the agent can read and write between batches of input. All
// of a context's input is one job: the graphics state and everything else
// live on from one batch to the next.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace dpsagent {

// The device's pixels: 4 bytes a pixel, blue, green, red, unused; rows top first.
struct Raster {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int rowBytes = 0;
};

class Interpreter {
  public:
    // What the interpreter hands back while it runs.
    class Host {
      public:
        virtual ~Host() = default;
        virtual void output(const char* bytes, size_t size) = 0;  // the context's standard output
        virtual void notice(const std::string& line) = 0;         // a request from the prologue
        virtual void message(const std::string& text) = 0;        // anything else on standard error
        virtual void painted(int x, int y, int width, int height) = 0;  // pixels were painted
        virtual void rasterChanging() = 0;                        // the raster is about to move
        virtual void rasterChanged() = 0;                         // ... and has moved
    };

    enum class Result { NeedsInput, Quit, Failed };

    // A new instance with a raster of width x height pixels (72 per inch),
    // run with -dSAFER, which has executed `prologue` and waits for input.
    static std::unique_ptr<Interpreter> start(Host& host, int width, int height,
                                              const std::string& prologue, std::string* problem);
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Runs more of the job's input. Once it has quit or failed, nothing runs.
    Result feed(const char* bytes, size_t size);

    const Raster& raster() const { return _raster; }
    bool finished() const { return _finished; }

    // Entry points for Ghostscript's callbacks.
    int writeOut(const char* bytes, int size);
    int writeErr(const char* bytes, int size);
    int deviceSize(int width, int height, int rowBytes, unsigned char* pixels);
    int devicePresize();
    int deviceUpdate(int x, int y, int width, int height);

  private:
    explicit Interpreter(Host& host);

    Host& _host;
    void* _instance = nullptr;
    bool _finished = false;
    Raster _raster;
    std::string _errLine;
};

}  // namespace dpsagent

#endif
