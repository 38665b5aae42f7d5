// The hover label that shows a link's URL over the page view while the
// pointer rests on the link, by the link-display setting.

#include <X11/IntrinsicP.h>
#include <Xm/Label.h>
#include <stdio.h>
#include <stdlib.h>

#include "PIMain.h"
#include "mdUnix.h"
#include "miPI.h"

#define FVPageViewGetWidget HFT_PROC(gFolioViewHFT, kFVPageViewGetWidget, FVPageViewGetWidgetProc)
#define FVGetModifiers HFT_PROC(gFolioViewHFT, kFVGetModifiers, FVGetModifiersProc)
#define PDAnnotEqual HFT_PROC(gPDModelHFT, kPDAnnotEqual, PDAnnotEqualProc)
#define FVPageViewGetAnnotAtPoint \
  HFT_PROC(gFolioViewHFT, kFVPageViewGetAnnotAtPoint, FVPageViewGetAnnotAtPointProc)

namespace {

// One per page view, made on the first hover over a web link in it.
struct StatusNode {
  StatusNode *next;
  FVPageView pageView;
  Widget label;  // none when the page view has no widget, or it went
  PDAnnot annot;  // shown last
  uint16_t shown;
  Widget pageWidget;  // carries the leave handler
};

StatusNode *head;
StatusNode *cacheNode;

void WWWShowStatusLabel(Widget label, const char *text) {
  if (label == NULL) return;
  if (text != NULL) {
    XmString s = XmStringCreateLocalized((char *)text);
    XtVaSetValues(label, XmNlabelString, s, NULL);
    XmStringFree(s);
  }
  // Its parent may move it with the page as the page scrolls: it goes back
  // to the corner of what is in view.
  XtMoveWidget(label, 0, 0);
  if (XtIsRealized(label)) XMapRaised(XtDisplay(label), XtWindow(label));
}

void WWWHideStatusLabel(Widget label) {
  if (label != NULL && XtIsRealized(label)) XUnmapWindow(XtDisplay(label), XtWindow(label));
}

void WWWPageViewLeaveEventHandler(Widget, XtPointer data, XEvent *, Boolean *) {
  StatusNode *node = (StatusNode *)data;
  WWWHideStatusLabel(node->label);
  node->shown = false;
}

// The label names what is under the pointer or goes: a hit test says when
// the pointer leaves a web link, but not when it moves straight onto
// another kind of annotation, which the viewer asks first.
void WWWPageViewMotionEventHandler(Widget, XtPointer data, XEvent *event, Boolean *) {
  StatusNode *node = (StatusNode *)data;
  if (!node->shown || event->type != MotionNotify) return;
  PDAnnot under;
  if (FVPageViewGetAnnotAtPoint(node->pageView, event->xmotion.x, event->xmotion.y, &under) &&
      PDAnnotEqual(under, node->annot))
    return;
  WWWHideStatusLabel(node->label);
  node->shown = false;
}

void LabelDestroyed(Widget, XtPointer data, XtPointer) { ((StatusNode *)data)->label = NULL; }

// Over the page view's own parent, in the top-left corner of what is in
// view (a scrolled window's child that does not scroll); it is mapped and
// unmapped by hand, never laid out.
Widget WWWCreateStatusLabel(StatusNode *node) {
  Widget page = (Widget)FVPageViewGetWidget(node->pageView);
  if (page == NULL) return NULL;
  Widget label = XtVaCreateManagedWidget(
      "WWWStatusLabel", xmLabelWidgetClass, XtParent(page), XmNmappedWhenManaged, False,
      XmNalignment, XmALIGNMENT_BEGINNING, XmNchildType, XmNO_SCROLL, NULL);
  XtAddEventHandler(page, LeaveWindowMask, False, WWWPageViewLeaveEventHandler, node);
  XtAddEventHandler(page, PointerMotionMask, False, WWWPageViewMotionEventHandler, node);
  XtAddCallback(label, XmNdestroyCallback, LabelDestroyed, node);
  node->pageWidget = page;
  if (XtIsRealized(label)) {
    XSetWindowAttributes attributes;
    attributes.save_under = True;
    XChangeWindowAttributes(XtDisplay(label), XtWindow(label), CWSaveUnder, &attributes);
  }
  return label;
}

StatusNode *WWWAddStatusLabelWidget(FVPageView pageView) {
  StatusNode *node = (StatusNode *)calloc(1, sizeof(StatusNode));
  if (node == NULL) {
    char text[128];
    mdGetString(kMDStrErrorUnableToAllocate, text, sizeof text);
    fprintf(stderr, "%s\n", text);
    return NULL;
  }
  node->pageView = pageView;
  node->label = WWWCreateStatusLabel(node);
  node->next = head;
  head = node;
  cacheNode = node;
  return node;
}

StatusNode *WWWGetStatusNode(FVPageView pageView) {
  if (cacheNode != NULL && cacheNode->pageView == pageView) return cacheNode;
  for (StatusNode *node = head; node != NULL; node = node->next)
    if (node->pageView == pageView) return cacheNode = node;
  return WWWAddStatusLabelWidget(pageView);
}

void WWWKillNode(StatusNode *node) {
  if (node->label != NULL) {
    XtRemoveEventHandler(node->pageWidget, LeaveWindowMask, False,
                         WWWPageViewLeaveEventHandler, node);
    XtRemoveEventHandler(node->pageWidget, PointerMotionMask, False,
                         WWWPageViewMotionEventHandler, node);
    XtRemoveCallback(node->label, XmNdestroyCallback, LabelDestroyed, node);
    XtDestroyWidget(node->label);
  }
  free(node);
}

void WWWKillStatusNode(FVPageView pageView) {
  if (cacheNode != NULL && cacheNode->pageView == pageView) cacheNode = NULL;
  for (StatusNode **link = &head; *link != NULL; link = &(*link)->next)
    if ((*link)->pageView == pageView) {
      StatusNode *node = *link;
      *link = node->next;
      WWWKillNode(node);
      return;
    }
}

}  // namespace

void mdRemarkShow(FVPageView pageView, PDAnnot annot, const char *url, ASBool isMap,
                  ASBool show) {
  if (gData == NULL || gData->linkDisplay == kLinkDisplayNever) return;
  StatusNode *node = WWWGetStatusNode(pageView);
  if (node == NULL) return;
  if (!show) {
    if (node->shown && PDAnnotEqual(annot, node->annot)) {
      WWWHideStatusLabel(node->label);
      node->shown = false;
    }
    return;
  }
  if (gData->linkDisplay == kLinkDisplayCtrl && !(FVGetModifiers() & kFVControlKey)) {
    WWWHideStatusLabel(node->label);
    node->shown = false;
    return;
  }
  if (!node->shown) {
    WWWShowStatusLabel(node->label, url);
    node->shown = true;
    node->annot = annot;
  }
  // A plain link's text is set once; an image map's follows the pointer.
  if (PDAnnotEqual(annot, node->annot) && !isMap) return;
  WWWShowStatusLabel(node->label, url);
  node->annot = annot;
}

// The page view moved or another document came to the front: what the
// label names is no longer under the pointer.
void mdRemarkHide(void) {
  for (StatusNode *node = head; node != NULL; node = node->next) {
    WWWHideStatusLabel(node->label);
    node->shown = false;
  }
}

void mdRemarkKill(FVPageView pageView) { WWWKillStatusNode(pageView); }

void mdRemarkKillAll(void) {
  cacheNode = NULL;
  while (head != NULL) {
    StatusNode *node = head;
    head = node->next;
    WWWKillNode(node);
  }
}
