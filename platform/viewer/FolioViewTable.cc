// The "FolioView" and "Unix" tables: what the viewer shows and asks.

#include <stdio.h>

#include "ViewerHost.h"

namespace folioma {

namespace {

ViewerHost &Host() { return ViewerHost::current(); }

std::string Text(const char *text) { return text != nullptr ? text : ""; }

int16_t FVAlert(int16_t icon, const char *text, const char *b1, const char *b2,
                const char *b3, ASBool beep) {
  ViewerHost &host = Host();
  AlertRecord alert = {icon, Text(text), {Text(b1), Text(b2), Text(b3)}, beep != 0, 1};
  if (!host.alertReplies.empty()) {
    alert.reply = host.alertReplies.front();
    host.alertReplies.pop_front();
  }
  host.alerts.push_back(alert);
  host.log.push_back("alert " + alert.text);
  return alert.reply;
}

void FVNote(const char *text) {
  Host().notes.push_back(Text(text));
  Host().log.push_back("note " + Text(text));
}

ASBool HostCancel(void *) {
  ViewerHost &host = Host();
  ASBool answer = false;
  if (!host.cancelReplies.empty()) {
    answer = host.cancelReplies.front();
    host.cancelReplies.pop_front();
  }
  host.log.push_back(answer ? "cancel? yes" : "cancel? no");
  return answer;
}

FVCancelProc FVGetCancelProc(void **data) {
  if (data != nullptr) *data = &Host();
  return HostCancel;
}

FVDoc FVGetFrontDoc(void) { return Host().docs.front; }

void MonitorBegin(void *) { Host().log.push_back("monitor begin"); }
void MonitorEnd(void *) { Host().log.push_back("monitor end"); }
void MonitorDuration(int32_t value, void *) {
  Host().log.push_back("monitor duration " + std::to_string(value));
}
void MonitorCurrent(int32_t value, void *) {
  Host().log.push_back("monitor current " + std::to_string(value));
}

FVProgressMonitor gMonitor = {sizeof(FVProgressMonitor), MonitorBegin, MonitorEnd,
                              MonitorDuration, MonitorCurrent};

FVProgressMonitor *FVGetProgressMonitor(void **data) {
  if (data != nullptr) *data = &Host();
  return &gMonitor;
}

PDDoc FVDocGetPDDoc(FVDoc doc) {
  Document *d = Host().docs.byView(doc);
  if (d == nullptr) Host().raise(3);
  return d->pd;
}

FVPageView FVDocGetPageView(FVDoc doc) {
  Document *d = Host().docs.byView(doc);
  if (d == nullptr) Host().raise(3);
  return d->pageView;
}

void FVDocGoToDest(FVDoc doc, PDDest dest) {
  ViewerHost &host = Host();
  if (host.docs.byView(doc) == nullptr || host.docs.object(dest) == nullptr) host.raise(3);
  host.docs.jumps.push_back({doc, dest});
  host.log.push_back("goto " + std::to_string(dest.id));
}

void FVHoldUpdates(int32_t how) { Host().log.push_back("hold " + std::to_string(how)); }

void FVReleaseUpdates(int32_t how) { Host().log.push_back("release " + std::to_string(how)); }

FVCursor FVGetStandardCursor(int32_t which) {
  ViewerHost &host = Host();
  FVCursor cursor = host.standardCursor(which);
  host.log.push_back("cursor std " + std::to_string(which));
  return cursor;
}

void FVSetCursor(FVCursor cursor) {
  ViewerHost &host = Host();
  host.currentCursor = cursor;
  host.log.push_back("cursor set " + host.cursorName(cursor));
}

FVCursor FVGetCursor(void) {
  ViewerHost &host = Host();
  host.log.push_back("cursor get " + host.cursorName(host.currentCursor));
  return host.currentCursor;
}

}  // namespace

void FillFolioViewTable(HFT t) {
  t[kFVAlert] = (HFTEntry)FVAlert;
  t[kFVNote] = (HFTEntry)FVNote;
  t[kFVGetCancelProc] = (HFTEntry)FVGetCancelProc;
  t[kFVGetFrontDoc] = (HFTEntry)FVGetFrontDoc;
  t[kFVGetProgressMonitor] = (HFTEntry)FVGetProgressMonitor;
  t[kFVDocGetPDDoc] = (HFTEntry)FVDocGetPDDoc;
  t[kFVDocGetPageView] = (HFTEntry)FVDocGetPageView;
  t[kFVDocGoToDest] = (HFTEntry)FVDocGoToDest;
  t[kFVHoldUpdates] = (HFTEntry)FVHoldUpdates;
  t[kFVReleaseUpdates] = (HFTEntry)FVReleaseUpdates;
  t[kFVGetStandardCursor] = (HFTEntry)FVGetStandardCursor;
  t[kFVSetCursor] = (HFTEntry)FVSetCursor;
  t[kFVGetCursor] = (HFTEntry)FVGetCursor;
}

// The shell's operations arrive with the plug-in's Unix layer.
void FillUnixTable(HFT) {}

}  // namespace folioma
