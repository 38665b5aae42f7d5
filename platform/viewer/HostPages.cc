// Pages, the pointer and handlers: what the viewer does with a document
// on screen, and its own Link annotation and URI action handlers.

#include <math.h>

#include <algorithm>

#include "ViewerHost.h"

namespace folioma {

namespace {

// Connects the pointer to the page on screen: a move or click is matched against the page's
// annotations from the top down, and the handler registered for the annotation's subtype decides
// what happens. A followed link ends in showPage for a destination or in performAction, which goes
// to a page itself or calls the handler registered for the action's type. Changes of page, zoom
// and open documents update the state first, then tell the window and the plug-ins that registered
// for the notification. Positions are converted through shownFrame, so hit tests and drawing agree
// only while both use it.
ViewerHost &Host() { return ViewerHost::current(); }

ASAtom Atom(const char *name) { return Host().atoms.intern(name); }

// The viewer's cursors: over a link, for text, and while busy.
constexpr int32_t kArrowCursor = 0;
constexpr int32_t kHandCursor = 1100;
constexpr int32_t kTextCursor = 1101;

// Only the text selection tool has a cursor of its own; the others show the arrow.
FVCursor ToolCursor(FVTool tool) {
  ViewerHost &host = Host();
  return host.standardCursor(tool == kToolSelect ? kTextCursor : kArrowCursor);
}

// Compares in page space: the window position is converted to points and the fixed-point edges are
// divided by 65536, so a left edge of 4718592 is 72 points. Page coordinates grow upward, hence
// bottom is the lower limit. The edges count as inside.
bool RectHolds(FVPageView pageView, const FixedRect &rect, int32_t x, int32_t y) {
  double h, v;
  Host().deviceToPage(pageView, x, y, &h, &v);
  return h >= rect.left / 65536.0 && h <= rect.right / 65536.0 && v >= rect.bottom / 65536.0 &&
         v <= rect.top / 65536.0;
}

// A link's action: its "A" entry when that is a dictionary.
bool LinkAction(PDAnnot annot, VobObj *action) {
  DocModel &docs = Host().docs;
  VobObj a = docs.get(annot, "A");
  // A missing "A" entry fails this test like one of the wrong type, and action is then left unset.
  if (docs.type(a) != kVobDict) return false;
  *action = a;
  return true;
}

ASAtom LinkGetType(FVAnnotHandler) { return Atom("Link"); }

// Returning true tells pointerMoved that the cursor is settled; otherwise it would put the tool's
// cursor back.
ASBool LinkAdjustCursor(FVAnnotHandler, PDAnnot, FVPageView, int32_t, int32_t) {
  Host().setCursor(Host().standardCursor(kHandCursor));
  return true;
}

ASBool LinkPtInAnnotViewBBox(FVAnnotHandler, FVPageView pageView, PDAnnot annot, int32_t x,
                             int32_t y) {
  return RectHolds(pageView, Host().docs.annotRect(annot), x, y);
}

// With the Link tool a click opens the link's properties; otherwise the
// link's destination or action is followed.
void LinkDoProperties(FVAnnotHandler, PDAnnot annot, FVDoc doc) {
  ViewerHost &host = Host();
  VobObj action;
  // A link that has only a "Dest" entry ends here too, since there is no action dictionary to
  // edit.
  if (!LinkAction(annot, &action)) {
    host.note("This link has no action to edit.");
    return;
  }
  const ActionHandlerEntry *entry =
      host.actionHandler(host.atoms.intern(host.docs.text(host.docs.get(action, "S"))));
  // The viewer's own URI handler has no DoProperties, so web links get this note unless another
  // handler is registered for their type.
  if (entry == nullptr || entry->handler->DoProperties == nullptr) {
    host.note("No properties for this kind of link.");
    return;
  }
  entry->handler->DoProperties(entry->data, action, doc);
}

ASBool LinkDoClick(FVAnnotHandler handler, PDAnnot annot, FVPageView pageView, int32_t,
                   int32_t, int32_t, int32_t) {
  ViewerHost &host = Host();
  Document *d = host.docs.byPageView(pageView);
  // False means the click was not handled; from here on the link takes it, even when it turns out
  // to lead nowhere.
  if (d == nullptr) return false;
  if (host.activeTool == kToolLink) {
    LinkDoProperties(handler, annot, d->view);
    return true;
  }
  // "Dest" is tried before "A", and when it is present the action is not looked at, even if the
  // destination leads to no page.
  VobObj dest = host.docs.get(annot, "Dest");
  if (host.docs.type(dest) != kVobNull) {
    int page = host.docs.destPage(d->view, dest);
    if (page >= 0) host.showPage(d->view, page);
    return true;
  }
  VobObj action;
  if (LinkAction(annot, &action)) host.performAction(d->view, action);
  return true;
}

// Field order must follow FVAnnotHandlerRec, starting with the record's size. Plug-ins can receive
// this address from FVGetAnnotHandlerByName, so the record is static.
FVAnnotHandlerRec gLinkHandler = {sizeof(FVAnnotHandlerRec),
                                  nullptr,
                                  LinkGetType,
                                  LinkAdjustCursor,
                                  LinkPtInAnnotViewBBox,
                                  LinkDoClick,
                                  LinkDoProperties,
                                  {}};

// Without a plug-in the viewer can only say where a web link leads.
void URIPerform(void *, PDAction action, FVDoc) {
  ViewerHost &host = Host();
  host.note("No web browser to open " + host.docs.text(host.docs.get(action, "URI")));
}

FVActionHandlerRec gURIHandler = {sizeof(FVActionHandlerRec), URIPerform, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr};

}  // namespace

// The two records are private to this source, and these accessors give their addresses to code
// that needs the viewer's own handlers.
FVAnnotHandler ViewerLinkHandler() { return &gLinkHandler; }
FVActionHandler ViewerURIHandler() { return &gURIHandler; }

FVAnnotHandler ViewerHost::annotHandler(ASAtom subtype) const {
  auto found = annotHandlers_.find(subtype);
  return found != annotHandlers_.end() ? found->second : nullptr;
}

void ViewerHost::registerAnnotHandler(FVAnnotHandler handler) {
  if (handler == nullptr || handler->GetType == nullptr) return;
  // The handler itself names the subtype it serves. A later one for the same subtype replaces the
  // earlier, so a plug-in can take over links. Only the pointer is stored, so the record must stay
  // alive while registered.
  annotHandlers_[handler->GetType(handler)] = handler;
}

const ActionHandlerEntry *ViewerHost::actionHandler(ASAtom type) const {
  auto found = actionHandlers_.find(type);
  return found != actionHandlers_.end() ? &found->second : nullptr;
}

void ViewerHost::registerActionHandler(FVActionHandler handler, void *data,
                                       const std::string &type, const std::string &userName) {
  if (handler == nullptr) return;
  // One handler for each type: registering again replaces the handler, its data and its name. The
  // data is handed back at every call to the handler.
  actionHandlers_[atoms.intern(type)] = {handler, data, userName};
  log.push_back("action handler " + type + " \"" + userName + "\"");
}

void ViewerHost::registerNotification(int32_t number, ExtensionID ext, HFTEntry proc,
                                      void *data) {
  if (proc == nullptr) return;
  // Nothing looks for duplicates, so a procedure registered twice is called twice, in order of
  // registration.
  notifications_.push_back({number, ext, proc, data});
  log.push_back("notification " + std::to_string(number));
}

void ViewerHost::notifyPageViewDidChange(FVPageView pageView, int32_t flags) {
  // Loops over a copy, because a called procedure may register another notification and that would
  // move the vector being read. One added this way is first called at the next notification.
  std::vector<Notification> list = notifications_;
  for (const Notification &n : list)
    if (n.number == kFVNotifyPageViewDidChange)
      ((FVPageViewDidChangeProc)n.proc)(pageView, flags, n.data);
}

// The number also settles how the procedure is cast, so use this only for notifications whose
// procedures take a document.
void ViewerHost::notifyDoc(int32_t number, FVDoc doc) {
  std::vector<Notification> list = notifications_;
  for (const Notification &n : list)
    if (n.number == number) ((FVDocNotifyProc)n.proc)(doc, n.data);
}

// The page is drawn at the document's zoom, unless a side would then be
// larger than a window may be: it is drawn smaller, to fit.
PageFrame ViewerHost::shownFrame(FVPageView pageView) {
  Document *d = docs.byPageView(pageView);
  if (d == nullptr) return PageFrame();
  // The frame comes at one pixel per point, so its sides times the zoom are the size in pixels.
  PageFrame frame = docs.pageFrame(d->view, d->currentPage);
  double scale = d->zoom;
  if (frame.deviceWidth() * scale > kMaxPageSide) scale = kMaxPageSide / frame.deviceWidth();
  // Tested with the scale the width may already have reduced, so the smaller of the two limits
  // wins and the proportions stay. Were the limit 4000, a 612 by 1000 page at zoom 8 would first
  // drop to about 6.54 for its width, then to 4 for its height.
  if (frame.deviceHeight() * scale > kMaxPageSide) scale = kMaxPageSide / frame.deviceHeight();
  frame.scale = scale;
  return frame;
}

void ViewerHost::deviceToPage(FVPageView pageView, int32_t x, int32_t y, double *h,
                              double *v) {
  shownFrame(pageView).toPage(x, y, h, v);
}

// The results are held within 2e9 either way before rounding, which keeps them inside a 32-bit
// integer; converting a larger double would be undefined.
void ViewerHost::pageToDevice(FVPageView pageView, double h, double v, int32_t *x, int32_t *y) {
  double dx, dy;
  shownFrame(pageView).toDevice(h, v, &dx, &dy);
  *x = (int32_t)lround(std::max(-2e9, std::min(2e9, dx)));
  *y = (int32_t)lround(std::max(-2e9, std::min(2e9, dy)));
}

// Goes by rectangles alone, whatever the subtype and whether or not it has a handler, unlike
// HitTest below. The list is read backwards because later annotations lie on top of earlier ones.
bool ViewerHost::annotAtPoint(FVPageView pageView, int32_t x, int32_t y, PDAnnot *annot) {
  Document *d = docs.byPageView(pageView);
  if (d == nullptr) return false;
  std::vector<PDAnnot> list = docs.annots(d->view, d->currentPage);
  for (auto a = list.rbegin(); a != list.rend(); ++a)
    if (RectHolds(pageView, docs.annotRect(*a), x, y)) {
      *annot = *a;
      return true;
    }
  return false;
}

namespace {

// The topmost annotation whose handler says the point is inside it.
bool HitTest(ViewerHost &host, FVPageView pageView, int32_t x, int32_t y, PDAnnot *hit,
             FVAnnotHandler *handler) {
  Document *d = host.docs.byPageView(pageView);
  if (d == nullptr) return false;
  std::vector<PDAnnot> list = host.docs.annots(d->view, d->currentPage);
  for (auto a = list.rbegin(); a != list.rend(); ++a) {
    ASAtom subtype = host.atoms.intern(host.docs.text(host.docs.get(*a, "Subtype")));
    FVAnnotHandler h = host.annotHandler(subtype);
    // An annotation nobody can test is passed over, so it does not hide the ones beneath it.
    if (h == nullptr || h->PtInAnnotViewBBox == nullptr) continue;
    if (h->PtInAnnotViewBBox(h, pageView, *a, x, y)) {
      *hit = *a;
      *handler = h;
      return true;
    }
  }
  return false;
}

}  // namespace

void ViewerHost::pointerMoved(FVPageView pageView, int32_t x, int32_t y, int32_t mods) {
  // Stored before any handler runs, because a handler may ask for the pointer position or the
  // modifiers through the plug-in table.
  mousePageView = pageView;
  mouseX = x;
  mouseY = y;
  modifiers = mods;
  PDAnnot annot;
  FVAnnotHandler handler;
  // A handler can also decline by returning false, and the cursor then falls back to the tool's,
  // as it does over an empty part of the page.
  if (HitTest(*this, pageView, x, y, &annot, &handler) && handler->AdjustCursor != nullptr &&
      handler->AdjustCursor(handler, annot, pageView, x, y))
    return;
  setCursor(ToolCursor(activeTool));
}

void ViewerHost::pointerClicked(FVPageView pageView, int32_t x, int32_t y, int32_t mods) {
  mousePageView = pageView;
  mouseX = x;
  mouseY = y;
  modifiers = mods;
  PDAnnot annot;
  FVAnnotHandler handler;
  // What DoClick returns is not used; a click that hits no handled annotation changes only the
  // stored pointer state.
  if (HitTest(*this, pageView, x, y, &annot, &handler) && handler->DoClick != nullptr)
    handler->DoClick(handler, annot, pageView, x, y, mods, 1);
}

void ViewerHost::showPage(FVDoc doc, int page) {
  Document *d = docs.byView(doc);
  // A page outside the document is ignored before anything is recorded, so jumps and the log hold
  // only pages that exist.
  if (d == nullptr || page < 0 || page >= (int)d->pages.size()) return;
  docs.jumps.push_back({doc, page});
  // Pages are counted from 0 inside and from 1 in the log: index 0 is logged as "page 1".
  log.push_back("page " + std::to_string(page + 1));
  int32_t flags = kFVPageViewMoved;
  // Compared before currentPage is overwritten. Going to the page already shown still counts as a
  // move, but not as a change of page.
  if (page != d->currentPage) flags |= kFVPageViewPageChanged;
  d->currentPage = page;
  // Selected words are numbered by their order on one page, so they would mean other words on the
  // new page and have to go.
  if (d->selectionPage != page) {
    d->selectionPage = -1;
    d->selectedWords.clear();
  }
  if (ui != nullptr) ui->pageChanged(doc);
  notifyPageViewDidChange(d->pageView, flags);
}

void ViewerHost::setZoom(FVDoc doc, double zoom) {
  Document *d = docs.byView(doc);
  if (d == nullptr) return;
  // Keeps the zoom from 0.25 to 8: 0.1 becomes 0.25 and 20 becomes 8. shownFrame may still draw a
  // large page smaller without changing this value.
  d->zoom = zoom < 0.25 ? 0.25 : zoom > 8 ? 8 : zoom;
  if (ui != nullptr) ui->pageChanged(doc);
  notifyPageViewDidChange(d->pageView, kFVPageViewMoved);
}

void ViewerHost::setFront(FVDoc doc) {
  // Set before the notification, so a procedure that asks for the front document gets the new one.
  docs.front = doc;
  notifyDoc(kFVNotifyAppFrontDocDidChange, doc);
}

void ViewerHost::closeDocument(FVDoc doc) {
  if (docs.byView(doc) == nullptr) return;
  // The order matters: plug-ins hear of the closing while the document can still be used, and
  // again after docs.close, when the number should serve only to tell which document it was.
  notifyDoc(kFVNotifyDocWillClose, doc);
  docs.close(doc);
  notifyDoc(kFVNotifyDocDidClose, doc);
  if (ui != nullptr) ui->pageChanged(doc);
}

void ViewerHost::performAction(FVDoc doc, VobObj action) {
  std::string type = docs.text(docs.get(action, "S"));
  // "GoTo" is settled here, before the handlers are looked up, so a handler registered for that
  // type is not called from here.
  if (type == "GoTo") {
    int page = docs.destPage(doc, docs.get(action, "D"));
    if (page >= 0)
      showPage(doc, page);
    else
      note("This link leads to no page of the document.");
    return;
  }
  const ActionHandlerEntry *entry = actionHandler(atoms.intern(type));
  if (entry == nullptr || entry->handler->Perform == nullptr) {
    note("Links of the kind \"" + type + "\" are not followed.");
    return;
  }
  // Logged before the handler runs, so that whatever the handler logs comes after this line.
  log.push_back("perform " + type);
  entry->handler->Perform(entry->data, action, doc);
}

}  // namespace folioma
