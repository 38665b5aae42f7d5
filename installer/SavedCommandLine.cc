/*
 * Keeps a private copy of the start-up arguments and publishes it, with the window's current state
 * added, when the window manager asks for a save. The array holds save_argc kept strings followed
 * by the appended ones, and both counts together tell how many entries are owned. SaveCommandLine
 * must come first and see the arguments before the toolkit removes its options; each save then
 * replaces just the tail.
 */
#include "SavedCommandLine.h"

#include "WindowFrame.h"

#include <Xm/Xm.h>

#include <cstring>

char** save_argv;
int save_argc;

namespace {

// What the last save-yourself appended after the kept arguments.
int appended;

bool dropsWithValue(const char* argument)
{
    for (const char* option : {"-geometry", "-iconX", "-iconY", "-rootDirectory"}) {
        if (strcmp(argument, option) == 0)
            return true;
    }
    return false;
}

void append(const char* text)
{
    save_argv[save_argc + appended++] = XtNewString(text);
}

} // namespace

void SaveCommandLine(int argc, char** argv)
{
    // On the first call both counts are zero and the array is null, which XtFree accepts.
    for (int i = 0; i < save_argc + appended; i++)
        XtFree(save_argv[i]);
    XtFree(reinterpret_cast<char*>(save_argv));
    save_argv = reinterpret_cast<char**>(XtMalloc(static_cast<Cardinal>((argc + 1) * sizeof(char*))));
    save_argc = 0;
    appended = 0;
    for (int i = 0; i < argc; i++) {
        // Index 0 is the program's name and is kept whatever it says. The extra step skips the
        // value: "-geometry 80x24 x" leaves "x", and an option in last place simply ends the loop.
        if (i > 0 && dropsWithValue(argv[i])) {
            i++;
            continue;
        }
        if (i > 0 && (strcmp(argv[i], "-iconic") == 0 || strcmp(argv[i], "+iconic") == 0))
            continue;
        save_argv[save_argc++] = XtNewString(argv[i]);
    }
}

void SetSavedCommandName(const char* name)
{
    if (save_argc == 0 || !name)
        return;
    XtFree(save_argv[0]);
    save_argv[0] = XtNewString(name);
}

std::vector<std::string> SavedCommandLine()
{
    // Copies the strings, so the result stays good after a later save frees the originals.
    return std::vector<std::string>(save_argv, save_argv + save_argc + appended);
}

void save_yourself_cb(Widget, XtPointer data, XtPointer)
{
    auto* record = static_cast<InstallerData*>(data);
    // The old tail is freed while its count is still known; the count then returns to zero because
    // append uses it as the next index.
    for (int i = save_argc; i < save_argc + appended; i++)
        XtFree(save_argv[i]);
    appended = 0;

    short x = 0, y = 0;
    unsigned short width = 0, height = 0;
    get_attributes_of_wm(record->toplevel, &x, &y, &width, &height);
    // -geometry and its value, two icon options with theirs, -iconic.
    save_argv = reinterpret_cast<char**>(
        XtRealloc(reinterpret_cast<char*>(save_argv),
                  static_cast<Cardinal>((save_argc + 7) * sizeof(char*))));
    append("-geometry");
    // A frame at 10, 20 gives "+10+20"; one partly off the left edge at -5 gives "+-5+20", which X
    // reads as a negative offset from the left.
    append(("+" + std::to_string(x) + "+" + std::to_string(y)).c_str());
    int iconX = -1, iconY = -1;
    XtVaGetValues(record->toplevel, XmNiconX, &iconX, XmNiconY, &iconY, nullptr);
    if (iconX != -1) {
        append("-iconX");
        append(std::to_string(iconX).c_str());
    }
    if (iconY != -1) {
        append("-iconY");
        append(std::to_string(iconY).c_str());
    }
    if (record->iconic)
        append("-iconic");
    // Setting WM_COMMAND is also the answer the window manager waits for, so it comes last, once
    // the list is complete.
    XSetCommand(XtDisplay(record->toplevel), XtWindow(record->toplevel), save_argv,
                save_argc + appended);
}

void track_iconic_state(Widget, XtPointer data, XEvent* event, Boolean*)
{
    auto* record = static_cast<InstallerData*>(data);
    if (event->type == MapNotify)
        record->iconic = False;
    else if (event->type == UnmapNotify)
        record->iconic = True;
}
