// The viewer's window.

#include "ViewerWindow.h"

#include <Xm/CascadeB.h>
#include <Xm/DrawingA.h>
#include <Xm/FileSB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MainW.h>
#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>

namespace folioma {

namespace {

// A title's "&" marks its mnemonic; the label shows the title without it.
std::string Label(const std::string &title, KeySym *mnemonic) {
  std::string label;
  *mnemonic = NoSymbol;
  // "&File" gives the label "File" and the mnemonic F. Only the mark is dropped, as the loop goes
  // on to add the letter after it. A "&" at the very end has nothing to mark and stays as text,
  // and with several marks the last one sets the mnemonic.
  for (size_t i = 0; i < title.size(); i++) {
    if (title[i] == '&' && i + 1 < title.size()) {
      *mnemonic = (KeySym)(unsigned char)title[i + 1];
      continue;
    }
    label += title[i];
  }
  return label;
}

// Motif keeps its own copy of the compound string, so the one made here is freed as soon as it is
// set.
void SetLabel(Widget w, const std::string &text) {
  XmString s = XmStringCreateLocalized((char *)text.c_str());
  XtVaSetValues(w, XmNlabelString, s, NULL);
  XmStringFree(s);
}

// Only Shift, Control and Mod1 are carried over. X also puts the held mouse buttons and Caps Lock
// into state, and those bits are dropped.
int32_t Modifiers(unsigned int state) {
  int32_t mods = 0;
  if (state & ShiftMask) mods |= kFVShiftKey;
  if (state & ControlMask) mods |= kFVControlKey;
  if (state & Mod1Mask) mods |= kFVOptionKey;
  return mods;
}

// A long message broken into lines at its spaces, so that the alert stays
// narrower than the screen; lines it already has are kept.
std::string Wrapped(const std::string &text, size_t columns) {
  std::string out;
  // Both positions index out, not text. They stay valid because a break replaces a space with a
  // newline, one character for one.
  size_t lineStart = 0, lastSpace = std::string::npos;
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    out += c;
    if (c == '\n') {
      lineStart = out.size();
      lastSpace = std::string::npos;
    } else if (c == ' ') {
      lastSpace = out.size() - 1;
    }
    // With 5 columns, "ab cd ef" grows to "ab cd " (6 characters), so the space at index 5 becomes
    // the newline and the next line starts at 6. A word longer than the limit has no space to
    // break at and runs on until one comes.
    if (out.size() - lineStart > columns && lastSpace != std::string::npos) {
      out[lastSpace] = '\n';
      lineStart = lastSpace + 1;
      // The break was made at the latest space, so the new line holds none yet.
      lastSpace = std::string::npos;
    }
  }
  return out;
}

void AlertButton(Widget, XtPointer data, XtPointer call) {
  auto *cb = (XmAnyCallbackStruct *)call;
  auto *reply = (ModalReply *)data;
  // Replies count from 1 in the order of the dialog's buttons: OK, Cancel, then Help as the third.
  // Storing a value that is not negative is what ends the loop in RunModal.
  reply->value = cb->reason == XmCR_OK ? 1 : cb->reason == XmCR_CANCEL ? 2 : 3;
}

void ModalClosed(Widget, XtPointer data, XtPointer) { ((ModalReply *)data)->value = 0; }

// A window-manager close of the dialog leaves 0 as its reply.
void CloseLeavesNoAnswer(Widget dialog, ModalReply *reply) {
  // Motif's dialog creation calls return the box inside a shell of its own, and window-manager
  // protocols belong to that shell.
  Widget shell = XtParent(dialog);
  Atom deleteWindow = XmInternAtom(XtDisplay(shell), (char *)"WM_DELETE_WINDOW", False);
  // Without this the shell would act on the close by itself. Here the close only stores the reply,
  // and RunModal then takes the dialog down.
  XtVaSetValues(shell, XmNdeleteResponse, XmDO_NOTHING, NULL);
  XmAddWMProtocolCallback(shell, deleteWindow, ModalClosed, (XtPointer)reply);
}

// Runs the toolkit until the dialog has its reply.
int RunModal(Widget dialog, ModalReply *reply) {
  // The reply must be reset before the dialog appears, or the answer to the previous one would end
  // the loop at once.
  reply->value = -1;
  XtManageChild(dialog);
  XtAppContext app = XtWidgetToApplicationContext(dialog);
  // This nested event loop serves the whole application, so exposures are still drawn and other
  // callbacks can run before the caller gets its answer.
  while (reply->value < 0) {
    XEvent event;
    XtAppNextEvent(app, &event);
    XtDispatchEvent(&event);
  }
  // The dialog is only hidden, since its owner keeps it for the next use.
  XtUnmanageChild(dialog);
  return reply->value;
}

}  // namespace

