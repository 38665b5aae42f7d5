// Opening a large document in the viewer stand-in as users start it (the
// plug-in loaded), against xpdf on the same file, each a process on a
// private X server: the time until the first page is shown and the program
// is idle, and the peak memory of the run. The document is made here with
// Ghostscript: 566 pages of text in three fonts, each page with a named
// destination and an outline entry, and a link to another page every third
// line, as manuals made with TeX and hyperref have them (some 25,000
// objects in all).
#include "BenchDisplay.h"
#include "BenchKit.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace bench;

const int kPages = 566;

std::string MakeDocument(const ScratchDirectory& scratch)
{
    static const char* const words[] = {"font",    "type",    "face",    "serif",   "sans",
                                        "weight",  "width",   "blend",   "axis",    "glyph",
                                        "metric",  "kerning", "outline", "hint",    "program",
                                        "printer", "disc",    "catalog", "install", "package"};
    std::ostringstream ps;
    ps << "%!PS\n/F1 /NimbusRoman-Regular findfont 10 scalefont def\n"
          "/F2 /NimbusSans-Bold findfont 14 scalefont def\n"
          "/F3 /NimbusMonoPS-Regular findfont 9 scalefont def\n";
    unsigned seed = 1;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int page = 1; page <= kPages; page++) {
        ps << "[ /Dest /page." << page << " /View [/XYZ null null null] /DEST pdfmark\n"
           << "F2 setfont 72 740 moveto (Chapter " << page << ": on fonts and their files) show\n"
           << "[ /Title (Chapter " << page << ") /Dest /page." << page << " /OUT pdfmark\n";
        double y = 715;
        for (int line = 0; line < 55; line++, y -= 12.5) {
            ps << "F1 setfont 72 " << y << " moveto (";
            for (int w = 0; w < 12; w++)
                ps << (w ? " " : "") << words[next(20)];
            ps << ") show\n";
            if (line % 3 != 0)
                continue;
            int target = 1 + (int)next(kPages);
            ps << "F3 setfont ( see page " << target << ") show\n"
               << "[ /Rect [400 " << y - 2 << " 470 " << y + 9 << "] /Border [0 0 0] /Dest /page."
               << target << " /Subtype /Link /ANN pdfmark\n";
        }
        ps << "showpage\n";
    }
    std::string source = scratch.path() + "/manual.ps", pdf = scratch.path() + "/manual.pdf";
    WriteFile(source, ps.str());
    MustRun({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
             "-sOutputFile=" + pdf, source});
    return pdf;
}

// A top-level window whose name holds `part`, mapped.
bool WindowShown(Display* dpy, const std::string& part)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count))
        return false;
    bool shown = false;
    for (unsigned i = 0; i < count && !shown; i++) {
        char* name = nullptr;
        if (XFetchName(dpy, children[i], &name) && name) {
            XWindowAttributes attributes;
            shown = strstr(name, part.c_str()) &&
                    XGetWindowAttributes(dpy, children[i], &attributes) &&
                    attributes.map_state == IsViewable;
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return shown;
}

// Processor time the process has used, in clock ticks.
long CpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; i++) {
        if (i == 14)
            utime = atol(field.c_str());
        if (i == 15)
            stime = atol(field.c_str());
    }
    return utime + stime;
}

struct Run {
    double ms;     // from the start until it went idle with its window shown
    double peakMB; // the largest resident set of the run
};

// Starts the program on the display, waits until its window is shown and it
// has used no processor time for a while, then ends it.
Run Open(const std::vector<std::string>& argv, const std::string& display, const std::string& home,
         const std::string& windowName)
{
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy)
        Fail("cannot open the benchmark's display " + display);
    Clock::time_point start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        setenv("NETLACE", "", 1);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    const auto quiet = std::chrono::milliseconds(500);
    bool shown = false;
    long ticks = -1;
    Clock::time_point lastWork = start;
    while (true) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            Fail(argv[0] + " ended before it showed " + windowName);
        if (MillisecondsSince(start) > 120000)
            Fail(argv[0] + " did not show " + windowName + " within two minutes");
        long now = CpuTicks(pid);
        if (now != ticks) {
            ticks = now;
            lastWork = Clock::now();
        }
        shown = shown || WindowShown(dpy, windowName);
        if (shown && Clock::now() - lastWork >= quiet)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(dpy);
    Run run;
    run.ms = std::chrono::duration<double, std::milli>(lastWork - start).count();
    kill(pid, SIGTERM);
    int status;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid)
        Fail("cannot wait for " + argv[0]);
    run.peakMB = usage.ru_maxrss / 1024.0;
    return run;
}

} // namespace

int main()
{
    ScratchDirectory scratch("viewer");
    std::string pdf = MakeDocument(scratch);
    std::string home = scratch.freshSubdirectory("home");
    PrivateDisplay display;
    if (!display.started())
        Fail("Xvfb did not start");
    std::vector<std::string> folioma = {FOLIOMA, pdf}, xpdf = {"xpdf", pdf};

    Comparison time("Open a 566-page manual and show its first page", {"folioma"}, {"xpdf"});
    Comparison memory("Peak memory while opening a 566-page manual", {"folioma"}, {"xpdf"}, 2.0,
                      "MB");
    const int rounds = 5;
    for (int round = 0; round <= rounds; round++) {
        Run ours, anchor;
        if (round % 2 == 0) {
            ours = Open(folioma, display.name(), home, "manual.pdf");
            anchor = Open(xpdf, display.name(), home, "manual.pdf");
        } else {
            anchor = Open(xpdf, display.name(), home, "manual.pdf");
            ours = Open(folioma, display.name(), home, "manual.pdf");
        }
        if (round == 0)
            continue; // the first pair warms the caches
        time.add(ours.ms, anchor.ms);
        memory.add(ours.peakMB, anchor.peakMB);
    }
    time.report("each until its window is shown and it has used no processor time for 0.5 s; "
                "folioma with the netlace plug-in loaded");
    memory.report("the largest resident set of each run (ru_maxrss)");
    return 0;
}
