#include "FallbackResources.h"

#include "InstallerResources.h"
#include "SettingsFile.h"
#include "UserContext.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Fonts of any foundry, as a stock X server with the URW Type 1 fonts names
// them.
#define HELVETICA_12 "-*-helvetica-bold-r-normal--12-*-*-*-*-*-iso8859-1"
#define HELVETICA_14 "-*-helvetica-bold-r-normal--14-*-*-*-p-*-iso8859-1"
#define TYPEWRITER_12 "-*-courier-bold-r-normal--*-120-75-75-*-*-iso8859-1"

const char kernwright_keypad_translations[] =
    "#override\n"
    "@Num_Lock<Key>KP_0: insert-char(0)\n"
    "@Num_Lock<Key>KP_1: insert-char(1)\n"
    "@Num_Lock<Key>KP_2: insert-char(2)\n"
    "@Num_Lock<Key>KP_3: insert-char(3)\n"
    "@Num_Lock<Key>KP_4: insert-char(4)\n"
    "@Num_Lock<Key>KP_5: insert-char(5)\n"
    "@Num_Lock<Key>KP_6: insert-char(6)\n"
    "@Num_Lock<Key>KP_7: insert-char(7)\n"
    "@Num_Lock<Key>KP_8: insert-char(8)\n"
    "@Num_Lock<Key>KP_9: insert-char(9)\n"
    "@Num_Lock<Key>KP_Divide: insert-char(/)\n"
    "@Num_Lock<Key>KP_Multiply: insert-char(*)\n"
    "@Num_Lock<Key>KP_Subtract: insert-char(-)\n"
    "@Num_Lock<Key>KP_Add: insert-char(+)\n"
    "@Num_Lock<Key>KP_Decimal: insert-char(.)\n"
    "@Num_Lock<Key>KP_Equal: insert-char(=)";

