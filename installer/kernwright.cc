// kernwright, the font installer.
#include "Startup.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    InstallerData* record = InstallerStartUp(&argc, argv);
    // The application context comes from the toplevel widget that start-up left behind.
    XtAppMainLoop(XtWidgetToApplicationContext(record->toplevel));
    exit(0);
}
