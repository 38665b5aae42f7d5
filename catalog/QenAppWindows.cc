// The windows and dialogs that the catalog program's windows open: made by
// the application object on first use, so that a window reaches another
// through it rather than through the main window.
#include "QenApp.h"

#include "FontPreview.h"
#include "OpenOrders.h"
#include "OrderWindow.h"
#include "OwnerInfo.h"
#include "PaymentInfo.h"
#include "PhonesWindow.h"
#include "PreviousOrderWindow.h"
#include "QenWindow.h"
#include "SoftwareSetup.h"

// Only looks up the global and creates nothing. The getters below that call widget() on the result
// need the main window and its widget to exist before their first call.
QenWindow* QenApp::mainWindow() const
{
    return qenwindow;
}

SoftwareSetup* QenApp::softwareSetup()
{
    // The null pointer doubles as the "not made yet" flag. Centring happens inside the test, so a
    // dialog that is asked for again is not moved back to the centre.
    if (!_softwareSetup) {
        _softwareSetup = new SoftwareSetup("softwareSetup", mainWindow()->widget());
        _softwareSetup->center();
    }
    return _softwareSetup;
}

OwnerInfo* QenApp::ownerInfo()
{
    if (!_ownerInfo) {
        _ownerInfo = new OwnerInfo("ownerInfo", mainWindow()->widget());
        _ownerInfo->center();
    }
    return _ownerInfo;
}

PaymentInfo* QenApp::paymentInfo()
{
    if (!_paymentInfo) {
        _paymentInfo = new PaymentInfo("paymentInfo", mainWindow()->widget());
        _paymentInfo->center();
    }
    return _paymentInfo;
}

PhonesWindow* QenApp::phonesWindow()
{
    if (!_phonesWindow) {
        _phonesWindow = new PhonesWindow("phonesWindow");
        // The constructor takes only a name here; the parent shell comes in with initialize, which
        // therefore runs before the window is centred.
        _phonesWindow->initialize(mainWindow()->widget());
        _phonesWindow->center();
    }
    return _phonesWindow;
}

OrderWindow* QenApp::orderWindow()
{
    if (!_orderWindow) {
        _orderWindow = new OrderWindow("orderWindow");
        _orderWindow->initialize(mainWindow()->widget());
        _orderWindow->center();
    }
    return _orderWindow;
}

OpenOrders* QenApp::openOrders()
{
    if (!_openOrders)
        _openOrders = new OpenOrders("openOrders");
    // Tested apart from the pointer, because the object can outlive its widget. A first call makes
    // the object and then its widget; a later call that finds the widget gone only runs initialize
    // again on the same object.
    if (!_openOrders->widget())
        _openOrders->initialize();
    return _openOrders;
}

PreviousOrderWindow* QenApp::previousOrderWindow()
{
    if (!_previousOrderWindow) {
        _previousOrderWindow = new PreviousOrderWindow("previousOrderWindow");
        _previousOrderWindow->initialize(mainWindow()->widget());
        _previousOrderWindow->center();
    }
    return _previousOrderWindow;
}

void QenApp::previewFont(Widget reference, SetItem* item)
{
    // Only the first caller's reference widget is used. Later product lists share the previewer
    // made on that first parent, and their own reference is ignored.
    if (!_fontPreview) {
        _fontPreview = new FontPreview("fontPreview", this);
        _fontPreview->initialize(reference);
    }
    // Runs on every call, so an existing previewer switches to the newly chosen item.
    _fontPreview->CreateMessageAndSetFont(item);
}

// Before the main window, whose shell their widgets stand on.
void QenApp::deleteWindows()
{
    // Windows that were never opened are still null here, and deleting a null pointer does
    // nothing.
    delete _softwareSetup;
    delete _ownerInfo;
    delete _paymentInfo;
    delete _phonesWindow;
    delete _orderWindow;
    delete _openOrders;
    delete _previousOrderWindow;
    delete _fontPreview;
    // Cleared so that a second call deletes nothing twice, and a getter called afterwards makes a
    // new window instead of returning a deleted one.
    _softwareSetup = nullptr;
    _ownerInfo = nullptr;
    _paymentInfo = nullptr;
    _phonesWindow = nullptr;
    _orderWindow = nullptr;
    _openOrders = nullptr;
    _previousOrderWindow = nullptr;
    _fontPreview = nullptr;
}
