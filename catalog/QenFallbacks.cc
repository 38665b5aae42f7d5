/*
 * Supplies the catalog program's built-in X resources, from labels, titles and fonts to
 * accelerators and the long read-me texts, as one table of resource-file lines. An Xt program
 * hands such a table to the toolkit at start-up, and the toolkit falls back on it when it finds no
 * application-defaults file. Widgets and the application object then look up their values by name;
 * QenDocumentsCmd, for one, gets its text from documentReadme through QenApp. A pattern takes
 * effect only where its names match those used in the code, so a renamed widget silently loses its
 * settings here.
 */
#include "QenFallbacks.h"

// Long values run over several source lines: each line but the last ends
// with a backslash and a line end, which the resource manager joins.
// Fonts of any foundry, so that a stock X server with the URW Type 1 fonts
// (Helvetica and Courier under their usual names) has them.
#define HELVETICA_12 "-*-helvetica-bold-r-normal--*-120-75-75-*-*-iso8859-1"
// The font names are macros, not constants, because the entries append them by joining adjacent
// string literals, which works only with literals. In such an X font name the point size counts
// tenths of a point, so 120 is 12 points, here at 75 dots per inch both ways, and each '*' accepts
// any value. Courier has a fixed pitch, so texts laid out with spaces keep their columns: in
// phonesList the numbers after "Phone:" and "Fax:  " line up, which a proportional font would not
// ensure.
#define TYPEWRITER_12 "-*-courier-bold-r-normal--*-120-75-75-*-*-iso8859-1"

