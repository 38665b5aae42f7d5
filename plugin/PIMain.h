/*
 * The plug-in's hold on the viewer: the tables imported at set-up, kept for
 * the plug-in's life, and one call form per viewer operation it uses.
 */
#ifndef NETLACE_PIMAIN_H
#define NETLACE_PIMAIN_H

#include "PIGuard.h"
#include "PIHost.h"

extern ExtensionID gExtensionID;
extern HFT gCoreHFT;
extern HFT gFolioSupportHFT;
extern HFT gVobHFT;
extern HFT gPDModelHFT;
extern HFT gFolioViewHFT;
extern HFT gUnixHFT;

extern "C" {
ASBool PISetupSDK(uint32_t version, PISetupData *data);
ASBool PIHandshake(uint32_t version, void *record);
}

/* The exported table "NetLace" and its server (NLHFT.cc). */
extern HFTServer gNLHFTServer;
extern HFT gNLHFT;
ASBool NLExportHFT(void);
ASBool SetUpNLHFTServer(void);

ASBool NLRegisterDrivers(void);
ASBool ExtensionInit(void);
ASBool ExtensionTerm(void);

/* Every procedure the viewer is given goes through its callback maker. */
#define PINewCallback(T, proc) \
  ((T)HFT_PROC(gCoreHFT, kCoreNewCallback, CoreNewCallbackProc)((HFTEntry)(proc), gExtensionID))

#define ASAtomFromString HFT_PROC(gCoreHFT, kCoreAtomFromString, CoreAtomFromStringProc)
#define PIFindHFT HFT_PROC(gCoreHFT, kCoreFindHFT, CoreFindHFTProc)
#define PIConfigQuery HFT_PROC(gCoreHFT, kCoreConfigQuery, CoreConfigQueryProc)

#define FSNewServer \
  HFT_PROC(gFolioSupportHFT, kFolioSupportNewServer, FolioSupportNewServerProc)
#define FSNewHFT HFT_PROC(gFolioSupportHFT, kFolioSupportNewHFT, FolioSupportNewHFTProc)
#define FSDestroyHFT \
  HFT_PROC(gFolioSupportHFT, kFolioSupportDestroyHFT, FolioSupportDestroyHFTProc)
#define FSReplaceEntry \
  HFT_PROC(gFolioSupportHFT, kFolioSupportReplaceEntry, FolioSupportReplaceEntryProc)

#define VobGetType HFT_PROC(gVobHFT, kVobGetType, VobGetTypeProc)
#define VobGetDoc HFT_PROC(gVobHFT, kVobGetDoc, VobGetDocProc)
#define VobNewNull HFT_PROC(gVobHFT, kVobNewNull, VobNewNullProc)
#define VobNewBoolean HFT_PROC(gVobHFT, kVobNewBoolean, VobNewBooleanProc)
#define VobNewString HFT_PROC(gVobHFT, kVobNewString, VobNewStringProc)
#define VobNewDict HFT_PROC(gVobHFT, kVobNewDict, VobNewDictProc)
#define VobBooleanValue HFT_PROC(gVobHFT, kVobBooleanValue, VobBooleanValueProc)
#define VobNameValue HFT_PROC(gVobHFT, kVobNameValue, VobNameValueProc)
#define VobStringValue HFT_PROC(gVobHFT, kVobStringValue, VobStringValueProc)
#define VobDictGet HFT_PROC(gVobHFT, kVobDictGet, VobDictGetProc)
#define VobDictPut HFT_PROC(gVobHFT, kVobDictPut, VobDictPutProc)
#define VobDictRemove HFT_PROC(gVobHFT, kVobDictRemove, VobDictRemoveProc)
#define VobDictKnown HFT_PROC(gVobHFT, kVobDictKnown, VobDictKnownProc)
#define VobDocGetRoot HFT_PROC(gVobHFT, kVobDocGetRoot, VobDocGetRootProc)

#define PDActionNew HFT_PROC(gPDModelHFT, kPDActionNew, PDActionNewProc)
#define PDActionGetVobObj HFT_PROC(gPDModelHFT, kPDActionGetVobObj, PDActionGetVobObjProc)
#define PDActionFromVobObj HFT_PROC(gPDModelHFT, kPDActionFromVobObj, PDActionFromVobObjProc)
#define PDAnnotGetSubtype HFT_PROC(gPDModelHFT, kPDAnnotGetSubtype, PDAnnotGetSubtypeProc)
#define PDAnnotGetVobObj HFT_PROC(gPDModelHFT, kPDAnnotGetVobObj, PDAnnotGetVobObjProc)
#define PDLinkAnnotSetBorder \
  HFT_PROC(gPDModelHFT, kPDLinkAnnotSetBorder, PDLinkAnnotSetBorderProc)
#define PDLinkAnnotSetAction \
  HFT_PROC(gPDModelHFT, kPDLinkAnnotSetAction, PDLinkAnnotSetActionProc)
#define PDDocGetVobDoc HFT_PROC(gPDModelHFT, kPDDocGetVobDoc, PDDocGetVobDocProc)
#define PDPageGetDoc HFT_PROC(gPDModelHFT, kPDPageGetDoc, PDPageGetDocProc)
#define PDPageAddNewAnnot HFT_PROC(gPDModelHFT, kPDPageAddNewAnnot, PDPageAddNewAnnotProc)
#define PDWordGetNthQuad HFT_PROC(gPDModelHFT, kPDWordGetNthQuad, PDWordGetNthQuadProc)

#define FVAlert HFT_PROC(gFolioViewHFT, kFVAlert, FVAlertProc)
#define FVNote HFT_PROC(gFolioViewHFT, kFVNote, FVNoteProc)
#define FVGetCancelProc HFT_PROC(gFolioViewHFT, kFVGetCancelProc, FVGetCancelProcProc)
#define FVGetFrontDoc HFT_PROC(gFolioViewHFT, kFVGetFrontDoc, FVGetFrontDocProc)
#define FVGetProgressMonitor \
  HFT_PROC(gFolioViewHFT, kFVGetProgressMonitor, FVGetProgressMonitorProc)
#define FVDocGetPDDoc HFT_PROC(gFolioViewHFT, kFVDocGetPDDoc, FVDocGetPDDocProc)
#define FVDocGoToDest HFT_PROC(gFolioViewHFT, kFVDocGoToDest, FVDocGoToDestProc)
#define FVHoldUpdates HFT_PROC(gFolioViewHFT, kFVHoldUpdates, FVHoldUpdatesProc)
#define FVReleaseUpdates HFT_PROC(gFolioViewHFT, kFVReleaseUpdates, FVHoldUpdatesProc)
#define FVGetStandardCursor \
  HFT_PROC(gFolioViewHFT, kFVGetStandardCursor, FVGetStandardCursorProc)
#define FVSetCursor HFT_PROC(gFolioViewHFT, kFVSetCursor, FVSetCursorProc)
#define FVGetCursor HFT_PROC(gFolioViewHFT, kFVGetCursor, FVGetCursorProc)

#endif
