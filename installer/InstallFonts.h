// The Install Fonts command: the offer to start the catalog program from
// the disc, the install dialog (the font-file chooser with a destination
// row and an Install button), and the install run behind its Install button.
#ifndef INSTALLER_INSTALLFONTS_H
#define INSTALLER_INSTALLFONTS_H

#include <X11/Intrinsic.h>

#include <string>

struct InstallerData;

// The installer record's part for the install dialog, kept between uses.
struct InstallDialogRecord {
    Widget dialog;                  // the chooser "installfonts"
    Widget selectedList;            // its Selected Fonts list
    Widget optionMenu;              // the destination menu
    Widget pulldown;                // and its pulldown
    Widget customDestinationPrompt; // "otherDialog"
};

// installfonts, the command itself, is declared with the other commands in
// Commands.h.

// The destination option menu "option_menu" with its pulldown: one button
// per install path, sensitive when the path may be written to; or the one
// button "optionButton" saying there is no path. Kept in the record.
Widget CreatePathOptionsMenu(InstallerData* record, Widget parent);

// Custom...: the prompt for another destination, and its OK.
void custom_destination_cb(Widget button, XtPointer record, XtPointer callData);
void custom_destination_ok_cb(Widget prompt, XtPointer record, XtPointer callData);

// The Install button: installs the Selected Fonts into the current
// destination; pressed again while it runs, it interrupts the run.
void install_cb(Widget button, XtPointer record, XtPointer callData);

// The destination the menu shows: its current button's label.
std::string CurrentDestination(const InstallerData* record);

#endif