// No widget exists until create() runs. Methods the host may call earlier, such as note and
// toolBarChanged, test for that.
ViewerWindow::ViewerWindow(ViewerHost &host, Widget topShell) : host_(host), top_(topShell) {}

ViewerWindow::~ViewerWindow() {
  // Another window may have taken over as the host's ui, and then it is left in place.
  if (host_.ui == this) host_.ui = nullptr;
  // The tiles were made for the page view's window, so they go before the widgets do.
  tiles_.reset();
  // The dialogs are children of top_, not of the main window, and need destroying separately.
  // Destroying the parent shell takes the dialog with it. top_ itself is left to whoever passed it
  // in.
  for (Widget dialog : {alert_, fileDialog_})
    if (dialog != nullptr) XtDestroyWidget(XtParent(dialog));
  if (mainWindow_ != nullptr) XtDestroyWidget(mainWindow_);
}

void ViewerWindow::create() {
  host_.ui = this;
  mainWindow_ = XmCreateMainWindow(top_, (char *)"mainWindow", nullptr, 0);
  createMenus();
  createToolBar();
  createPageView();
  status_ = XmCreateLabel(mainWindow_, (char *)"status", nullptr, 0);
  XtVaSetValues(status_, XmNalignment, XmALIGNMENT_BEGINNING, NULL);
  // A Motif label shows its widget's name until it is given a string, so a blank one is set.
  SetLabel(status_, " ");
  XtManageChild(status_);
  XtVaSetValues(mainWindow_, XmNmenuBar, menuBar_, XmNcommandWindow, toolBar_, XmNworkWindow,
                scroll_, XmNmessageWindow, status_, NULL);
  XtManageChild(mainWindow_);
  // Realizing creates the X windows. PageTiles below needs the page view's window, which does not
  // exist before this.
  XtRealizeWidget(top_);
  Screen *screen = XtScreen(pageView_);
  tiles_ = std::make_unique<PageTiles>(XtDisplay(pageView_), XtWindow(pageView_),
                                       DefaultVisualOfScreen(screen), DefaultDepthOfScreen(screen),
                                       DefaultGCOfScreen(screen));
  updateMenus();
}

// ---- Menus ------------------------------------------------------------------

void ViewerWindow::createMenus() {
  menuBar_ = XmCreateMenuBar(mainWindow_, (char *)"menuBar", nullptr, 0);
  for (FVMenu menu : host_.menubar()) {
    MenuRec *rec = host_.menu(menu);
    Widget pulldown = XmCreatePulldownMenu(menuBar_, (char *)rec->name.c_str(), nullptr, 0);
    // Recorded so that menuItemAdded can find where to put an item that a plug-in adds after the
    // window is built.
    pulldowns_[menu] = pulldown;
    KeySym mnemonic;
    std::string label = Label(rec->title, &mnemonic);
    std::string cascadeName = rec->name + "Cascade";
    Widget cascade =
        XmCreateCascadeButton(menuBar_, (char *)cascadeName.c_str(), nullptr, 0);
    SetLabel(cascade, label);
    XtVaSetValues(cascade, XmNsubMenuId, pulldown, XmNmnemonic, mnemonic, NULL);
    XtAddCallback(cascade, XmNcascadingCallback, cascadingCallback, this);
    XtManageChild(cascade);
    // Motif sets the help widget apart at the far end of the menu bar.
    if (rec->name == "Help") XtVaSetValues(menuBar_, XmNmenuHelpWidget, cascade, NULL);
    createMenu(menu, pulldown);
  }
  XtManageChild(menuBar_);
}

// Works with createMenuItem by recursion: an item with a submenu calls back here to fill it, so
// nested menus are built to their full depth.
void ViewerWindow::createMenu(FVMenu menu, Widget pulldown) {
  MenuRec *rec = host_.menu(menu);
  for (size_t i = 0; i < rec->items.size(); i++)
    createMenuItem(rec->items[i], pulldown, (int)i);
}

