#include "Application.h"

#include <algorithm>
#include <cstdlib>

#include "FrameworkAssert.h"
#include "MainWindow.h"
#include "MsgWindow.h"

Application* theApplication = nullptr;

namespace {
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
    setName(argv[0]);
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

void Application::initializeWindows()
{
    // Copies: a window's initialize may create or destroy other windows.
    std::vector<MainWindow*> windows = _windows;
    for (MainWindow* window : windows) {
        window->initialize();
        window->manage();
    }
    std::vector<MsgWindow*> msgWindows = _msgWindows;
    for (MsgWindow* window : msgWindows) {
        window->initialize(_w);
        window->manage();
    }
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
    for (MainWindow* window : std::vector<MainWindow*>(_windows))
        window->manage();
    for (MsgWindow* window : std::vector<MsgWindow*>(_msgWindows))
        window->manage();
}

void Application::unmanage()
{
    for (MainWindow* window : std::vector<MainWindow*>(_windows))
        window->unmanage();
    for (MsgWindow* window : std::vector<MsgWindow*>(_msgWindows))
        window->unmanage();
}

void Application::iconify()
{
    for (MainWindow* window : std::vector<MainWindow*>(_windows))
        window->iconify();
    for (MsgWindow* window : std::vector<MsgWindow*>(_msgWindows))
        window->iconify();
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

bool Application::exiting()
{
    return exitStarted;
}
