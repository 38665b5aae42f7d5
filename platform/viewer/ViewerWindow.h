// The viewer's Motif window: a menu bar and toolbar built from the host's
// menus and buttons (with what plug-ins added), the page view of the front
// document drawn by poppler, and a status line for notes. Pointer motion
// and clicks over the page go to the host, which hands them to the
// annotation handlers.
#ifndef FOLIOMA_VIEWERWINDOW_H
#define FOLIOMA_VIEWERWINDOW_H

#include <Xm/Xm.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "PageTiles.h"
#include "ViewerHost.h"

namespace folioma {

// The answer of a modal dialog of the window: the button, 0 when closed.
struct ModalReply {
  int value = -1;
};

class ViewerWindow : public ViewerUI {
 public:
  ViewerWindow(ViewerHost &host, Widget topShell);
  ~ViewerWindow() override;

  // Builds the widgets under the top shell, realizes it and shows doc.
  void create();
  void show(FVDoc doc);
  FVDoc shown() const { return doc_; }

  Widget pageView() const { return pageView_; }
  Widget menuBar() const { return menuBar_; }
  Widget toolBar() const { return toolBar_; }
  // The widget of a menu item or toolbar button, by its name.
  Widget itemWidget(const std::string &name) const;
  Widget buttonWidget(const std::string &name) const;
  // Runs every enable procedure of the menus and buttons now.
  void updateMenus();

  // Called for Quit; exits the program when unset.
  std::function<void()> onQuit;

  // ViewerUI
  int16_t alert(int16_t icon, const std::string &text, const std::string buttons[3]) override;
  void note(const std::string &text) override;
  void cursorChanged(FVCursor cursor) override;
  void *pageViewWidget(FVPageView pageView) override;
  void menuItemAdded(FVMenuItem item) override;
  void toolBarChanged() override;
  void updateToolButtons() override;
  void pageChanged(FVDoc doc) override;
  void command(const std::string &name) override;

 private:
  void createMenus();
  void createMenu(FVMenu menu, Widget pulldown);
  Widget createMenuItem(FVMenuItem item, Widget pulldown, int position);
  void createToolBar();
  void createPageView();
  void showTitle();
  void render();
  void redraw();
  void draw(int x, int y, int w, int h);
  void selectWords(int x0, int y0, int x1, int y1);
  std::string askFile(const char *title, const std::string &start);
  void openFile(const std::string &path);
  void saveTo(const std::string &path);

  // The viewer's own commands.
  enum { kFirst = -100000, kLast = 100000 };
  void quit();
  void open();
  void save();
  void saveAs();
  void closeDocument();
  void zoomBy(double factor);  // 0: actual size
  void turnBy(int pages);      // or to kFirst, kLast
  void useTool(FVTool tool);
  void selectAll(bool all);

  static void menuItemCallback(Widget, XtPointer, XtPointer);
  static void cascadingCallback(Widget, XtPointer, XtPointer);
  static void toolButtonCallback(Widget, XtPointer, XtPointer);
  static void exposeCallback(Widget, XtPointer, XtPointer);
  static void pointerHandler(Widget, XtPointer, XEvent *, Boolean *);
  void pointer(XEvent *event);

  ViewerHost &host_;
  Widget top_;
  Widget mainWindow_ = nullptr;
  Widget menuBar_ = nullptr;
  Widget toolBar_ = nullptr;
  Widget scroll_ = nullptr;
  Widget pageView_ = nullptr;
  Widget status_ = nullptr;
  std::map<FVMenu, Widget> pulldowns_;
  std::map<FVMenuItem, Widget> itemWidgets_;
  std::map<FVToolButton, Widget> buttonWidgets_;
  FVDoc doc_ = 0;
  std::unique_ptr<PageTiles> tiles_;
  int pageWidth_ = 0, pageHeight_ = 0;
  int pressX_ = -1, pressY_ = -1;
  Widget fileDialog_ = nullptr;
  ModalReply fileReply_;
  Widget alert_ = nullptr;
  ModalReply alertReply_;
};

}  // namespace folioma

#endif
