#ifndef APPLICATION_H
#define APPLICATION_H

#include <vector>

#include "UIComponent.h"

class MainWindow;
class MsgWindow;

// The toolkit connection, the invisible shell that parents every dialog and
// window, and the registries of top-level windows. The process ends with
// status 0 when the last registered window goes away.
class Application : public UIComponent {
  public:
    explicit Application(const char* name);
    ~Application() override;
    void manage() override;
    void unmanage() override;
    const char* typeName() override { return "Application"; }
    virtual void initialize(int* argc, char** argv);
    virtual void handleEvents();

    void iconify();
    void registerWindow(MainWindow* window);
    void registerWindow(MsgWindow* window);
    void unregisterWindow(MainWindow* window);
    void unregisterWindow(MsgWindow* window);

    Display* display() const { return _display; }
    XtAppContext appContext() const { return _appContext; }

    // exit(status), unless the process is already exiting: destructors that
    // run during exit may unregister the last window or quit again, and
    // must neither call exit a second time nor change the exit status.
    static void exitProgram(int status);
    // Notes the start of exit for exits that do not pass through
    // exitProgram; main calls it before start-up, so it runs ahead of the
    // destructors of objects built during static initialisation.
    static void guardExit();

  protected:
    // For a replacement of initialize: the shell it made and its context.
    void setToolkit(Widget shell, XtAppContext context);
    void initializeWindows();

    Display* _display;
    XtAppContext _appContext;

  private:
    void exitWhenNoWindows();
    template <class MainVisit, class MsgVisit>
    void visitWindows(MainVisit visitMain, MsgVisit visitMsg);

    std::string _applicationClass;
    std::vector<MainWindow*> _windows;
    std::vector<MsgWindow*> _msgWindows;
};

extern Application* theApplication;

#endif
