// Opening large documents in the viewer stand-in as users start it (the
// plug-in loaded), against xpdf on the same file, each a process on a
// private X server: the time until the first page is drawn and the program
// is idle, and the peak memory of the run. Both draw the first page at 100%
// into a window of the same size; after each run the window's pixels are
// read back and must show the page's text.
//
// The documents are of the kind users open: manuals of 615 and 1,370 pages
// made here with Ghostscript (text in three fonts, five named destinations
// a page and a link to another page every third line, as manuals made with
// TeX and hyperref have them), then rewritten by qpdf with object streams and
// a cross-reference stream, as most PDF files made today are. They carry no
// outline: xpdf builds its outline pane on open and the viewer has none, so
// an outline would weigh on the anchor's side alone. One manual with an
// outline entry a page is opened too, in rows of its own that say so. Large
// PDF manuals of Debian's documentation packages, when some are installed,
// are opened too (at most two, the largest), their rows saying whether they
// carry an outline.
#include "BenchDisplay.h"
#include "BenchKit.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace bench;

// Both programs' windows, and the page drawn at 100% in them.
const int kWidth = 700, kHeight = 900;
// A drawn page of text shows at least this many dark pixels.
const long kTextPixels = 2000;

// A manual of `pages` pages made by Ghostscript, without object streams;
// with an outline entry a page when `outline` is set.
std::string MakeManual(const ScratchDirectory& scratch, int pages, bool outline)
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
    for (int page = 1; page <= pages; page++) {
        ps << "[ /Dest /page." << page << " /View [/XYZ null null null] /DEST pdfmark\n"
           << "F2 setfont 72 740 moveto (Chapter " << page << ": on fonts and their files) show\n";
        if (outline)
            ps << "[ /Title (Chapter " << page << ") /Dest /page." << page << " /OUT pdfmark\n";
        double y = 715;
        for (int line = 0; line < 55; line++, y -= 12.5) {
            if (line % 12 == 0)
                ps << "[ /Dest /section." << page << "." << line / 12 << " /View [/XYZ 72 " << y + 10
                   << " null] /DEST pdfmark\n";
            ps << "F1 setfont 72 " << y << " moveto (";
            for (int w = 0; w < 12; w++)
                ps << (w ? " " : "") << words[next(20)];
            ps << ") show\n";
            if (line % 3 != 0)
                continue;
            int target = 1 + (int)next((unsigned)pages);
            ps << "F3 setfont ( see page " << target << ") show\n"
               << "[ /Rect [400 " << y - 2 << " 470 " << y + 9 << "] /Border [0 0 0] /Dest /section."
               << target << "." << next(5) << " /Subtype /Link /ANN pdfmark\n";
        }
        ps << "showpage\n";
    }
    std::string name = "manual-" + std::to_string(pages) + (outline ? "-outline" : "");
    std::string source = scratch.path() + "/" + name + ".ps";
    std::string pdf = scratch.path() + "/" + name + "-gs.pdf";
    WriteFile(source, ps.str());
    MustRun({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
             "-sOutputFile=" + pdf, source});
    unlink(source.c_str());
    return pdf;
}

// The same document with object streams and a cross-reference stream.
std::string WithObjectStreams(const std::string& pdf, const std::string& name)
{
    std::string out = pdf.substr(0, pdf.rfind('/') + 1) + name;
    MustRun({"qpdf", "--object-streams=generate", pdf, out});
    return out;
}

int PageCount(const std::string& pdf)
{
    ScratchDirectory scratch("viewer-count");
    std::string out = scratch.path() + "/count";
    if (!RunProgram({"qpdf", "--show-npages", pdf}, out))
        return 0;
    return atoi(ReadFile(out).c_str());
}

// Whether the document has outline entries, as qpdf reads them.
bool HasOutline(const std::string& pdf)
{
    ScratchDirectory scratch("viewer-outline");
    std::string out = scratch.path() + "/outlines";
    if (!RunProgram({"qpdf", "--json", "--json-key=outlines", pdf}, out))
        return false;
    // "outlines": [ ... ], an empty list when there is none.
    std::string json = ReadFile(out);
    size_t list = json.find('[', json.find("\"outlines\""));
    size_t first = list == std::string::npos ? list : json.find_first_not_of(" \t\r\n", list + 1);
    return first != std::string::npos && json[first] != ']';
}

// The two largest PDF files of at least 300 pages in Debian's documentation.
std::vector<std::pair<std::string, int>> DebianManuals()
{
    std::vector<std::pair<std::string, int>> found;
    std::vector<std::string> dirs = {"/usr/share/doc"};
    for (size_t i = 0; i < dirs.size() && i < 5000; i++) {
        DIR* dir = opendir(dirs[i].c_str());
        if (!dir)
            continue;
        while (struct dirent* entry = readdir(dir)) {
            std::string name = entry->d_name, path = dirs[i] + "/" + name;
            struct stat st;
            if (name[0] == '.' || lstat(path.c_str(), &st) != 0)
                continue;
            if (S_ISDIR(st.st_mode))
                dirs.push_back(path);
            else if (S_ISREG(st.st_mode) && st.st_size > 1000000 && name.size() > 4 &&
                     name.compare(name.size() - 4, 4, ".pdf") == 0)
                found.emplace_back(path, 0);
        }
        closedir(dir);
    }
    for (auto& [path, pages] : found)
        pages = PageCount(path);
    found.erase(std::remove_if(found.begin(), found.end(), [](const auto& f) { return f.second < 300; }),
                found.end());
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (found.size() > 2)
        found.resize(2);
    return found;
}