Widget ViewerWindow::createMenuItem(FVMenuItem item, Widget pulldown, int position) {
  MenuItemRec *rec = host_.menuItem(item);
  Arg args[1];
  // The position is given at creation, so an item added later lands between its neighbours instead
  // of at the end.
  XtSetArg(args[0], XmNpositionIndex, position);
  Widget w;
  if (rec->separator) {
    w = XmCreateSeparator(pulldown, (char *)rec->name.c_str(), args, 1);
  } else if (rec->submenu != 0) {
    MenuRec *sub = host_.menu(rec->submenu);
    Widget subPulldown = XmCreatePulldownMenu(pulldown, (char *)sub->name.c_str(), nullptr, 0);
    pulldowns_[rec->submenu] = subPulldown;
    w = XmCreateCascadeButton(pulldown, (char *)rec->name.c_str(), args, 1);
    XtVaSetValues(w, XmNsubMenuId, subPulldown, NULL);
    XtAddCallback(w, XmNcascadingCallback, cascadingCallback, this);
    createMenu(rec->submenu, subPulldown);
  } else {
    w = XmCreatePushButton(pulldown, (char *)rec->name.c_str(), args, 1);
    // The item's handle travels in the callback's data pointer itself, so nothing is allocated or
    // has to be freed.
    XtAddCallback(w, XmNactivateCallback, menuItemCallback, (XtPointer)(uintptr_t)item);
  }
  if (!rec->separator) {
    KeySym mnemonic;
    SetLabel(w, Label(rec->title, &mnemonic));
    XtVaSetValues(w, XmNmnemonic, mnemonic, NULL);
  }
  itemWidgets_[item] = w;
  XtManageChild(w);
  return w;
}

void ViewerWindow::menuItemAdded(FVMenuItem item) {
  MenuItemRec *rec = host_.menuItem(item);
  auto pulldown = pulldowns_.find(rec->parent);
  // Before create() there are no pulldowns, and createMenus will build the item with the rest. The
  // same holds for an item whose menu is not shown yet. An item that already has a widget, perhaps
  // built along with its submenu, is not made twice.
  if (pulldown == pulldowns_.end() || itemWidgets_.count(item) != 0) return;
  createMenuItem(item, pulldown->second, host_.menuItemIndex(item));
}

Widget ViewerWindow::itemWidget(const std::string &name) const {
  FVMenuItem item = host_.menuItemByName(name);
  auto found = itemWidgets_.find(item);
  return found != itemWidgets_.end() ? found->second : nullptr;
}

void ViewerWindow::updateMenus() {
  for (auto &entry : itemWidgets_) {
    MenuItemRec *rec = host_.menuItem(entry.first);
    // Items that open a submenu stay sensitive whatever their contents, and separators have
    // nothing to enable.
    if (rec->separator || rec->submenu != 0) continue;
    XtSetSensitive(entry.second, host_.menuItemEnabled(entry.first));
  }
  updateToolButtons();
}

void ViewerWindow::menuItemCallback(Widget w, XtPointer data, XtPointer) {
  ViewerHost &host = ViewerHost::current();
  host.runMenuItem((FVMenuItem)(uintptr_t)data);
  // Running the item may have destroyed the window, whose destructor clears ui. It is therefore
  // read again from the host after the command.
  if (host.ui != nullptr) static_cast<ViewerWindow *>(host.ui)->updateMenus();
  (void)w;
}

// Enable procedures run as a menu is about to open.
void ViewerWindow::cascadingCallback(Widget, XtPointer data, XtPointer) {
  static_cast<ViewerWindow *>(data)->updateMenus();
}

// ---- Toolbar ----------------------------------------------------------------

void ViewerWindow::createToolBar() {
  // The row-column is made once because the main window refers to it as its command window. Later
  // calls replace only the buttons inside it.
  if (toolBar_ == nullptr) {
    toolBar_ = XmCreateRowColumn(mainWindow_, (char *)"toolBar", nullptr, 0);
    XtVaSetValues(toolBar_, XmNorientation, XmHORIZONTAL, XmNpacking, XmPACK_TIGHT, NULL);
    XtManageChild(toolBar_);
  }
  // A button may be destroyed from within its own callback here. Xt puts off the final destruction
  // until the event has been dispatched.
  for (auto &entry : buttonWidgets_) XtDestroyWidget(entry.second);
  buttonWidgets_.clear();
  for (FVToolButton button : host_.toolBar()) {
    ToolButtonRec *rec = host_.toolButton(button);
    Widget w;
    if (rec->separator) {
      w = XmCreateSeparator(toolBar_, (char *)rec->name.c_str(), nullptr, 0);
      XtVaSetValues(w, XmNorientation, XmVERTICAL, XmNwidth, 8, NULL);
    } else {
      w = XmCreatePushButton(toolBar_, (char *)rec->name.c_str(), nullptr, 0);
      // A button shows its picture if the host has one for its icon, else its label, else its
      // name.
      unsigned long pixmap = host_.pixmap(rec->icon);
      if (pixmap != 0)
        XtVaSetValues(w, XmNlabelType, XmPIXMAP, XmNlabelPixmap, (Pixmap)pixmap, NULL);
      else
        SetLabel(w, rec->label.empty() ? rec->name : rec->label);
      XtAddCallback(w, XmNactivateCallback, toolButtonCallback, (XtPointer)(uintptr_t)button);
    }
    buttonWidgets_[button] = w;
    XtManageChild(w);
  }
}

