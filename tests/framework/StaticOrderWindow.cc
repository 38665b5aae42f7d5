// Listed before StaticOrderApp.cc, so that the linker meets this window
// before the application object it needs.
#include "InfoDialogManager.h"
#include "InitOrder.h"
#include "MainWindow.h"
#include "StaticOrder.h"
#include "UndoCmd.h"

namespace {
class OrderWindow : public MainWindow {
  public:
    OrderWindow() : MainWindow("orderWindow") {}

  protected:
    Widget createWorkArea(Widget) override { return nullptr; }
};
}

MainWindow* staticWindow;
bool singletonsBeforeWindow;

static StaticInit makeWindow QEN_INIT_ORDER(QEN_INIT_MAIN_WINDOW)([] {
    singletonsBeforeWindow = theInfoDialogManager != nullptr || theUndoCmd != nullptr;
    staticWindow = new OrderWindow;
});