// A mapped top-level window whose name holds `part`, or None.
Window ShownWindow(Display* dpy, const std::string& part)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count))
        return None;
    Window shown = None;
    for (unsigned i = 0; i < count && shown == None; i++) {
        char* name = nullptr;
        if (XFetchName(dpy, children[i], &name) && name) {
            XWindowAttributes attributes;
            if (strstr(name, part.c_str()) && XGetWindowAttributes(dpy, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                shown = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return shown;
}

// The dark pixels of what the window shows: the drawn page's text.
long DarkPixels(Display* dpy, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy, window, &attributes))
        return 0;
    XImage* image = XGetImage(dpy, window, 0, 0, (unsigned)attributes.width, (unsigned)attributes.height,
                              AllPlanes, ZPixmap);
    if (!image)
        return 0;
    long dark = 0;
    for (int y = 0; y < image->height; y++)
        for (int x = 0; x < image->width; x++) {
            unsigned long p = XGetPixel(image, x, y);
            int r = (int)((p >> 16) & 0xff), g = (int)((p >> 8) & 0xff), b = (int)(p & 0xff);
            if (r + g + b < 3 * 96)
                dark++;
        }
    XDestroyImage(image);
    return dark;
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
    double ms;     // from the start until it went idle with its page drawn
    double peakMB; // the largest resident set of the run
    long dark;     // dark pixels of its window at the end
};

// Starts the program on the display, waits until its window is shown and it
// has used no processor time for a while, reads the window's pixels, then
// ends it.
Run Open(const std::vector<std::string>& argv, const std::string& display, const std::string& home,
         const std::string& windowName)
{
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy)
        Fail("cannot open the benchmark's display " + display);
    Clock::time_point start = Clock::now();
    pid_t self = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        EndWithParent(self);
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
    Window shown = None;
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
        if (shown == None)
            shown = ShownWindow(dpy, windowName);
        if (shown != None && Clock::now() - lastWork >= quiet)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Run run;
    run.ms = std::chrono::duration<double, std::milli>(lastWork - start).count();
    run.dark = DarkPixels(dpy, shown);
    XCloseDisplay(dpy);
    kill(pid, SIGTERM);
    int status;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid)
        Fail("cannot wait for " + argv[0]);
    run.peakMB = usage.ru_maxrss / 1024.0;
    if (run.dark < kTextPixels)
        Fail(argv[0] + " showed no page of text in its window (" + std::to_string(run.dark) +
             " dark pixels)");
    return run;
}

void Compare(const std::string& pdf, const std::string& what, const std::string& display,
             const std::string& home)
{
    std::string windowName = pdf.substr(pdf.rfind('/') + 1);
    std::string geometry = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    std::vector<std::string> folioma = {FOLIOMA, "-geometry", geometry, pdf};
    std::vector<std::string> xpdf = {"/usr/bin/xpdf.real", "-geometry", geometry, "-z", "100", pdf};

    Comparison time("Open " + what + ", to its first page drawn", {"folioma"}, {"xpdf.real"}, 1.0);
    Comparison memory("Peak memory opening " + what, {"folioma"}, {"xpdf.real"}, 1.5, "MB");
    const int rounds = 7;
    long oursDark = 0, anchorDark = 0;
    for (int round = 0; round <= rounds; round++) {
        auto [ours, anchor] = InTurn(round, [&] { return Open(folioma, display, home, windowName); },
                                     [&] { return Open(xpdf, display, home, windowName); });
        oursDark = ours.dark;
        anchorDark = anchor.dark;
        if (round == 0)
            continue; // the first pair warms the caches
        time.add(ours.ms, anchor.ms);
        memory.add(ours.peakMB, anchor.peakMB);
    }
    time.report("each until its " + geometry + " window shows the first page at 100% (dark pixels read " +
                "back: folioma " + std::to_string(oursDark) + ", xpdf " + std::to_string(anchorDark) +
                ") and it has used no processor time for 0.5 s; folioma with the netlace plug-in");
    memory.report("the largest resident set of each run (ru_maxrss)");
}

} // namespace

int main()
{
    if (access("/usr/bin/xpdf.real", X_OK) != 0)
        Fail("no /usr/bin/xpdf.real, the anchor (scripts/install-deps installs xpdf)");
    ScratchDirectory scratch("viewer");
    std::vector<std::pair<std::string, std::string>> documents;
    for (int pages : {615, 1370}) {
        std::string made = MakeManual(scratch, pages, false);
        std::string name = "manual-" + std::to_string(pages) + ".pdf";
        documents.emplace_back(WithObjectStreams(made, name),
                               "a " + std::to_string(pages) +
                                   "-page manual (object streams, no outline)");
        if (pages == 615)
            documents.emplace_back(made, "the same manual without object streams");
        else
            unlink(made.c_str());
    }
    // Beside them, the first manual with an outline entry a page: the weight
    // of xpdf's outline pane, which the viewer does not have.
    std::string outlined = MakeManual(scratch, 615, true);
    documents.emplace_back(WithObjectStreams(outlined, "manual-615-outline.pdf"),
                           "the 615-page manual with an outline entry a page (object streams)");
    unlink(outlined.c_str());
    for (const auto& [path, pages] : DebianManuals())
        documents.emplace_back(path, "Debian's " + path.substr(path.rfind('/') + 1) + " (" +
                                         std::to_string(pages) + " pages, " +
                                         (HasOutline(path) ? "with" : "no") + " outline)");

    std::string home = scratch.freshSubdirectory("home");
    PrivateDisplay display;
    if (!display.started())
        Fail("Xvfb did not start");
    for (const auto& [path, what] : documents)
        Compare(path, what, display.name(), home);
    return 0;
}