void ViewerWindow::toolBarChanged() {
  // Before create() there is no bar to rebuild, and create() will pick up the buttons as they are
  // then.
  if (toolBar_ != nullptr) {
    createToolBar();
    updateToolButtons();
  }
}

void ViewerWindow::updateToolButtons() {
  for (auto &entry : buttonWidgets_)
    if (!host_.toolButton(entry.first)->separator)
      XtSetSensitive(entry.second, host_.toolButtonEnabled(entry.first));
}

Widget ViewerWindow::buttonWidget(const std::string &name) const {
  FVToolButton button = host_.toolButtonByName(name);
  auto found = buttonWidgets_.find(button);
  return found != buttonWidgets_.end() ? found->second : nullptr;
}

void ViewerWindow::toolButtonCallback(Widget, XtPointer data, XtPointer) {
  ViewerHost &host = ViewerHost::current();
  host.runToolButton((FVToolButton)(uintptr_t)data);
  // Menus are updated as well as buttons, since a tool or command can change what either may do.
  if (host.ui != nullptr) static_cast<ViewerWindow *>(host.ui)->updateMenus();
}

// ---- Page view --------------------------------------------------------------

void ViewerWindow::createPageView() {
  Arg args[3];
  // Motif accepts the scrolling policy only at creation, so it goes in the argument list.
  // Automatic scrolling lets the scrolled window make and run its own scroll bars over the page
  // view.
  XtSetArg(args[0], XmNscrollingPolicy, XmAUTOMATIC);
  XtSetArg(args[1], XmNwidth, 660);
  XtSetArg(args[2], XmNheight, 720);
  scroll_ = XmCreateScrolledWindow(mainWindow_, (char *)"pageScroll", args, 3);
  pageView_ = XmCreateDrawingArea(scroll_, (char *)"pageView", nullptr, 0);
  // The same size that render() falls back to when there is no page to show.
  XtVaSetValues(pageView_, XmNwidth, 612, XmNheight, 792, XmNbackground,
                WhitePixelOfScreen(XtScreen(top_)), NULL);
  XtAddCallback(pageView_, XmNexposeCallback, exposeCallback, this);
  // Pointer motion and leaving the window do not come through the drawing area's callbacks, so a
  // raw event handler is used.
  XtAddEventHandler(pageView_,
                    PointerMotionMask | ButtonPressMask | ButtonReleaseMask | LeaveWindowMask,
                    False, pointerHandler, this);
  XtManageChild(pageView_);
  XtManageChild(scroll_);
}

void *ViewerWindow::pageViewWidget(FVPageView pageView) {
  Document *d = host_.docs.byPageView(pageView);
  return d != nullptr && d->view == doc_ ? pageView_ : nullptr;
}

void ViewerWindow::show(FVDoc doc) {
  // Set before the host is told, so that a pageChanged for this document arriving meanwhile is not
  // ignored as another's.
  doc_ = doc;
  if (host_.docs.front != doc) host_.setFront(doc);
  showTitle();
  render();
  updateMenus();
}

void ViewerWindow::pageChanged(FVDoc doc) {
  if (doc != doc_) return;
  // The document has been closed. With doc_ at 0 the render below shows an empty page.
  if (host_.docs.byView(doc) == nullptr) doc_ = 0;
  render();
}

