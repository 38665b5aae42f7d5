#include "FallbackResources.h"

// In the order a reader meets the windows: general, main window, each
// dialog, the message texts, then the font selection box's own file.
const char* const kernwright_fallback_resources[] = {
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
    "*migratequestiondialog*fontList: -*-courier-bold-r-normal--*-120-75-75-*-*-iso8859-1",
    "*selectalldialog_popup.title: Select All",
    "*selectalldialog.okLabelString: OK",
    "*removedialog_popup.title: Warning",
    "*removedialog.okLabelString: OK",
    "*errordialog_popup.title: Error",
    "*errordialog.okLabelString: OK",
    "*okdialog_popup.title: Error",
    "*okdialog.okLabelString: OK",
    "*infodialog_popup.title: Info",
    "*infodialog.okLabelString: OK",
    "*infodialog*fontList: -*-courier-bold-r-normal--*-120-75-75-*-*-iso8859-1",
    nullptr,
};
