// One press of Install or Install all in the previous-order window. The
// rows' trees are marked for installation, so that the install from the
// disc (fontfiles' InstallCatalogObject) and the count of what is still
// missing see every single item below them.
#include "OrderInstallRun.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "CatalogHelpers.h"
#include "CatalogReader.h"
#include "ErrorDialogManager.h"
#include "FontsDirFile.h"
#include "InstallCatalog.h"
#include "InstallHost.h"
#include "InstallProgress.h"
#include "MakepsresRunner.h"
#include "OrderFile.h"
#include "ProgressDialog.h"
#include "QenApp.h"
#include "QuestionDialogManager.h"
#include "ReplyWord.h"
#include "SoftwareSetup.h"

namespace {

// More not yet installed items than this are asked about first.
const int LargeInstall = 10;

class OrderInstallRun {
  public:
    OrderInstallRun(Widget parent, const std::vector<OrderInstallRow>& rows,
                    const std::string& fonts, const std::string& software,
                    const std::function<void(const OrderInstallRow&)>& installed)
        : _parent(parent), _rows(rows), _fonts(fonts), _software(software), _installed(installed)
    {
    }

    void run()
    {
        mark(true);
        int count = countNotInstalled();
        if (count <= LargeInstall || askLargeInstall(count))
            installRows(count);
        mark(false);
    }

  private:
    void mark(bool on)
    {
        for (const OrderInstallRow& row : _rows) {
            uint16_t node = OrderedProductNode(row.code);
            if (node == CD_NULL)
                continue;
            if (on)
                MARK_MarkAll(node, MARK_TO_INSTALL);
            else
                MARK_ClearAll(node, MARK_TO_INSTALL);
        }
    }

    // The single items chosen that are not in their destination yet: an
    // item installed into another directory earlier goes into this one too.
    int countNotInstalled() const
    {
        int count = 0;
        CatalogStartPass();
        for (uint16_t node = CatalogNextNode(); node < CD_NULL; node = CatalogNextNode()) {
            CDInfo info;
            if (CatalogNodeInfo(node, &info) == 0 && info.WhatAmI == CD_ITEM &&
                (info.mark & MARK_TO_INSTALL) &&
                !InstalledInDestination(node, _fonts.c_str(), _software.c_str()))
                count++;
        }
        return count;
    }

    bool askLargeInstall(int count) const
    {
        char text[192];
        snprintf(text, sizeof text,
                 "Attention, set include %d fonts/products.\nInstallation may take some time\n"
                 "and require a large amount of disk space.\n",
                 count);
        int reply = 0;
        Widget question = theQuestionDialogManager->post(text, &reply, setChoice1, setChoice2);
        theQuestionDialogManager->buttonNames("OK", "Cancel", "");
        theQuestionDialogManager->title("Quenmark");
        return waitForReply(question, &reply) == 1;
    }

    static void showError(const std::string& text)
    {
        int reply = 0;
        Widget dialog = theBlockErrorDialogManager->post(text.c_str(), &reply, setChoice1);
        theBlockErrorDialogManager->title("Error");
        waitForReply(dialog, &reply);
    }

    // Row by row until one fails or Cancel is pressed in the progress
    // dialog; then, whatever ended the rows, the run's state is reset, the
    // progress dialog goes down, and the resource database and the X font
    // files of the fonts directory are rebuilt for what went in.
    void installRows(int count)
    {
        SoftwareSetup* setup = theQenApp->softwareSetup();
        set_count(0);
        set_total(count);
        InstallHost host = theQenApp->installHost(_parent);
        int fontsInstalled = 0, softwareInstalled = 0;
        for (const OrderInstallRow& row : _rows) {
            if (row.node == CD_NULL)
                continue;
            int complete = 0, cancelled = 0;
            char* message = nullptr;
            int result = InstallCatalogObject(row.node, theQenApp->mountDirectory(),
                                              _fonts.c_str(), _software.c_str(), &complete,
                                              &message, &cancelled, 1, &host, &fontsInstalled,
                                              &softwareInstalled);
            // The reason of the failure, before anything else can change it.
            int error = errno;
            std::unique_ptr<char, decltype(&free)> owned(message, free);
            if (result == 1) {
                _installed(row);
                if (cancelled)
                    break; // the item went in, but no further one may
                continue;
            }
            if (!cancelled && message)
                showError(complete ? std::string(message)
                                   : std::string("Error processing ") + message + ": " +
                                         strerror(error));
            break;
        }

        set_overwrite_all_flag(0);
        desensitize_infodialog_cancel();
        if (fontsInstalled) {
            setup->setDestination(_fonts);
            setup->save_destination();
        }
        if (softwareInstalled) {
            setup->setCaDestination(_software);
            setup->save_ca_destination();
        }
        if (fontsInstalled) {
            update_infodialog_message("Running makepsres...");
            InstallHost messages = theQenApp->installHost(theQenApp->widget());
            do_makepsres(&messages, _fonts.c_str());
            MakeFontsDir(&messages, _fonts.c_str());
        }
        pop_down_info();
    }

    Widget _parent;
    const std::vector<OrderInstallRow>& _rows;
    const std::string& _fonts;
    const std::string& _software;
    const std::function<void(const OrderInstallRow&)>& _installed;
};

} // namespace

void InstallOrderedRows(Widget parent, const std::vector<OrderInstallRow>& rows,
                        const std::string& fonts, const std::string& software,
                        const std::function<void(const OrderInstallRow&)>& installed)
{
    OrderInstallRun(parent, rows, fonts, software, installed).run();
}