// The shown page: the page view takes the page's size and its tiles are
// drawn as they are exposed. A page with no area to show is said.
void ViewerWindow::render() {
  Document *d = host_.docs.byView(doc_);
  std::string error;
  PdfPages *pdf = d != nullptr ? host_.docs.pdf(doc_, &error) : nullptr;
  // The page's objects are read and checked when it is first shown.
  if (pdf != nullptr) try {
      // The value is not used: indexing is done for the read it causes, which throws if the page
      // is bad. The page is then left blank with a note instead of the exception leaving through
      // the toolkit.
      d->pages[(size_t)d->currentPage];
    } catch (const std::exception &e) {
      error = e.what();
      pdf = nullptr;
    }
  if (d != nullptr && pdf == nullptr) note("Cannot draw this page: " + error);
  PageFrame frame = d != nullptr ? host_.shownFrame(d->pageView) : PageFrame();
  double width = frame.deviceWidth(), height = frame.deviceHeight();
  // Written as a negated test so that a width or height that is not a number is refused too.
  if (pdf != nullptr && !(width > 0 && height > 0)) {
    note("This page has no area to show.");
    pdf = nullptr;
  } else if (pdf != nullptr && frame.scale < d->zoom) {
    char percent[32];
    // A scale of 0.5 reads "50%". Below a tenth two significant digits are kept, so 0.0123 reads
    // "1.2%" and a very small scale is never rounded to 0.
    snprintf(percent, sizeof percent, frame.scale >= 0.1 ? "%.0f" : "%.2g", frame.scale * 100);
    note(std::string("This page is shown at ") + percent + "%: larger would not fit a window.");
  }
  // Whole pixels, partly covered ones too; not one more for a rounding error.
  pageWidth_ = pdf != nullptr ? std::max(1, (int)std::ceil(width - 1e-6)) : 612;
  // A height of 792.4 takes 793 pixels, while 792.0000001 stays at 792. The lower bound of 1 is
  // there because an X window cannot have a side of zero.
  pageHeight_ = pdf != nullptr ? std::max(1, (int)std::ceil(height - 1e-6)) : 792;
  // The tiles learn of the new page before the widget is resized, so exposures caused by the
  // resize draw this page and not the last one.
  if (tiles_) tiles_->show(pdf, d != nullptr ? d->currentPage : -1, frame, pageWidth_, pageHeight_);
  // Dimension is an unsigned 16-bit type. The host's kMaxPageSide of 30000 keeps the page's sides
  // within it.
  XtVaSetValues(pageView_, XmNwidth, (Dimension)pageWidth_, XmNheight, (Dimension)pageHeight_,
                NULL);
  // A page of the same size as the last causes no resize, so its exposure has to be asked for.
  redraw();
}

// Everything shown is drawn again: the server exposes what is in view.
void ViewerWindow::redraw() {
  // An unrealized widget has no window to clear, and it will be exposed when it first appears. The
  // zero width and height reach to the window's edges, and True asks for the expose events.
  if (pageView_ != nullptr && XtIsRealized(pageView_))
    XClearArea(XtDisplay(pageView_), XtWindow(pageView_), 0, 0, 0, 0, True);
}

// The exposed part: the page's tiles, then the selected words over them.
void ViewerWindow::draw(int x, int y, int w, int h) {
  if (!tiles_) return;
  std::string error;
  if (!tiles_->draw(x, y, w, h, &error)) note("Cannot draw this page: " + error);
  Document *d = host_.docs.byView(doc_);
  PdfPages *pdf = d != nullptr ? host_.docs.pdf(doc_, &error) : nullptr;
  // A selection belongs to one page, so nothing is outlined while another page is shown.
  if (pdf == nullptr || d->selectionPage != d->currentPage) return;
  Display *dpy = XtDisplay(pageView_);
  GC gc = DefaultGCOfScreen(XtScreen(pageView_));
  const std::vector<PageWord> &words = pdf->words(d->currentPage);
  for (int i : d->selectedWords) {
    if (i < 0 || i >= (int)words.size()) continue;
    int32_t x0, y0, x1, y1;
    host_.pageToDevice(d->pageView, words[i].left, words[i].top, &x0, &y0);
    host_.pageToDevice(d->pageView, words[i].right, words[i].bottom, &x1, &y1);
    // Page space and device space run in different directions, so the converted corners can come
    // out in either order. The least coordinates and absolute differences give X the upper-left
    // corner and sizes that are not negative.
    XDrawRectangle(dpy, XtWindow(pageView_), gc, std::min(x0, x1), std::min(y0, y1),
                   std::abs(x1 - x0), std::abs(y1 - y0));
  }
}

void ViewerWindow::exposeCallback(Widget, XtPointer data, XtPointer call) {
  auto *cbs = (XmDrawingAreaCallbackStruct *)call;
  if (cbs->event == nullptr || cbs->event->type != Expose) return;
  const XExposeEvent &e = cbs->event->xexpose;
  static_cast<ViewerWindow *>(data)->draw(e.x, e.y, e.width, e.height);
}

void ViewerWindow::pointerHandler(Widget, XtPointer data, XEvent *event, Boolean *) {
  static_cast<ViewerWindow *>(data)->pointer(event);
}

