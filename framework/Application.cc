/*
 * Connects to the toolkit, shows the registered windows, runs the event loop and ends the process
 * once both window registries are empty. Registering only stores a pointer; initialize creates the
 * shell first and then initializes and manages the windows stored so far. It has to run before
 * handleEvents, which loops on the context it sets. Showing, hiding and iconifying share one walk
 * over the registries, and removing the last entry leads to exitProgram.
 */
#include "Application.h"

#include <algorithm>
#include <cstdlib>

#include "FrameworkAssert.h"
#include "MainWindow.h"
#include "MsgWindow.h"

Application* theApplication = nullptr;

namespace {
// Set by exitProgram or by the exit handler, whichever comes first, and not cleared again.
bool exitStarted = false;

void noteExit()
{
    exitStarted = true;
}
}

Application::Application(const char* name)
    : UIComponent(name), _display(nullptr), _appContext(nullptr), _applicationClass(name)
{
    theApplication = this;
}

Application::~Application()
{
    // Destroying an instance that a later one has replaced leaves the global pointing at the later
    // one.
    if (theApplication == this)
        theApplication = nullptr;
}

void Application::initialize(int* argc, char** argv)
{
    XtAppContext context;
    Widget shell = XtAppInitialize(&context, const_cast<char*>(_applicationClass.c_str()), nullptr,
                                   0, argc, argv, nullptr, nullptr, 0);
    setToolkit(shell, context);

    // The shell is never mapped: it only parents the dialogs and windows.
    Screen* screen = ScreenOfDisplay(_display, 0);
    XtVaSetValues(_w, XmNmappedWhenManaged, False, XmNx, WidthOfScreen(screen) / 2, XmNy,
                  HeightOfScreen(screen) / 2, XmNwidth, 1, XmNheight, 1, nullptr);
    // The component's name becomes the program's invocation name, while _applicationClass keeps
    // the constructor's name for the toolkit.
    setName(argv[0]);
    // Realized before the windows are built, because message windows receive this shell as their
    // parent.
    XtRealizeWidget(_w);
    initializeWindows();
}

void Application::setToolkit(Widget shell, XtAppContext context)
{
    _w = shell;
    _appContext = context;
    _display = XtDisplay(shell);
    installDestroyHandler();
}

// Main windows first, then message windows, each in registration order.
// Over copies: a visited window may create or destroy other windows.
template <class MainVisit, class MsgVisit>
void Application::visitWindows(MainVisit visitMain, MsgVisit visitMsg)
{
    for (MainWindow* window : std::vector<MainWindow*>(_windows))
        visitMain(window);
    for (MsgWindow* window : std::vector<MsgWindow*>(_msgWindows))
        visitMsg(window);
}

void Application::initializeWindows()
{
    visitWindows(
        [](MainWindow* w) {
            w->initialize();
            w->manage();
        },
        [this](MsgWindow* w) {
            w->initialize(_w);
            w->manage();
        });
}

void Application::handleEvents()
{
    XtAppMainLoop(_appContext);
}

void Application::registerWindow(MainWindow* window)
{
    _windows.push_back(window);
}

void Application::registerWindow(MsgWindow* window)
{
    _msgWindows.push_back(window);
}

void Application::unregisterWindow(MainWindow* window)
{
    // std::remove moves the kept pointers forward and returns their new end: removing A from {A,
    // B, A} leaves B in front and returns position 1, so the erase drops two entries. A window
    // that was not registered returns early and therefore cannot end the program.
    auto end = std::remove(_windows.begin(), _windows.end(), window);
    if (end == _windows.end())
        return;
    _windows.erase(end, _windows.end());
    exitWhenNoWindows();
}

void Application::unregisterWindow(MsgWindow* window)
{
    auto end = std::remove(_msgWindows.begin(), _msgWindows.end(), window);
    if (end == _msgWindows.end())
        return;
    _msgWindows.erase(end, _msgWindows.end());
    exitWhenNoWindows();
}

void Application::exitWhenNoWindows()
{
    if (_windows.empty() && _msgWindows.empty())
        exitProgram(0);
}

void Application::manage()
{
    visitWindows([](MainWindow* w) { w->manage(); }, [](MsgWindow* w) { w->manage(); });
}

void Application::unmanage()
{
    visitWindows([](MainWindow* w) { w->unmanage(); }, [](MsgWindow* w) { w->unmanage(); });
}

void Application::iconify()
{
    visitWindows([](MainWindow* w) { w->iconify(); }, [](MsgWindow* w) { w->iconify(); });
}

void Application::exitProgram(int status)
{
    if (exitStarted)
        return;
    exitStarted = true;
    std::exit(status);
}

void Application::guardExit()
{
    std::atexit(noteExit);
}
