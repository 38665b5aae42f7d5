// Download Printer Fonts: the font-file chooser with the destination on the
// printer (its memory or its disk), the printer field and a Download
// button, and the download behind it.
#include "PrinterOperations.h"

#include "Commands.h"
#include "Dialogs.h"
#include "FontChooser.h"
#include "InstallerResources.h"
#include "PfaConversion.h"
#include "PrinterChoosers.h"
#include "PrinterList.h"
#include "ScratchFile.h"
#include "WindowPlacement.h"

#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

// Kept as a toggle's user data and copied from there to the record's download.destination.
enum { TO_MEMORY = 0, TO_DISK = 1 };

// A toggle of the radio box carries its destination as its user data.
void destination_cb(Widget toggle, XtPointer data, XtPointer callData)
{
    auto* call = static_cast<XmToggleButtonCallbackStruct*>(callData);
    // Choosing one toggle of a radio box also reports the other one going off, and only the one
    // now set may change the destination.
    if (!call->set)
        return;
    XtPointer destination = nullptr;
    XtVaGetValues(toggle, XmNuserData, &destination, nullptr);
    static_cast<InstallerData*>(data)->download.destination =
        static_cast<int>(reinterpret_cast<intptr_t>(destination));
}

Widget destinationToggle(InstallerData* record, Widget radio, const char* name, int destination)
{
    Widget toggle = XmCreateToggleButton(radio, const_cast<char*>(name), nullptr, 0);
    XtVaSetValues(toggle, XmNuserData,
                  reinterpret_cast<XtPointer>(static_cast<intptr_t>(destination)), nullptr);
    XtAddCallback(toggle, XmNvalueChangedCallback, destination_cb, record);
    XtManageChild(toggle);
    return toggle;
}

// Storing the box in download.dialog is what keeps downloadfonts from making a second one.
void createDownloadDialog(InstallerData* record)
{
    Widget selected = nullptr, work = nullptr;
    Widget box = CreateFontSelectionBox(record, record->toplevel, "downloadfonts", &selected,
                                        &work, CHOOSER_ALL_KINDS, False, False);
    record->download.dialog = box;
    record->download.selectedList = selected;

    Widget radio = XmCreateRadioBox(work, const_cast<char*>("radio_box"), nullptr, 0);
    XtVaSetValues(radio, XmNorientation, XmHORIZONTAL, nullptr);
    Widget memory = destinationToggle(record, radio, "ram", TO_MEMORY);
    destinationToggle(record, radio, "disk", TO_DISK);
    // False means the toggle's callback does not run, so the destination is set by hand on the
    // next line and the two have to agree.
    XmToggleButtonSetState(memory, True, False);
    record->download.destination = TO_MEMORY;
    XtManageChild(radio);

    int count = 0;
    char** printers = GetPrinterNames(&count);
    record->download.printerField = CreatePrinterComboBox(work, printers, count);

    Widget download = XmCreatePushButton(work, const_cast<char*>("download"), nullptr, 0);
    XtAddCallback(download, XmNactivateCallback, download_cb, record);
    // With no printers known, the button cannot be pressed.
    XtSetSensitive(download, count > 0);
    XtManageChild(download);
}

// The result reads as the message, a space, the FontName, a colon and the reason, as in "...
// Courier:No space left on device".
std::string unableToDownload(const InstallerData* record, const std::string& fontName,
                             const std::string& reason)
{
    return InstallerMessage(record, &InstallerMessages::unableToDownload, {}) + " " + fontName +
           ":" + reason;
}

// One font of the list, sent in PFA form: a PFB or Macintosh font as a copy
// converted for the script alone, which goes once the script has returned.
bool sendFont(InstallerData* record, const char* printer, const FontFileEntry* entry,
              std::string* failure)
{
    const std::string fontName = entry->fontName;
    std::string pfa = entry->path;
    // Declared outside the branch so that the scratch file lives until the function returns;
    // inside it, the file would be gone before the download reads it.
    std::optional<ScratchFile> copy;
    if (entry->kind == FONTFILE_PFB || entry->kind == FONTFILE_MAC) {
        copy.emplace("kwr");
        if (!copy->made()) {
            *failure = unableToDownload(record, fontName, strerror(copy->error()));
            return false;
        }
        char* failing = nullptr;
        // Cleared so that an error left from earlier work is not reported as the conversion's.
        errno = 0;
        int result = entry->kind == FONTFILE_PFB
                         ? ConvertPfbToPfa(entry->path, copy->path().c_str(), &failing)
                         : ConvertMacToPfa(entry->path, copy->path().c_str(), &failing);
        // Saved before free and the string work, which may change errno. A conversion that fails
        // without setting errno is reported as EIO.
        int err = errno ? errno : EIO;
        free(failing);
        if (result == -1) {
            *failure = unableToDownload(record, fontName, strerror(err));
            return false;
        }
        pfa = copy->path();
    }
    std::string reason;
    // The download to disk needs the FontName as well as the file; the one to memory takes the
    // file alone.
    bool sent = record->download.destination == TO_DISK
                    ? DownloadToDisk(record, printer, fontName.c_str(), pfa.c_str(), &reason)
                    : DownloadToRAM(record, printer, pfa.c_str(), &reason);
    // Without the scripts directory the user has been told already.
    if (!sent && !reason.empty())
        *failure = unableToDownload(record, fontName, reason);
    return sent;
}

} // namespace

void downloadfonts(InstallerData* record)
{
    bool first = MakeDialogOnce(record, record->download.dialog != nullptr, createDownloadDialog);
    ShowChooser(record, record->download.dialog, record->download.selectedList, first);
}

// Sends the fonts of the list in order. Those sent leave the list and those that fail stay in it,
// so another press tries just these again.
void download_cb(Widget, XtPointer data, XtPointer)
{
    auto* record = static_cast<InstallerData*>(data);
    Widget dialog = record->download.dialog;
    Widget list = record->download.selectedList;
    setBusyCursor(dialog);
    // Read once before the loop, so the whole run goes to one printer. The text is freed at the
    // end.
    char* printer = GetPrinterFromComboBox(record->download.printerField);
    // errordialog returns at once. The loop then finds no record at position 1, and the cleanup
    // below still runs.
    if (!ListRecords(list)) {
        std::string text = InstallerMessage(record, &InstallerMessages::noFontsSelected, {});
        errordialog(dialog, text.c_str());
    }
    // The position moves on only after a failure, since a font sent is taken out and the next one
    // slides into its place. With A, B, C where B fails: A goes from position 1, B fails there, C
    // goes from position 2, and B is left.
    for (int position = 1;;) {
        const FontFileEntry* entry = RecordAt(list, position);
        if (!entry)
            break;
        // The font being sent becomes the only one selected, as remove_font_from_list is given the
        // list but no position.
        XmListDeselectAllItems(list);
        XmListSelectPos(list, position, False);
        std::string failure;
        if (sendFont(record, printer, entry, &failure)) {
            remove_font_from_list(list);
            continue;
        }
        // okdialog waits for the user, so the next font starts only after the text has been read.
        // An empty text means there is nothing more to tell.
        if (!failure.empty())
            okdialog(dialog, failure.c_str());
        position++;
    }
    XtFree(printer);
    unsetBusyCursor(dialog);
}