void ViewerWindow::pointer(XEvent *event) {
  Document *d = host_.docs.byView(doc_);
  if (d == nullptr) return;
  switch (event->type) {
    case MotionNotify:
      host_.pointerMoved(d->pageView, event->xmotion.x, event->xmotion.y,
                         Modifiers(event->xmotion.state));
      break;
    case ButtonPress:
      // Only where the first button went down is kept. What the gesture means is decided on
      // release.
      if (event->xbutton.button == Button1) {
        pressX_ = event->xbutton.x;
        pressY_ = event->xbutton.y;
      }
      break;
    case ButtonRelease:
      if (event->xbutton.button != Button1) break;
      // With the selection tool a press and release mark a rectangle of words. With another tool,
      // or with no press recorded, the release goes to the host as a click.
      if (host_.activeTool == kToolSelect && pressX_ >= 0)
        selectWords(pressX_, pressY_, event->xbutton.x, event->xbutton.y);
      else
        host_.pointerClicked(d->pageView, event->xbutton.x, event->xbutton.y,
                             Modifiers(event->xbutton.state));
      // Marks the press as used, so a later release without its own press is not taken for a drag.
      pressX_ = pressY_ = -1;
      updateMenus();
      break;
    case LeaveNotify:
      // Handle 1 is the arrow, so a cursor set over a link does not linger after the pointer has
      // left.
      host_.setCursor(1);
      break;
  }
}

// The words whose boxes meet the rectangle dragged over the page.
void ViewerWindow::selectWords(int x0, int y0, int x1, int y1) {
  Document *d = host_.docs.byView(doc_);
  std::string error;
  PdfPages *pdf = host_.docs.pdf(doc_, &error);
  if (pdf == nullptr) return;
  double h0, v0, h1, v1;
  // Sorting the device corners first lets the drag go in any direction. The test below takes v0 as
  // the upper edge and v1 as the lower, with v growing upwards.
  host_.deviceToPage(d->pageView, std::min(x0, x1), std::min(y0, y1), &h0, &v0);
  host_.deviceToPage(d->pageView, std::max(x0, x1), std::max(y0, y1), &h1, &v1);
  d->selectedWords.clear();
  const std::vector<PageWord> &words = pdf->words(d->currentPage);
  // Touching is enough. For a drag from h 90 to 110 and v 695 to 710, a word spanning h 100 to 140
  // and v 690 to 700 is taken, though only part of it is inside. A press and release on one spot
  // selects the word there, or clears the selection.
  for (size_t i = 0; i < words.size(); i++)
    if (words[i].right >= h0 && words[i].left <= h1 && words[i].top >= v1 &&
        words[i].bottom <= v0)
      d->selectedWords.push_back((int)i);
  // Page -1 stands for no selection, and draw() then finds no match with the current page.
  d->selectionPage = d->selectedWords.empty() ? -1 : d->currentPage;
  redraw();
}

// ---- Alerts, notes, cursors -------------------------------------------------

// One alert dialog, made on first use and kept; each alert sets its kind,
// text and buttons.
int16_t ViewerWindow::alert(int16_t icon, const std::string &text, const std::string buttons[3]) {
  // Indexed by the alert's icon number. A number outside 0 to 3 gets the plain message kind.
  static const unsigned char kTypes[] = {XmDIALOG_MESSAGE, XmDIALOG_ERROR, XmDIALOG_WARNING,
                                         XmDIALOG_INFORMATION};
  static const unsigned char kChildren[3] = {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON,
                                             XmDIALOG_HELP_BUTTON};
  if (alert_ == nullptr) {
    alert_ = XmCreateMessageDialog(top_, (char *)"alert", nullptr, 0);
    XmString title = XmStringCreateLocalized((char *)"Folioma");
    XtVaSetValues(alert_, XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL, XmNdialogTitle, title,
                  NULL);
    XmStringFree(title);
    // Callbacks are added only when the dialog is made. Adding them for each alert would pile them
    // up on the kept dialog.
    XtAddCallback(alert_, XmNokCallback, AlertButton, &alertReply_);
    XtAddCallback(alert_, XmNcancelCallback, AlertButton, &alertReply_);
    XtAddCallback(alert_, XmNhelpCallback, AlertButton, &alertReply_);
    CloseLeavesNoAnswer(alert_, &alertReply_);
  }
  std::string shown = Wrapped(text, 72);
  XmString message = XmStringCreateLocalized((char *)shown.c_str());
  XtVaSetValues(alert_, XmNdialogType, kTypes[icon >= 0 && icon <= 3 ? icon : 0],
                XmNmessageString, message, NULL);
  XmStringFree(message);
  bool none = buttons[0].empty() && buttons[1].empty() && buttons[2].empty();
  for (int i = 0; i < 3; i++) {
    Widget button = XmMessageBoxGetChild(alert_, kChildren[i]);
    // Given "Yes", "No" and "", the first two buttons take those words, the third is hidden, and
    // choosing "No" returns 2. If all three are empty the first still appears as "OK", so the
    // alert can be answered.
    if (buttons[i].empty() && !(i == 0 && none)) {
      XtUnmanageChild(button);
      continue;
    }
    SetLabel(button, buttons[i].empty() ? "OK" : buttons[i]);
    // An earlier alert may have hidden this button, so it is managed again each time.
    XtManageChild(button);
  }
  XBell(XtDisplay(top_), 0);
  return (int16_t)RunModal(alert_, &alertReply_);
}

