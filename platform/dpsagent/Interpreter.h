#ifndef DPSAGENT_INTERPRETER_H
#define DPSAGENT_INTERPRETER_H

// One Ghostscript instance (libgs) painting into a raster of the "display"
// device that the agent can read and write between batches of input. All
// of a context's input is one job: the graphics state and everything else
// live on from one batch to the next.
//
// The agent's zygote starts one instance and runs the prologue in it; each
// context's process, forked from the zygote, adopts the copy it got. The
// prologue's requests come through a pipe of the process's own and are
// answered on the instance's standard input; the context's PostScript can
// reach neither. The instance may read fonts and nothing else, and write
// nowhere, temporary files included.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
        virtual void message(const std::string& text) = 0;        // a line on standard error
        // A request of the prologue: a word and its arguments. `answer` is
        // what the prologue reads back (a line, or a count and that many bytes).
        virtual void request(const std::string& line, std::string* answer) = 0;
        virtual void painted(int x, int y, int width, int height) = 0;  // pixels were painted
        virtual void rasterChanging() = 0;                        // the raster is about to go
        virtual void rasterChanged() = 0;                         // ... and is new
    };

    enum class Result { NeedsInput, Quit, Failed };

    // A new instance, which has run `prologue` and waits for a context's
    // setup line. It makes no temporary files: their directory, named
    // within `scratchDirectory`, does not exist.
    static std::unique_ptr<Interpreter> start(Host& host, const std::string& prologue,
                                              const std::string& scratchDirectory,
                                              std::string* problem);
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // In a process forked from the one that started the instance: requests
    // come through a pipe of this process, to `host`.
    bool adopt(Host& host);

    // Runs more of the job's input. Once it has quit or failed, nothing runs.
    Result feed(const char* bytes, size_t size);
    // Runs more of the context's own input, once the setup line has gone
    // (the executive reads it as counted pieces: see the prologue's input).
    Result give(const char* bytes, size_t size);
    // The longest piece. What a longer one holds beyond the input filter's
    // buffers (about 2.5K) would run only once more input came.
    static constexpr size_t kPieceAtMost = 2048;

    const Raster& raster() const { return _raster; }
    bool finished() const { return _finished; }

    // Entry points for Ghostscript's callbacks.
    int readIn(char* buffer, int size);
    int writeOut(const char* bytes, int size);
    int writeErr(const char* bytes, int size);
    int deviceSize(int width, int height, int rowBytes, unsigned char* pixels);
    int devicePresize();
    int deviceUpdate(int x, int y, int width, int height);

  private:
    explicit Interpreter(Host& host);
    bool openRequests();
    void findRequestFiles();
    void takeRequests();

    Host* _host;
    void* _instance = nullptr;
    bool _finished = false;
    Raster _raster;
    int _requestFd = -1;      // the prologue writes into this end of the pipe
    int _requestReadFd = -1;  // ... and the process reads from this one
    std::vector<int> _requestFiles;  // the descriptors the prologue's file writes to
    std::string _requests;    // a request not yet complete
    std::string _answers;     // what the prologue has still to read
    size_t _answersRead = 0;  // ... from this offset
    std::string _errLine;
};

}  // namespace dpsagent

#endif
