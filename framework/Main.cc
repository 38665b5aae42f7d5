// The program's entry point: the application object was built during
// static initialisation, with every window that lives for the whole run.
#include "Application.h"
#include "FrameworkAssert.h"

int main(int argc, char** argv)
{
    QEN_ASSERT(theApplication);
    Application::guardExit();
    theApplication->initialize(&argc, argv);
    theApplication->handleEvents();
    return 0;
}