void ViewerWindow::note(const std::string &text) {
  if (status_ != nullptr) SetLabel(status_, text);
}

void ViewerWindow::cursorChanged(FVCursor cursor) {
  if (pageView_ == nullptr || !XtIsRealized(pageView_)) return;
  unsigned long xcursor = host_.xCursor(cursor);
  // The arrow has no X cursor behind it. Undefining the window's cursor then lets the parent
  // window's show through.
  if (xcursor != 0)
    XDefineCursor(XtDisplay(pageView_), XtWindow(pageView_), xcursor);
  else
    XUndefineCursor(XtDisplay(pageView_), XtWindow(pageView_));
}

// ---- The viewer's own commands ----------------------------------------------

// One file dialog, made on first use and kept.
std::string ViewerWindow::askFile(const char *title, const std::string &start) {
  if (fileDialog_ == nullptr) {
    fileDialog_ = XmCreateFileSelectionDialog(top_, (char *)"fileDialog", nullptr, 0);
    // Without the Help button the replies left are 1 for OK, 2 for Cancel and 0 for a closed
    // dialog.
    XtUnmanageChild(XmFileSelectionBoxGetChild(fileDialog_, XmDIALOG_HELP_BUTTON));
    // Wide enough for the paths of documents and their folders.
    XtVaSetValues(fileDialog_, XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL, XmNtextColumns,
                  60, NULL);
    XtAddCallback(fileDialog_, XmNokCallback, AlertButton, &fileReply_);
    XtAddCallback(fileDialog_, XmNcancelCallback, AlertButton, &fileReply_);
    CloseLeavesNoAnswer(fileDialog_, &fileReply_);
  }
  XmString s = XmStringCreateLocalized((char *)title);
  XtVaSetValues(fileDialog_, XmNdialogTitle, s, NULL);
  XmStringFree(s);
  // With no starting path, the text left from the dialog's last use stays.
  if (!start.empty()) {
    XmString text = XmStringCreateLocalized((char *)start.c_str());
    XtVaSetValues(fileDialog_, XmNtextString, text, NULL);
    XmStringFree(text);
  }
  std::string chosen;
  // Anything but OK leaves chosen empty, which callers take as cancelled.
  if (RunModal(fileDialog_, &fileReply_) == 1) {
    char *text = XmTextGetString(XmFileSelectionBoxGetChild(fileDialog_, XmDIALOG_TEXT));
    if (text != nullptr) chosen = text;
    // Motif allocates the string for the caller, and XtFree accepts null.
    XtFree(text);
  }
  return chosen;
}

void ViewerWindow::openFile(const std::string &path) {
  std::string error;
  FVDoc doc = host_.docs.open(path, &error);
  if (doc == 0) {
    const std::string buttons[3] = {"OK", "", ""};
    host_.alert(kFVIconError, "Cannot open " + path + ": " + error, buttons, true);
    return;
  }
  // The old document is closed only once the new one has opened, so a failed open leaves the
  // current one on show.
  if (doc_ != 0) host_.closeDocument(doc_);
  show(doc);
}

// The window's title names the document shown.
void ViewerWindow::showTitle() {
  Document *d = host_.docs.byView(doc_);
  std::string title = d != nullptr && !d->path.empty() ? "Folioma: " + d->path : "Folioma";
  XtVaSetValues(top_, XmNtitle, title.c_str(), XmNiconName, title.c_str(), NULL);
}

void ViewerWindow::saveTo(const std::string &path) {
  std::string error;
  if (host_.docs.save(doc_, path, &error)) {
    note("Saved " + path);
    // The document takes the new path only after the save succeeds, so a failed Save As leaves its
    // name and title as they were.
    host_.docs.byView(doc_)->path = path;
    showTitle();
  } else {
    const std::string buttons[3] = {"OK", "", ""};
    host_.alert(kFVIconError, "Cannot save " + path + ": " + error, buttons, true);
  }
}

void ViewerWindow::quit() {
  // A program that embeds the window can set onQuit to decide what quitting means. Without it the
  // process ends here.
  if (onQuit)
    onQuit();
  else
    exit(0);
}

