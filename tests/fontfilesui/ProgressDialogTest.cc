// The install progress dialog as a user sees it: on a server of its own with
// a window manager, which maps the dialog in its own time, the dialog's text
// is on the screen while the first item installs, not only once the
// program gets back to its event loop.
#include <gtest/gtest.h>

#include "CatalogInstallDialogs.h"
#include "CatalogReader.h"
#include "Harness.h"
#include "InstallCatalog.h"
#include "InstallHost.h"
#include "InstallProgress.h"
#include "InstalledFixtures.h"
#include "ProgressDialog.h"

#include <X11/Xutil.h>
#include <Xm/MessageB.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string BuildDir()
{
    const char* dir = getenv("QEN_BINARY_DIR");
    return dir ? dir : ".";
}

// Pixels of the label's foreground colour in what the server shows of the
// label now; -1 when the window cannot be read (it is not on the screen).
int TextPixels(Widget label)
{
    Pixel foreground = 0;
    XtVaGetValues(label, XmNforeground, &foreground, nullptr);
    Position x = 0, y = 0;
    Dimension width = 0, height = 0;
    XtVaGetValues(label, XmNx, &x, XmNy, &y, XmNwidth, &width, XmNheight, &height, nullptr);
    Display* display = XtDisplayOfObject(label);
    XSync(display, False);
    XWindowAttributes attributes;
    Window window = XtWindowOfObject(label);
    if (!XGetWindowAttributes(display, window, &attributes) ||
        attributes.map_state != IsViewable || width == 0 || height == 0)
        return -1;
    XImage* image = XGetImage(display, window, x, y, width, height, AllPlanes, ZPixmap);
    if (!image)
        return -1;
    int count = 0;
    for (int row = 0; row < height; row++)
        for (int column = 0; column < width; column++)
            if (XGetPixel(image, column, row) == foreground)
                count++;
    XDestroyImage(image);
    return count;
}

// What the message showed when the first item's install began.
int gTextPixelsAtFirstItem = -2;

void refreshAndLook(void* data)
{
    CatalogInstallDialogs.refreshProgress(data);
    if (install_count() == 1)
        gTextPixelsAtFirstItem =
            TextPixels(XmMessageBoxGetChild(progress_dialog(), XmDIALOG_MESSAGE_LABEL));
}

TEST(InstallProgressDialog, ShowsItsTextWhileTheFirstItemInstalls)
{
    harness::PrivateXvfb xvfb;
    ASSERT_TRUE(xvfb.started());
    harness::WindowManager twm(xvfb.display());
    ASSERT_TRUE(twm.started());
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    XtAppContext app;
    Widget top = harness::openToolkit("ProgressDialogTest", &app);
    XtRealizeWidget(top);
    harness::Watchdog watchdog(60000, "an install with its progress dialog");

    int fd = open((BuildDir() + "/disc/cdr0m.des").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_NE(CatalogOpen(fd, 0), CD_NULL);
    close(fd);
    TempDir dir;
    std::string fonts = dir / "psres";
    ASSERT_EQ(mkdir(fonts.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((fonts + "/fonts").c_str(), 0755), 0);

    InstallDialogProcs dialogs = CatalogInstallDialogs;
    dialogs.refreshProgress = refreshAndLook;
    InstallHost host = CatalogInstallHost("", "", &dialogs, top);
    SetFirstItemPauseSeconds(0);
    set_count(0);
    set_total(1);
    int complete = 0, cancelled = 0, fontsInstalled = 0, softwareInstalled = 0;
    char* message = nullptr;
    EXPECT_EQ(InstallCatalogObject(CatalogNode(10401), (BuildDir() + "/disc").c_str(),
                                   fonts.c_str(), (dir / "software").c_str(), &complete, &message,
                                   &cancelled, 1, &host, &fontsInstalled, &softwareInstalled),
              1)
        << (message ? message : "(no message)");
    free(message);
    EXPECT_TRUE(Exists(fonts + "/fonts/NimbusMonoPS-Regular.font/NimbusMonoPS-Regular.pfa"));
    // "Installing Nimbus Mono PS Regular in ...": a few hundred pixels of ink.
    EXPECT_GT(gTextPixelsAtFirstItem, 100);

    pop_down_info();
    CatalogClose();
}

} // namespace
