// gs on its x11 device reading PostScript from a pipe, as the anchor of the
// font panels' drawing benchmarks: each batch ends in a page flush and a
// line back once it is drawn, and gs keeps running (warm) between batches.
#ifndef BENCH_FONTPANEL_GHOSTSCRIPTPIPE_H
#define BENCH_FONTPANEL_GHOSTSCRIPTPIPE_H

#include "BenchKit.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bench {

class GhostscriptPipe {
  public:
    // `permitRead`, when given, is a directory whose files gs may read
    // (as fonts, say) though it runs with -dSAFER.
    GhostscriptPipe(const std::string& display, int width, int height, const std::string& permitRead = "")
    {
        int in[2], out[2];
        if (pipe(in) || pipe(out))
            Fail("GhostscriptPipe: no pipe");
        pid_t self = getpid();
        _pid = fork();
        if (_pid == 0) {
            EndWithParent(self);
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            setenv("DISPLAY", display.c_str(), 1);
            std::string geometry = "-g" + std::to_string(width) + "x" + std::to_string(height);
            // The interactive executive runs each line as it comes.
            std::string permit = "--permit-file-read=" + permitRead + "/";
            execlp("gs", "gs", "-q", "-dNOPAUSE", "-dNOPROMPT", "-dSAFER", "-sDEVICE=x11", "-r72",
                   geometry.c_str(), permitRead.empty() ? "-dNOPAUSE" : permit.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        _to = fdopen(in[1], "w");
        _from = fdopen(out[0], "r");
    }
    ~GhostscriptPipe()
    {
        fclose(_to);
        fclose(_from);
        kill(_pid, SIGTERM);
        waitpid(_pid, nullptr, 0);
    }
    GhostscriptPipe(const GhostscriptPipe&) = delete;
    GhostscriptPipe& operator=(const GhostscriptPipe&) = delete;

    // Runs one line of PostScript and waits until its drawing is on the screen.
    void draw(const std::string& line)
    {
        fprintf(_to, "%s flushpage (done) = flush\n", line.c_str());
        fflush(_to);
        char answer[64];
        if (!fgets(answer, sizeof answer, _from) || strcmp(answer, "done\n") != 0)
            Fail("GhostscriptPipe: gs did not draw");
    }

  private:
    pid_t _pid;
    FILE* _to;
    FILE* _from;
};

}  // namespace bench

#endif