namespace {

const char* const windowLines[] = {
    "! General",
    "*iconName: VorelKernwright",
    "*fontList: " HELVETICA_12,
    "Kernwright.title: Vorel Kernwright",
    "Kernwright.installType: UNIX",
    "! Splash",
    "Kernwright.splashTime: 5",
    "! Main window",
    "*mainrc.packing: pack_column",
    "*mainrc.XmRowColumn.XmLabel.fontList: " HELVETICA_14,
    "*mainrc.rc.browse.labelString: Browse Fonts",
    "*mainrc.rc.install.labelString: Install Fonts",
    "*mainrc.rc.remove.labelString: Remove Fonts",
    "*mainrc.rc.list.labelString: List Printer Fonts",
    "*mainrc.rc.download.labelString: Download Printer Fonts",
    "*menubar*file.labelString: File",
    "*menubar*file.mnemonic: F",
    "*menubar*browse.labelString: Browse...",
    "*menubar*browse.mnemonic: B",
    "*menubar*browse.accelerator: Ctrl<Key>B",
    "*menubar*browse.acceleratorText: Ctrl/B",
    "*menubar*install.labelString: Install...",
    "*menubar*install.mnemonic: I",
    "*menubar*install.accelerator: Ctrl<Key>I",
    "*menubar*install.acceleratorText: Ctrl/I",
    "*menubar*remove.labelString: Remove...",
    "*menubar*remove.mnemonic: R",
    "*menubar*remove.accelerator: Ctrl<Key>R",
    "*menubar*remove.acceleratorText: Ctrl/R",
    "*menubar*list.labelString: List...",
    "*menubar*list.mnemonic: L",
    "*menubar*list.accelerator: Ctrl<Key>L",
    "*menubar*list.acceleratorText: Ctrl/L",
    "*menubar*download.labelString: Download...",
    "*menubar*download.mnemonic: D",
    "*menubar*download.accelerator: Ctrl<Key>D",
    "*menubar*download.acceleratorText: Ctrl/D",
    "*menubar*exit.labelString: Exit",
    "*menubar*exit.mnemonic: E",
    "*menubar*exit.accelerator: Ctrl<Key>Q",
    "*menubar*exit.acceleratorText: Ctrl/Q",
    "*menubar*info.labelString: Info",
    "*menubar*info.mnemonic: I",
    "*menubar*about.labelString: About Kernwright...",
    "*menubar*about.mnemonic: A",
    "*menubar*about.accelerator: Ctrl<Key>A",
    "*menubar*about.acceleratorText: Ctrl/A",
    "*menubar*document.labelString: Document...",
    "*menubar*document.mnemonic: D",
    "*menubar*document.accelerator: Ctrl<Key>O",
    "*menubar*document.acceleratorText: Ctrl/O",
    "! Install dialog",
    "*installfonts_popup.title: Install Fonts",
    "*installfonts*selectedFontsLabel.labelString: Selected Fonts",
    "*installfonts*destLabel.labelString: Destination",
    "*installfonts*browse.labelString: Browse...",
    "*installfonts.fileListLabelString: Fonts",
    "*installfonts*add.labelString: Add To Selected Fonts",
    "*installfonts*remove.labelString: Remove From Selected Fonts",
    "*installfonts*info.labelString: Font Preview...",
    "*installfonts*selectall.labelString: Select All...",
    "*installfonts*install.labelString: Install",
    "*installfonts*other.labelString: Custom...",
    "*installfonts*otherDialog_popup.title: Custom Destination",
    "*installfonts*option_menu.labelString: Destination: ",
    "*installfonts*selectAllLabel.fontList: " TYPEWRITER_12,
    "*installLargeNumber: 20",
    "! Remove dialog",
    "*removefonts_popup.title: Remove Fonts",
    "*removefonts*fileListLabelString: Fonts",
    "*removefonts*OK.labelString: Remove",
    "*removefonts*selectedFontsLabel.labelString: Selected Fonts",
    "*removefonts*add.labelString: Add To Selected Fonts",
    "*removefonts*remove.labelString: Remove From Selected Fonts",
    "*removefonts*info.labelString: Font Preview...",
    "*removefonts*delete.labelString: Remove",
    "*removefonts*selectall.labelString: Select All...",
    "! List dialog",
    "*listfonts_popup.title: List Printer Fonts",
    "*listfonts*selectionLabelString: Printer",
    "*listfonts.okLabelString: OK",
    "*listfonts*printerlabel.labelString: Printer:",
    "! Download dialog",
    "*downloadfonts_popup.title: Download Printer Fonts",
    "*downloadfonts*fontsLabel.labelString: Fonts",
    "*downloadfonts*selectedFontsLabel.labelString: Selected Fonts",
    "*downloadfonts*destLabel.labelString: Destination",
    "*downloadfonts*fileListLabelString: Fonts",
    "*downloadfonts*add.labelString: Add To Selected Fonts",
    "*downloadfonts*remove.labelString: Remove From Selected Fonts",
    "*downloadfonts*info.labelString: Font Preview...",
    "*downloadfonts*ram.labelString: Printer Memory",
    "*downloadfonts*disk.labelString: Printer Disk",
    "*downloadfonts*download.labelString: Download",
    "*downloadfonts*printerlabel.labelString: Printer:",
    "*downloadfonts*printerbutton.labelString: ...",
    "*downloadfonts*selectionDialog_popup.title: Choose Printer",
    "*downloadfonts*selectionDialog.cancelLabelString: OK",
    "*downloadfonts*selectionDialog.listLabelString: Printer",
    "! Custom destination",
    "*otherDialog.selectionLabelString: Destination Directory:",
    "! Message dialogs",
    "*questiondialog_popup.title: Question",
    "*questiondialog.okLabelString: Create",
    "*qenquestiondialog_popup.title: Launch Quenmark Vezavuzez?",
    "*qenquestiondialog.okLabelString: Launch The Vezavuzez",
    "*qenquestiondialog.install_dialog.labelString: Install Free Fonts",
    "*migratequestiondialog_popup.title: Move /usr/psres to /usr/share/psres?",
    "*migratequestiondialog.okLabelString: Yes",
    "*migratequestiondialog.install_dialog.labelString: No (This time)",
    "*migratequestiondialog.cancelLabelString: No (Never)",
    "*migratequestiondialog*fontList: " TYPEWRITER_12,
    "*selectalldialog_popup.title: Select All",
    "*selectalldialog.okLabelString: OK",
    "*overwritedialog_popup.title: Overwrite?",
    "*overwritedialog.okLabelString: Yes. This One Only",
    "*overwritedialog.overwriteAll.labelString: Yes. All",
    "*overwritedialog.cancelLabelString: No",
    "*removedialog_popup.title: Warning",
    "*removedialog.okLabelString: OK",
    "*errordialog_popup.title: Error",
    "*errordialog.okLabelString: OK",
    "*okdialog_popup.title: Error",
    "*okdialog.okLabelString: OK",
    "*infodialog_popup.title: Info",
    "*infodialog.okLabelString: OK",
    "*infodialog*fontList: " TYPEWRITER_12,
    "! Font preview",
    "*fontpreviewdialog_popup.title: Font Preview",
    "*fontpreviewdialog*option_menu.labelString: Printer:",
    "*fontpreviewdialog*scrollbar.maximum: 555",
    "*fontpreviewdialog*scrollbar.minimum: 1",
    "*fontpreviewdialog*size_label.labelString: Size:",
    "*fontpreviewdialog*printSample.labelString: Print Font Sample",
    "*fontpreviewdialog*download.labelString: Download",
    "*fontpreviewdialog*printerbutton.labelString: ...",
    "*fontpreviewdialog*printerlabel.labelString: Printer:",
    "*fontpreviewdialog*fontList: " TYPEWRITER_12,
    "*FontSelectionBox*fontpreviewdialog*fontList: " TYPEWRITER_12,
    "*fontpreviewdialog*selectionDialog_popup.title: Choose Printer",
    "*fontpreviewdialog*selectionDialog.listLabelString: Printer",
    "! Browse panel",
    "*fontPanel.getServerFonts: FALSE",
    "*fontpanel_shell.title: Browse Fonts",
    "*sampler*noMatchMessage: No matching fonts",
    "*FontsList_popup.title: Installed Fonts List",
    "*FontsList*cancelLabelString: Cancel",
    "*fontpanel_shell*translations: #override\\n<Key>osfCancel: cancel()",
};

std::string resourceLine(const std::string& specifier, const char* value)
{
    std::string line = specifier + ": ";
    AppendResourceValue(line, value, strlen(value));
    return line;
}

std::vector<std::string> makeLines()
{
    std::vector<std::string> lines(std::begin(windowLines), std::end(windowLines));
    // The system's resource directory as the user context names it, so that
    // the test build's defaults lie in the test's tree.
    const std::string share = GetUserContext().sharePsres;
    auto general = std::find(lines.begin(), lines.end(), "Kernwright.installType: UNIX");
    lines.insert(general, {"Kernwright.dpsDefaults: $HOME/psres:" + share,
                           "Kernwright.dpsRootDefaults: " + share});
    lines.push_back(resourceLine("*fontpanel_shell*XmTextField*translations",
                                 kernwright_keypad_translations));
    lines.push_back("*pulldown*option_menu.labelString: Printer:");
    lines.push_back("! Messages");
    for (Cardinal i = 0; i < installer_message_count; i++) {
        const InstallerMessageText& text = installer_message_texts[i];
        lines.push_back(resourceLine(std::string("Kernwright.") + text.name,
                                     text.fallback ? text.fallback : text.builtin));
    }
    return lines;
}

} // namespace

String* KernwrightFallbackResources()
{
    static std::vector<std::string> lines = makeLines();
    static std::vector<String> list;
    if (list.empty()) {
        for (std::string& line : lines)
            list.push_back(&line[0]);
        list.push_back(nullptr);
    }
    return list.data();
}