// Adjacent literals form one entry, so a missing comma merges two resources and a stray one cuts a
// value short. The closing nullptr must stay last, as it alone marks the end. Entries starting
// with '!' are resource comments and set nothing. The closer match wins, whatever the order:
// "*ow_form.?.leftOffset: 5" covers the direct children of ow_form, yet separator gets 0 from its
// own line. Names ending in "_popup" are the shells Motif puts around dialogs, hence the titles
// there. Keep documentReadme to two "%s": documentText fills in no more, turning the first into
// "/cdrom/readme.qen" for a disc at /cdrom.
String qenFallbackResources[] = {
    const_cast<char*>("! Everything"),
    const_cast<char*>("*background: #c0c0c0"),
    const_cast<char*>("*foreground: black"),
    const_cast<char*>("*fontList: " HELVETICA_12),

    const_cast<char*>("! Start-up"),
    const_cast<char*>("*dpsDefaults: $HOME/psres:/usr/psres"),
    const_cast<char*>("*dpsRootDefaults: /usr/psres"),
    const_cast<char*>("*splashScreen*borderColor: black"),
    const_cast<char*>("*splashScreen*label2.labelString: "
                      "Vorel Vezavuzez 4.1  -  the Vorel Type Library on CD-ROM"),
    const_cast<char*>("*installReadmeWindow*title: Quenmark Installation - Read Me"),
    const_cast<char*>("*ScrolledTextDialog*fontList: " HELVETICA_12),
    const_cast<char*>(
        "*installReadme: Welcome to Quenmark, the Vorel Vezavuzez.\\n\\n\\\n"
        "This CD-ROM holds the Vorel Type Library: Type 1 fonts, font packages "
        "and other products that you can browse and order. Quenmark shows the "
        "catalog of the disc, lets you preview the fonts, collects the products "
        "you choose into an order and prints the order form. Once your order "
        "has been processed, Quenmark installs the products you bought from "
        "this disc.\\n\\n\\\n"
        "Before you start, Quenmark sets up a directory of its own in your home "
        "directory. It keeps your preferences, the list of products you are "
        "interested in and your orders there.\\n\\n\\\n"
        "On the next pages you choose the country or region where you bought "
        "this product and read the licence agreement that applies there. Click "
        "Continue to go on, or Exit to leave without changing anything."),
    const_cast<char*>("*ScrolledListDialog.messageString: "
                      "You need to indicate the country or region where you\\n"
                      "purchased this product so you can view the relevant\\n"
                      "licensing information."),
    const_cast<char*>("*ScrolledListDialog.messageAlignment: ALIGNMENT_CENTER"),
    const_cast<char*>("*licenseHeader: "
                      "You need to indicate the country or region where you\\n"
                      "purchased this product so you can view the relevant\\n"
                      "licensing information."),

    const_cast<char*>("! Main window"),
    const_cast<char*>("*qenwindow.title: Vorel Vezavuzez"),
    const_cast<char*>("*qenwindow.iconName: Vorel Vezavuzez"),
    const_cast<char*>("*qenwindow.minWidth: 644"),
    const_cast<char*>("*qenwindow.minHeight: 423"),
    const_cast<char*>("*new.labelString: New"),
    const_cast<char*>("*new.mnemonic: N"),
    const_cast<char*>("*new.accelerator: Ctrl<Key>N"),
    const_cast<char*>("*new.acceleratorText: ^N"),
    const_cast<char*>("*openOrders.labelString: Open Orders..."),
    const_cast<char*>("*openOrders.mnemonic: O"),
    const_cast<char*>("*openOrders.accelerator: Ctrl<Key>O"),
    const_cast<char*>("*openOrders.acceleratorText: ^O"),
    const_cast<char*>("*installOrderedProducts.labelString: Install Ordered Products..."),
    const_cast<char*>("*installOrderedProducts.mnemonic: I"),
    const_cast<char*>("*installOrderedProducts.accelerator: Ctrl<Key>U"),
    const_cast<char*>("*installOrderedProducts.acceleratorText: ^U"),
    const_cast<char*>("*exit.labelString: Exit"),
    const_cast<char*>("*exit.mnemonic: x"),
    const_cast<char*>("*ownerInfo.labelString: Owner Info..."),
    const_cast<char*>("*ownerInfo.mnemonic: O"),
    const_cast<char*>("*softwareSetup.labelString: Setup Info..."),
    const_cast<char*>("*softwareSetup.mnemonic: S"),
    const_cast<char*>("*paymentInfo.labelString: Payment Information..."),
    const_cast<char*>("*paymentInfo.mnemonic: P"),
    const_cast<char*>("*contactingVorel.labelString: Contacting Vorel/Pricing..."),
    const_cast<char*>("*contactingVorel.mnemonic: C"),
    const_cast<char*>("*searchForHelpOn.labelString: Search For Help On"),
    const_cast<char*>("*howToUseHelp.labelString: How to Use Help"),
    const_cast<char*>("*aboutVorelPurchaser.labelString: About Vorel Vezavuzez..."),
    const_cast<char*>("*documents.labelString: Document..."),
    const_cast<char*>(
        "*documentReadme: The documentation of Vorel Vezavuzez is on the CD-ROM.\\n\\\n"
        "\\n\\\n"
        "Release notes and installation hints:\\n\\\n"
        "    %s/readme.qen\\n\\\n"
        "\\n\\\n"
        "The user guide, which you can read with any PDF viewer:\\n\\\n"
        "    %s/qenguide.pdf"),
    const_cast<char*>("*siHeading.labelString: Select Items"),
    const_cast<char*>("*siMessage.labelString: Select and open items to find the\\n"
                      "products you wish to order.\\n"
                      "Click Add to Order to put selected\\n"
                      "items on the Orders list at right."),
    const_cast<char*>("*orHeading.labelString: Orders"),
    const_cast<char*>("*orMessage.labelString: The products you want to order.\\n"
                      "Remove the ones you no longer want,\\n"
                      "then click Place Order to fill in\\n"
                      "and print the order form."),
    const_cast<char*>("*removeItem.labelString: Remove Item"),
    const_cast<char*>("*removeAll.labelString: Remove All"),
    const_cast<char*>("*placeOrder.labelString: Place Order"),
    const_cast<char*>("*installOrdered.labelString: Install Ordered Products"),

    const_cast<char*>("! Product lists and set windows"),
    const_cast<char*>("*close.labelString: Close"),
    const_cast<char*>("*open.labelString: Open"),
    const_cast<char*>("*sortBy.labelString: Sort by product number"),
    const_cast<char*>("*addToOrder.labelString: Add to Order"),
    const_cast<char*>("*preview.labelString: Preview"),
    const_cast<char*>("*ImageDialog*fontList: " TYPEWRITER_12),
    const_cast<char*>("*ImageDialog.okLabelString: OK"),

    const_cast<char*>("! Owner and payment details"),
    const_cast<char*>("*ownerInfo_popup.title: Owner Information"),
    const_cast<char*>("*ownerInfo*name.labelString: Owner Name: "),
    const_cast<char*>("*ownerInfo*company.labelString: Company: "),
    const_cast<char*>("*ownerInfo*address.labelString: Address: "),
    const_cast<char*>("*ownerInfo*city.labelString: City: "),
    const_cast<char*>("*ownerInfo*state.labelString: Country/State: "),
    const_cast<char*>("*ownerInfo*zip.labelString: Postcode/Zip: "),
    const_cast<char*>("*ownerInfo*phone.labelString: Phone: "),
    const_cast<char*>("*ownerInfo*fax.labelString: Fax: "),
    const_cast<char*>("*ownerInfo*okLabelString: Save"),
    const_cast<char*>("*ownerInfo*cancelLabelString: Cancel"),
    const_cast<char*>("*paymentInfo_popup.title: Payment Information"),
    const_cast<char*>("*paymentInfo*ccLabel.labelString: Credit Card"),
    const_cast<char*>("*paymentInfo*visa.labelString: Visa"),
    const_cast<char*>("*paymentInfo*mastercard.labelString: MasterCard"),
    const_cast<char*>("*paymentInfo*amex.labelString: American Express"),
    const_cast<char*>("*paymentInfo*eurocard.labelString: Euro-Card"),
    const_cast<char*>("*paymentInfo*cardNumberLabel.labelString: Card number: "),
    const_cast<char*>("*paymentInfo*cardNameLabel.labelString: Cardholder name: "),
    const_cast<char*>("*paymentInfo*exMonthLabel.labelString: Expiration month: "),
    const_cast<char*>("*paymentInfo*exYearLabel.labelString: Year: "),
    const_cast<char*>("*paymentInfo*check.labelString: My check is enclosed"),
    const_cast<char*>("*paymentInfo*intlMo.labelString: International money order"),
    const_cast<char*>("*paymentInfo*vatLabel.labelString: VAT Number:"),
    const_cast<char*>("*paymentInfo*okLabelString: Save"),
    const_cast<char*>("*paymentInfo*cancelLabelString: Cancel"),

    const_cast<char*>("! Setup and sales contacts"),
    const_cast<char*>("*softwareSetup_popup.title: Setup Information"),
    const_cast<char*>("*softwareSetup*destDirLabel.labelString: Fonts directory: "),
    const_cast<char*>("*softwareSetup*caDestDirLabel.labelString: Software directory: "),
    const_cast<char*>("*softwareSetup*restoreDefaults.labelString: Restore Defaults"),
    const_cast<char*>("*softwareSetup*okLabelString: Save"),
    const_cast<char*>("*softwareSetup*cancelLabelString: Cancel"),
    const_cast<char*>("*phonesWindow*title: Contacting Vorel"),
    const_cast<char*>("*pw_mb.messageString: Please call the Vorel sales centre nearest to you\\n"
                      "for the current price list and for help with your order."),
    const_cast<char*>("*pw_mb.cancelLabelString: OK"),
    const_cast<char*>("*phonesList*fontList: " TYPEWRITER_12),
    const_cast<char*>(
        "*phonesList*value: "
        "============ NORTH AMERICA =============\\n\\\n"
        "\\n\\\n"
        "U.S.A.\\n\\\n"
        "   (Vorel Type Sales, Inc.)\\n\\\n"
        "      Phone: 1-800-555-0142\\n\\\n"
        "      Fax:   1-800-555-0143\\n\\\n"
        "\\n\\\n"
        "Canada\\n\\\n"
        "   (Vorel Type Sales, Inc.)\\n\\\n"
        "      Phone: 1-800-555-0144\\n\\\n"
        "      Fax:   1-800-555-0145\\n\\\n"
        "\\n\\\n"
        "================ EUROPE ================\\n\\\n"
        "\\n\\\n"
        "Deutschland\\n\\\n"
        "   (Vorel Schriften GmbH)\\n\\\n"
        "      Telefon: 0130-555 01 10\\n\\\n"
        "      Fax:     0130-555 01 11\\n\\\n"
        "\\n\\\n"
        "France\\n\\\n"
        "   (Vorel Typographie SARL)\\n\\\n"
        "      Tel: 05 55 01 20 20\\n\\\n"
        "      Fax: 05 55 01 20 21\\n\\\n"
        "\\n\\\n"
        "United Kingdom\\n\\\n"
        "   (Vorel Type Ltd.)\\n\\\n"
        "      Phone: 0800 555 0130\\n\\\n"
        "      Fax:   0800 555 0131\\n\\\n"
        "\\n\\\n"
        "Other European countries\\n\\\n"
        "   (Vorel Type Ltd., international desk)\\n\\\n"
        "      Phone: +44 20 7946 0132\\n\\\n"
        "      Fax:   +44 20 7946 0133\\n\\\n"
        "\\n\\\n"
        "================= ASIA =================\\n\\\n"
        "\\n\\\n"
        "Japan (81)\\n\\\n"
        "   (Vorel Type K.K.)\\n\\\n"
        "      Phone: 3-5550-0150\\n\\\n"
        "      Fax:   3-5550-0151\\n\\\n"
        "\\n\\\n"
        "Singapore (65)\\n\\\n"
        "   (Vorel Type Asia Pte.)\\n\\\n"
        "      Phone: 6555 0160\\n\\\n"
        "      Fax:   6555 0161\\n\\\n"
        "\\n\\\n"
        "============ LATIN AMERICA =============\\n\\\n"
        "\\n\\\n"
        "Brasil (55)\\n\\\n"
        "   (Vorel Tipos Ltda.)\\n\\\n"
        "      Fone: 11-5550-0170\\n\\\n"
        "      Fax:  11-5550-0171\\n\\\n"
        "\\n\\\n"
        "Mexico (52)\\n\\\n"
        "   (Vorel Tipos S.A.)\\n\\\n"
        "      Tel: 55-5550-0180\\n\\\n"
        "      Fax: 55-5550-0181"),

    const_cast<char*>("! Open orders"),
    const_cast<char*>("*openOrders_popup.title: Open an Order"),
    const_cast<char*>("*openOrders*okLabelString: Open"),
    const_cast<char*>("*openOrders*delete.labelString: Delete"),
    const_cast<char*>("*openOrders*cancelLabelString: Cancel"),
    const_cast<char*>("*openOrders*label.labelString: Pending Order List"),
    const_cast<char*>("*openOrders*pend.labelString: Pending orders"),
    const_cast<char*>("*openOrders*prev.labelString: Previous orders"),
    const_cast<char*>("*openOrders*radiobox.topOffset: 25"),

    const_cast<char*>("! Order window"),
    const_cast<char*>("*orderWindow.title: Order Window"),
    const_cast<char*>("*orderWindow.minWidth: 561"),
    const_cast<char*>("*orderWindow.minHeight: 546"),
    const_cast<char*>("*ow_form.?.leftOffset: 5"),
    const_cast<char*>("*ow_form.?.rightOffset: 5"),
    const_cast<char*>("*ow_form.separator.leftOffset: 0"),
    const_cast<char*>("*ow_form.separator.rightOffset: 0"),
    const_cast<char*>("*ow_form.list.rightOffset: 0"),
    const_cast<char*>("*ow_form*destLabel.labelString: Install to:"),
    const_cast<char*>("*ow_form*phonesLabel.labelString: To place your order, call or fax:"),
    const_cast<char*>("*ow_form*save_close.labelString: Save & Close"),
    const_cast<char*>("*ow_form*remove.labelString: Remove Item"),
    const_cast<char*>("*ow_form*print.labelString: Print Order..."),
    const_cast<char*>("*ow_form*close.labelString: Close"),
    const_cast<char*>("*ow_form*fontsDestLabel.labelString: Fonts directory: "),
    const_cast<char*>("*ow_form*softwareDestLabel.labelString: Software directory: "),

    const_cast<char*>("! Previous orders"),
    const_cast<char*>("*porderWindow.title: Previous Order"),
    const_cast<char*>("*previousOrderWindow.minWidth: 606"),
    const_cast<char*>("*previousOrderWindow.minHeight: 360"),
    const_cast<char*>("*pow_form.?.leftOffset: 5"),
    const_cast<char*>("*pow_form.?.rightOffset: 5"),
    const_cast<char*>("*pow_form.separator.leftOffset: 0"),
    const_cast<char*>("*pow_form.separator.rightOffset: 0"),
    const_cast<char*>("*pow_form.list.rightOffset: 0"),
    const_cast<char*>("*pow_form*listLabel.labelString: Select item(s) to install on your hard disk:"),
    const_cast<char*>("*pow_form*installedListLabel.labelString: Items installed:"),
    const_cast<char*>("*pow_form*install.labelString: Install"),
    const_cast<char*>("*pow_form*install_all.labelString: Install all"),
    const_cast<char*>("*pow_form*open_set.labelString: Open Set"),
    const_cast<char*>("*pow_form*print.labelString: Print Order..."),
    const_cast<char*>("*pow_form*close.labelString: Close"),
    const_cast<char*>("*pow_form*fontsDestLabel.labelString: Fonts directory: "),
    const_cast<char*>("*pow_form*softwareDestLabel.labelString: Software directory: "),

    const_cast<char*>("! Order printing"),
    const_cast<char*>("*printorder_popup.title: Print Order"),
    const_cast<char*>("*printorder_popup*printOrder.labelString: Print Order"),
    const_cast<char*>("*printorder*printerlabel.labelString: Printer:"),
    const_cast<char*>("*printorder*option_menu.labelString: Printer:"),
    const_cast<char*>("*printorder*okLabelString: Print"),
    const_cast<char*>("*printorder*cancelLabelString: Cancel"),

    const_cast<char*>("! Font previewer"),
    const_cast<char*>("*fontpreviewdialog_popup.title: Font Previewer"),
    const_cast<char*>("*fontpreviewdialog_popup.minWidth: 460"),
    const_cast<char*>("*fontpreviewdialog_popup.minHeight: 330"),
    const_cast<char*>("*fontpreviewdialog*fontList: " TYPEWRITER_12),
    const_cast<char*>("*fontpreviewdialog*size_label.labelString: Size:"),
    const_cast<char*>("*fontpreviewdialog*scrollbar.minimum: 1"),
    const_cast<char*>("*fontpreviewdialog*scrollbar.maximum: 56"),
    const_cast<char*>("*fontpreviewdialog*printSample.labelString: Print Font Sample"),
    const_cast<char*>("*fontpreviewdialog*printerlabel.labelString: Printer:"),
    const_cast<char*>("*fontpreviewdialog*printerbutton.labelString: ..."),
    const_cast<char*>("*fontpreviewdialog*selectionDialog_popup.title: Choose Printer"),
    const_cast<char*>("*fontpreviewdialog*selectionDialog.listLabelString: Printer"),
    const_cast<char*>("*fontpreviewdialog*selectionDialog.cancelLabelString: OK"),
    const_cast<char*>("*fontPreview.cantPreviewOblique: Can't Preview Oblique Fonts"),

    const_cast<char*>("! Install questions"),
    const_cast<char*>("*overwritedialog_popup.title: Overwrite?"),
    const_cast<char*>("*overwritedialog.okLabelString: Yes. This One Only"),
    const_cast<char*>("*overwritedialog*overwriteAll.labelString: Yes. All"),
    const_cast<char*>("*overwritedialog.cancelLabelString: No"),
    const_cast<char*>("*questiondialog_popup.title: Create?"),
    const_cast<char*>("*questiondialog.okLabelString: Yes"),
    const_cast<char*>("*questiondialog.cancelLabelString: No"),
    nullptr,
};
