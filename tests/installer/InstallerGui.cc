/*
 * Keeps one application context and one top-level shell, both set by startToolkit(), which must
 * run before closeWhenShown() polls for a dialog on that context's timer.
 */
#include "InstallerGui.h"

#include "Harness.h"

#include <X11/Xresource.h>

#include <cstdio>

namespace installer_test {

namespace {

XtAppContext context;
Widget shell;

void tryClose(std::string path, int triesLeft)
{
    Widget w = harness::findWidget(shell, path.c_str());
    if (w && harness::isShown(w) && XtIsRealized(w)) {
        harness::closeWindow(w);
        return;
    }
    if (triesLeft == 0) {
        fprintf(stderr, "installer_test: \"%s\" was never shown to be closed\n", path.c_str());
        return;
    }
    // The lambda owns a copy of the path, since it runs after the caller's string may be gone.
    harness::after(context, 10, [path, triesLeft] { tryClose(path, triesLeft - 1); });
}

} // namespace

void startToolkit(const char* const* fallbacks)
{
    shell = harness::openToolkit("Kernwright", &context);
    XrmDatabase database = XtDatabase(XtDisplay(shell));
    // The list must end with a null pointer.
    for (const char* const* line = fallbacks; *line; line++)
        XrmPutLineResource(&database, *line);
    // Xt refuses to realize a shell of zero size, and no child gives this one any.
    XtVaSetValues(shell, XmNmappedWhenManaged, False, XmNwidth, 1, XmNheight, 1, nullptr);
    XtRealizeWidget(shell);
}

XtAppContext app()
{
    return context;
}

Widget toplevel()
{
    return shell;
}

void closeWhenShown(const std::string& shellPath)
{
    // 1000 retries, 10 ms apart, make ten seconds.
    tryClose(shellPath, 1000);
}

} // namespace installer_test