void ViewerWindow::open() {
  Document *d = host_.docs.byView(doc_);
  std::string path = askFile("Open", d != nullptr ? d->path : "");
  if (!path.empty()) openFile(path);
}

void ViewerWindow::save() {
  Document *d = host_.docs.byView(doc_);
  if (d == nullptr) return;
  if (d->path.empty())
    saveAs();
  else
    saveTo(d->path);
}

void ViewerWindow::saveAs() {
  Document *d = host_.docs.byView(doc_);
  if (d == nullptr) return;
  std::string path = askFile("Save As", d->path);
  if (!path.empty()) saveTo(path);
}

void ViewerWindow::closeDocument() {
  if (doc_ == 0) return;
  host_.closeDocument(doc_);
  // With doc_ at 0, showTitle and render go back to the plain title and an empty page.
  doc_ = 0;
  showTitle();
  render();
}

void ViewerWindow::zoomBy(double factor) {
  Document *d = host_.docs.byView(doc_);
  // A factor of 0 is the mark for actual size, since no real zoom step uses it. The steps of 1.25
  // and 1 / 1.25 undo each other: 1.0 goes to 1.25 and back to 1.0.
  if (d != nullptr) host_.setZoom(doc_, factor == 0 ? 1.0 : d->zoom * factor);
}

void ViewerWindow::turnBy(int pages) {
  Document *d = host_.docs.byView(doc_);
  if (d == nullptr) return;
  int last = (int)d->pages.size() - 1;
  // kFirst and kLast are marks for a jump, and other values are steps from the current page. In a
  // document of 5 pages, a step of 1 from page index 4 gives 5, which is held to 4 below.
  int page = pages == kFirst ? 0 : pages == kLast ? last : d->currentPage + pages;
  host_.showPage(doc_, std::max(0, std::min(last, page)));
}

void ViewerWindow::useTool(FVTool tool) {
  host_.activeTool = tool;
  note(std::string("Tool: ") + host_.toolType(tool));
}

void ViewerWindow::selectAll(bool all) {
  Document *d = host_.docs.byView(doc_);
  if (d == nullptr) return;
  std::string error;
  PdfPages *pdf = host_.docs.pdf(doc_, &error);
  // Cleared in both cases: for all the list is then filled with every word's index, otherwise it
  // stays empty. The same happens if the pages cannot be had.
  d->selectedWords.clear();
  if (all && pdf != nullptr)
    for (size_t i = 0; i < pdf->words(d->currentPage).size(); i++)
      d->selectedWords.push_back((int)i);
  d->selectionPage = d->selectedWords.empty() ? -1 : d->currentPage;
  redraw();
}

void ViewerWindow::command(const std::string &name) {
  // Built once, on the first command, and shared by later calls. Each entry takes the window as
  // its argument, so member functions and lambdas can stand side by side.
  static const std::map<std::string, std::function<void(ViewerWindow *)>> commands = {
      {"Open", &ViewerWindow::open},
      {"Save", &ViewerWindow::save},
      {"SaveAs", &ViewerWindow::saveAs},
      {"Close", &ViewerWindow::closeDocument},
      {"Quit", &ViewerWindow::quit},
      {"SelectAll", [](ViewerWindow *w) { w->selectAll(true); }},
      {"ClearSelection", [](ViewerWindow *w) { w->selectAll(false); }},
      {"ZoomIn", [](ViewerWindow *w) { w->zoomBy(1.25); }},
      {"ZoomOut", [](ViewerWindow *w) { w->zoomBy(1 / 1.25); }},
      {"ActualSize", [](ViewerWindow *w) { w->zoomBy(0); }},
      {"FirstPage", [](ViewerWindow *w) { w->turnBy(kFirst); }},
      {"PrevPage", [](ViewerWindow *w) { w->turnBy(-1); }},
      {"NextPage", [](ViewerWindow *w) { w->turnBy(1); }},
      {"LastPage", [](ViewerWindow *w) { w->turnBy(kLast); }},
      {"HandTool", [](ViewerWindow *w) { w->useTool(kToolHand); }},
      {"SelectTool", [](ViewerWindow *w) { w->useTool(kToolSelect); }},
      {"LinkTool", [](ViewerWindow *w) { w->useTool(kToolLink); }},
      {"AboutFolioma",
       [](ViewerWindow *w) { w->note("Folioma, a small PDF viewer that loads plug-ins"); }},
  };
  auto found = commands.find(name);
  // A name that is not in the table is ignored.
  if (found != commands.end()) found->second(this);
}

}  // namespace folioma
