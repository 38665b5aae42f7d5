/*
 * The Folioma viewer's side of the plug-in contract: the function tables it
 * offers, found by name and version, and the selector numbers of the
 * operations Netlace calls. Selector N is entry N of its table; entry 0 is
 * never used. Anything that loads or serves plug-ins includes this file.
 */
#ifndef NETLACE_PIHOST_H
#define NETLACE_PIHOST_H

#include <setjmp.h>
#include <stddef.h>
#include <stdint.h>

/* ---- Values that cross the interface ---------------------------------- */

typedef uint16_t ASBool;
typedef uint16_t ASAtom;           /* interned name, 0 is no atom */
typedef int32_t Fixed;             /* 16.16 fixed point */
typedef uint32_t ExtensionID;

#define ASAtomNull ((ASAtom)0)
#define FixedOne ((Fixed)0x10000)
#define IntToFixed(i) ((Fixed)((int32_t)(i) * 65536))

/* Handles into the viewer's own tables; 0 is none. */
typedef uint32_t FVDoc;            /* a document open in a window */
typedef uint32_t FVPageView;
typedef uint32_t FVMenubar;
typedef uint32_t FVMenu;
typedef uint32_t FVMenuItem;
typedef uint32_t FVToolBar;
typedef uint32_t FVToolButton;
typedef uint32_t FVTool;
typedef uint32_t FVCursor;
typedef uint32_t PDDoc;            /* the PDF document behind a window */
typedef uint32_t PDPage;
typedef uint32_t PDWordFinder;
typedef uint32_t PDWord;
typedef uint32_t VobDoc;           /* the object store of a PDF document */
typedef uint32_t HFTServer;
typedef uint32_t FVSelection;      /* a document's current selection */

/* Objects and the things built on them are two words passed by value. */
typedef struct VobObj {
  uint32_t id;
  uint32_t gen;
} VobObj;
typedef VobObj PDAnnot;
typedef VobObj PDAction;
typedef VobObj PDDest;

typedef struct FixedPoint {
  Fixed h, v;
} FixedPoint;

/* Page space: top lies above bottom. */
typedef struct FixedRect {
  Fixed left, top, right, bottom;
} FixedRect;

typedef struct FixedQuad {
  FixedPoint tl, tr, bl, br;
} FixedQuad;

/* Object type codes returned by Vob 2. Integer, real, array and stream
   are the viewer's own additions; the plug-in never looks inside them. */
enum {
  kVobNull = 0,
  kVobInteger = 1,
  kVobReal = 2,
  kVobBoolean = 3,
  kVobName = 4,
  kVobString = 5,
  kVobDict = 6,
  kVobArray = 7,
  kVobStream = 8
};

/* ---- Function tables -------------------------------------------------- */

typedef void (*HFTEntry)(void);
typedef HFTEntry *HFT;

/* Entry sel of table t, as a procedure of type T. */
#define HFT_PROC(t, sel, T) ((T)(t)[(sel)])

#define kPIHandshakeVersion 0x20000u
#define kFolioSupportHFTName "FolioSupport"
#define kVobHFTName "Vob"
#define kPDModelHFTName "PDModel"
#define kFolioViewHFTName "FolioView"
#define kUnixHFTName "Unix"
#define kViewerHFTVersion 0x20000u
#define kUnixHFTVersion 0u

/* Core table, handed over at set-up. */
enum {
  kCorePushFrame = 2,
  kCorePopFrame = 3,
  kCoreErrorCode = 4,
  kCoreAtomFromString = 5,
  kCoreNewCallback = 8,
  kCoreFindHFT = 10,
  kCoreConfigQuery = 11,
  kCoreHFTSize = 12
};

typedef void (*RestoreFrameProc)(void *frame);
typedef void (*CorePushFrameProc)(void *frame, RestoreFrameProc restore);
typedef void (*CorePopFrameProc)(void);
typedef int32_t (*CoreErrorCodeProc)(void);
typedef ASAtom (*CoreAtomFromStringProc)(const char *text);
typedef HFTEntry (*CoreNewCallbackProc)(HFTEntry proc, ExtensionID ext);
typedef HFT (*CoreFindHFTProc)(ASAtom name, uint32_t version);
typedef ASBool (*CoreConfigQueryProc)(ASAtom key);

/* "FolioSupport": servers of tables that plug-ins export. */
enum {
  kFolioSupportNewServer = 6,
  kFolioSupportNewHFT = 8,
  kFolioSupportDestroyHFT = 9,
  kFolioSupportReplaceEntry = 10,
  kFolioSupportHFTSize = 11
};

typedef HFT (*HFTProvideProc)(HFTServer server, uint32_t version);
typedef void (*HFTDestroyProc)(HFT table);
typedef HFTServer (*FolioSupportNewServerProc)(ASAtom name, HFTProvideProc provide,
                                               HFTDestroyProc destroy, void *data);
typedef HFT (*FolioSupportNewHFTProc)(HFTServer server, uint32_t entries);
typedef void (*FolioSupportDestroyHFTProc)(HFT table);
typedef ASBool (*FolioSupportReplaceEntryProc)(HFT table, uint32_t sel, HFTEntry proc,
                                               uint32_t flags);

/* "Vob": PDF objects. Dictionary get and the atom of a name object have
   no number elsewhere; 21 and 19 are this project's. */
enum {
  kVobGetType = 2,
  kVobGetDoc = 5,
  kVobNewNull = 6,
  kVobNewBoolean = 9,
  kVobNewString = 11,
  kVobNewDict = 13,
  kVobBooleanValue = 18,
  kVobNameValue = 19,
  kVobStringValue = 20,
  kVobDictGet = 21,
  kVobDictPut = 22,
  kVobDictRemove = 23,
  kVobDictKnown = 24,
  kVobDocGetRoot = 34,
  kVobHFTSize = 35
};

typedef int32_t (*VobGetTypeProc)(VobObj obj);
typedef VobDoc (*VobGetDocProc)(VobObj obj);
typedef VobObj (*VobNewNullProc)(void);
typedef VobObj (*VobNewBooleanProc)(VobDoc doc, ASBool indirect, ASBool value);
typedef VobObj (*VobNewStringProc)(VobDoc doc, ASBool indirect, const char *bytes,
                                   uint32_t length);
typedef VobObj (*VobNewDictProc)(VobDoc doc, ASBool indirect, uint32_t entries);
typedef ASBool (*VobBooleanValueProc)(VobObj obj);
typedef ASAtom (*VobNameValueProc)(VobObj obj);
typedef const char *(*VobStringValueProc)(VobObj obj, uint32_t *length);
typedef VobObj (*VobDictGetProc)(VobObj dict, ASAtom key);
typedef void (*VobDictPutProc)(VobObj dict, ASAtom key, VobObj value);
typedef void (*VobDictRemoveProc)(VobObj dict, ASAtom key);
typedef ASBool (*VobDictKnownProc)(VobObj dict, ASAtom key);
typedef VobObj (*VobDocGetRootProc)(VobDoc doc);

/* "PDModel": documents, pages, annotations, actions, word finders. */
enum {
  kPDActionNew = 1,
  kPDActionIsValid = 5,
  kPDActionGetSubtype = 6,
  kPDActionGetVobObj = 9,
  kPDActionFromVobObj = 10,
  kPDAnnotIsValid = 15,
  kPDAnnotGetSubtype = 16,
  kPDAnnotGetRect = 17,
  kPDAnnotEqual = 19,
  kPDAnnotGetVobObj = 26,
  kPDLinkAnnotSetBorder = 33,
  kPDLinkAnnotSetAction = 34,
  kPDLinkAnnotGetAction = 35,
  kPDDocGetVobDoc = 78,
  kPDDocGetNumPages = 83,
  kPDDocAcquirePage = 84,
  kPDDocGetWordFinder = 99,
  kPDDocCreateWordFinder = 100,
  kPDDocGetPermissions = 114,
  kPDPageRelease = 138,
  kPDPageGetDoc = 139,
  kPDPageGetAnnot = 152,
  kPDPageAddNewAnnot = 153,
  kPDPageRemoveAnnot = 155,
  kPDPageGetNumAnnots = 157,
  kPDTextSelectEnumText = 223,
  kPDWordFinderDestroy = 234,
  kPDWordFinderEnumWords = 235,
  kPDWordGetString = 237,
  kPDWordGetCharFlags = 238,
  kPDWordGetNthQuad = 245,
  kPDModelHFTSize = 246
};

/* The index PDModel 153 takes for "after the last annotation". */
#define kPDPageAnnotAtEnd (-2)

/* Border record set on a new link, all zero for no visible border. */
typedef struct PDLinkBorder {
  uint8_t bytes[56];
} PDLinkBorder;

typedef PDAction (*PDActionNewProc)(PDDoc doc, ASAtom type);
typedef ASBool (*PDActionIsValidProc)(PDAction action);
typedef ASAtom (*PDActionGetSubtypeProc)(PDAction action);
typedef VobObj (*PDActionGetVobObjProc)(PDAction action);
typedef PDAction (*PDActionFromVobObjProc)(VobObj obj);
typedef ASBool (*PDAnnotIsValidProc)(PDAnnot annot);
typedef ASAtom (*PDAnnotGetSubtypeProc)(PDAnnot annot);
typedef void (*PDAnnotGetRectProc)(PDAnnot annot, FixedRect *rect);
typedef ASBool (*PDAnnotEqualProc)(PDAnnot a, PDAnnot b);
typedef VobObj (*PDAnnotGetVobObjProc)(PDAnnot annot);
typedef void (*PDLinkAnnotSetBorderProc)(PDAnnot link, const PDLinkBorder *border);
typedef void (*PDLinkAnnotSetActionProc)(PDAnnot link, PDAction action);
typedef PDAction (*PDLinkAnnotGetActionProc)(PDAnnot link);
typedef VobDoc (*PDDocGetVobDocProc)(PDDoc doc);
typedef int32_t (*PDDocGetNumPagesProc)(PDDoc doc);
/* Permission bits of a document; 8 allows changing it. */
typedef uint32_t (*PDDocGetPermissionsProc)(PDDoc doc);
#define kPDPermEdit 8u
typedef PDPage (*PDDocAcquirePageProc)(PDDoc doc, int32_t index);
typedef void (*PDPageReleaseProc)(PDPage page);
typedef PDDoc (*PDPageGetDocProc)(PDPage page);
typedef PDAnnot (*PDPageGetAnnotProc)(PDPage page, int32_t index);
typedef PDAnnot (*PDPageAddNewAnnotProc)(PDPage page, int32_t index, ASAtom subtype,
                                         const FixedRect *rect);
typedef void (*PDPageRemoveAnnotProc)(PDPage page, int32_t index);
typedef int32_t (*PDPageGetNumAnnotsProc)(PDPage page);
typedef ASBool (*PDWordGetNthQuadProc)(PDWord word, int32_t n, FixedQuad *quad);

/* A selection's text, handed out piece by piece; false stops. */
typedef ASBool (*PDTextSelectEnumTextProcType)(void *data, const char *text, uint32_t length);
typedef void (*PDTextSelectEnumTextProc)(FVSelection selection,
                                         PDTextSelectEnumTextProcType proc, void *data);

/* Word finders over page text. A word's flags say how it joins the next. */
typedef ASBool (*PDWordProc)(PDWordFinder finder, PDWord word, int32_t page, void *data);
typedef PDWordFinder (*PDDocGetWordFinderProc)(PDDoc doc, int32_t kind);
typedef PDWordFinder (*PDDocCreateWordFinderProc)(PDDoc doc, int32_t a, int32_t b, int32_t c,
                                                  int32_t d, int32_t flags, int32_t e);
typedef void (*PDWordFinderDestroyProc)(PDWordFinder finder);
typedef void (*PDWordFinderEnumWordsProc)(PDWordFinder finder, int32_t page, PDWordProc proc,
                                          void *data);
typedef void (*PDWordGetStringProc)(PDWord word, char *buffer, uint32_t size);
typedef uint32_t (*PDWordGetCharFlagsProc)(PDWord word);
/* A word's flags: the next word follows it on its line with no space
   between (the two are one run of text); it begins a line. */
enum { kPDWordAdjacent = 0x200, kPDWordFirstOnLine = 0x800 };

/* "FolioView": windows, page views, menus, toolbar, cursors, alerts,
   notifications, handlers, progress. A menu item's index and its parent
   menu have no number elsewhere; 93 and 94 are this project's. */
enum {
  kFVAlert = 4,
  kFVNote = 5,
  kFVGetCancelProc = 10,
  kFVGetFrontDoc = 12,
  kFVGetProgressMonitor = 15,
  kFVGetMenubar = 16,
  kFVGetToolBar = 17,
  kFVGetActiveTool = 18,
  kFVGetAnnotHandlerByName = 25,
  kFVRegisterAnnotHandler = 27,
  kFVGetActionHandlerByType = 28,
  kFVRegisterActionHandler = 30,
  kFVRegisterNotification = 41,
  kFVDocGetPDDoc = 48,
  kFVDocGetPageView = 49,
  kFVDocGetSelectionType = 56,
  kFVDocGetSelection = 57,
  kFVDocGoToDest = 67,
  kFVMenubarAcquireMenuByName = 71,
  kFVMenubarAcquireMenuItemByName = 74,
  kFVMenuNew = 78,
  kFVMenuRelease = 80,
  kFVMenuAddMenuItem = 89,
  kFVMenuItemNew = 90,
  kFVMenuItemRelease = 92,
  kFVMenuItemGetIndex = 93,
  kFVMenuItemGetParentMenu = 94,
  kFVMenuItemSetExecuteProc = 99,
  kFVMenuItemSetEnableProc = 100,
  kFVMenuItemAcquireSubmenu = 102,
  kFVHoldUpdates = 115,
  kFVReleaseUpdates = 116,
  kFVPageViewGetMousePosition = 132,
  kFVPageViewGetAnnotAtPoint = 141,
  kFVPageViewGetWidget = 148,
  kFVPageViewDeviceToPage = 153,
  kFVGetModifiers = 156,
  kFVGetStandardCursor = 159,
  kFVSetCursor = 160,
  kFVGetCursor = 161,
  kFVToolBarGetButtonByName = 163,
  kFVToolBarAddButton = 165,
  kFVToolBarIsRoomFor = 167,
  kFVToolBarUpdateButtonStates = 168,
  kFVToolButtonNew = 169,
  kFVToolButtonRemove = 171,
  kFVToolButtonSetExecuteProc = 175,
  kFVToolButtonSetEnableProc = 176,
  kFVToolGetType = 180,
  kFVRegisterDialog = 183,
  kFolioViewHFTSize = 184
};

/* Notifications the plug-in listens to (FolioView 41). */
enum {
  kFVNotifyAppFrontDocDidChange = 2,
  kFVNotifyDocWillClose = 7,
  kFVNotifyDocDidClose = 8,
  kFVNotifyPageViewDidChange = 14
};

/* Flags of a page-view change: the page turned; the page moved under the
   pointer (any turn, zoom or scroll). */
enum { kFVPageViewPageChanged = 1, kFVPageViewMoved = 2 };

typedef void (*FVPageViewDidChangeProc)(FVPageView pageView, int32_t flags, void *data);
typedef void (*FVDocNotifyProc)(FVDoc doc, void *data);
typedef void (*FVRegisterNotificationProc)(int32_t number, ExtensionID ext, HFTEntry proc,
                                           void *data);

/* Modifier keys as FolioView 156 reports them. */
enum { kFVShiftKey = 1, kFVControlKey = 2, kFVOptionKey = 4 };

/* Menus and toolbar. An execute procedure gets the data it was set with;
   an enable procedure says whether its item or button may be used. */
typedef void (*FVExecuteProc)(void *data);
typedef ASBool (*FVComputeEnabledProc)(void *data);

/* MenuAddMenuItem's index for "at the end". */
#define kFVMenuAppend 9999

typedef FVMenubar (*FVGetMenubarProc)(void);
typedef FVToolBar (*FVGetToolBarProc)(void);
typedef FVMenu (*FVMenubarAcquireMenuByNameProc)(FVMenubar bar, const char *name);
typedef FVMenuItem (*FVMenubarAcquireMenuItemByNameProc)(FVMenubar bar, const char *name);
typedef FVMenu (*FVMenuNewProc)(const char *title, const char *name, ExtensionID owner);
typedef void (*FVMenuReleaseProc)(FVMenu menu);
typedef void (*FVMenuAddMenuItemProc)(FVMenu menu, FVMenuItem item, int32_t index);
typedef FVMenuItem (*FVMenuItemNewProc)(const char *title, const char *name, FVMenu submenu,
                                        ASBool longMenusOnly, char shortcut, int32_t flags,
                                        uint32_t icon, ExtensionID owner);
typedef void (*FVMenuItemReleaseProc)(FVMenuItem item);
typedef int32_t (*FVMenuItemGetIndexProc)(FVMenuItem item);
typedef FVMenu (*FVMenuItemGetParentMenuProc)(FVMenuItem item);
typedef void (*FVMenuItemSetExecuteProcProc)(FVMenuItem item, FVExecuteProc proc, void *data);
typedef void (*FVMenuItemSetEnableProcProc)(FVMenuItem item, FVComputeEnabledProc proc,
                                            void *data);
typedef FVMenu (*FVMenuItemAcquireSubmenuProc)(FVMenuItem item);

typedef FVToolButton (*FVToolBarGetButtonByNameProc)(FVToolBar bar, ASAtom name);
/* before false places the button after the anchor. */
typedef void (*FVToolBarAddButtonProc)(FVToolBar bar, FVToolButton button, ASBool before,
                                       FVToolButton anchor);
typedef ASBool (*FVToolBarIsRoomForProc)(FVToolBar bar, int32_t buttons, int32_t separators);
typedef void (*FVToolBarUpdateButtonStatesProc)(FVToolBar bar);
typedef FVToolButton (*FVToolButtonNewProc)(ASAtom name, uint32_t icon, ASBool longOnly,
                                            ASBool isSeparator);
typedef void (*FVToolButtonRemoveProc)(FVToolButton button);
typedef void (*FVToolButtonSetExecuteProcProc)(FVToolButton button, FVExecuteProc proc,
                                               void *data);
typedef void (*FVToolButtonSetEnableProcProc)(FVToolButton button, FVComputeEnabledProc proc,
                                              void *data);
typedef FVTool (*FVGetActiveToolProc)(void);
typedef ASAtom (*FVToolGetTypeProc)(FVTool tool);

/* Annotation handlers: one per subtype. Device coordinates are pixels of
   the page view, y growing downwards. */
typedef struct FVAnnotHandlerRec *FVAnnotHandler;
typedef ASAtom (*FVAnnotGetTypeProc)(FVAnnotHandler handler);
typedef ASBool (*FVAnnotAdjustCursorProc)(FVAnnotHandler handler, PDAnnot annot,
                                          FVPageView pageView, int32_t x, int32_t y);
typedef ASBool (*FVAnnotPtInViewBBoxProc)(FVAnnotHandler handler, FVPageView pageView,
                                          PDAnnot annot, int32_t x, int32_t y);
typedef ASBool (*FVAnnotDoClickProc)(FVAnnotHandler handler, PDAnnot annot,
                                     FVPageView pageView, int32_t x, int32_t y, int32_t flags,
                                     int32_t clicks);
typedef void (*FVAnnotDoPropertiesProc)(FVAnnotHandler handler, PDAnnot annot, FVDoc doc);
typedef void (*FVAnnotVoidProc)(void);

/* Fifteen words; a handler that copies the viewer's record copies it whole. */
typedef struct FVAnnotHandlerRec {
  uintptr_t size;
  void *userData;
  FVAnnotGetTypeProc GetType;
  FVAnnotAdjustCursorProc AdjustCursor;
  FVAnnotPtInViewBBoxProc PtInAnnotViewBBox;
  FVAnnotDoClickProc DoClick;
  FVAnnotDoPropertiesProc DoProperties;
  FVAnnotVoidProc reserved[8];
} FVAnnotHandlerRec;

typedef FVAnnotHandler (*FVGetAnnotHandlerByNameProc)(ASAtom subtype);
typedef void (*FVRegisterAnnotHandlerProc)(FVAnnotHandler handler);

/* Action handlers: one per action type. */
typedef void (*FVActionPerformProc)(void *data, PDAction action, FVDoc doc);
typedef void (*FVActionDoPropertiesProc)(void *data, PDAction action, FVDoc doc);
typedef void (*FVActionFillDictProc)(void *data, PDAction action, FVDoc doc);
typedef uint32_t (*FVActionGetTextProc)(void *data, PDAction action, char *buffer,
                                        uint32_t size);

/* Eight words. */
typedef struct FVActionHandlerRec {
  uintptr_t size;
  FVActionPerformProc Perform;
  FVActionDoPropertiesProc DoProperties;
  FVActionFillDictProc FillActionDict;
  FVActionGetTextProc GetInstructions;
  FVActionGetTextProc GetButtonText;
  FVActionGetTextProc GetStringOneText;
  FVActionGetTextProc GetStringTwoText;
} FVActionHandlerRec;
typedef FVActionHandlerRec *FVActionHandler;

typedef FVActionHandler (*FVGetActionHandlerByTypeProc)(ASAtom type);
typedef void (*FVRegisterActionHandlerProc)(FVActionHandler handler, void *data,
                                            const char *type, const char *userName);

/* Page views and the pointer. */
typedef void (*FVPageViewGetMousePositionProc)(FVPageView pageView, int32_t *x, int32_t *y);
typedef ASBool (*FVPageViewGetAnnotAtPointProc)(FVPageView pageView, int32_t x, int32_t y,
                                                PDAnnot *annot);
typedef void *(*FVPageViewGetWidgetProc)(FVPageView pageView);
typedef void (*FVPageViewDeviceToPageProc)(FVPageView pageView, int32_t x, int32_t y,
                                           FixedPoint *point);
typedef int32_t (*FVGetModifiersProc)(void);

/* A document's selection: its type's atom ("Text" for page text) and the
   selection itself, none when nothing is selected. */
typedef ASAtom (*FVDocGetSelectionTypeProc)(FVDoc doc);
typedef FVSelection (*FVDocGetSelectionProc)(FVDoc doc);

/* Dialogs a plug-in runs itself, made known to the viewer. */
typedef void (*FVRegisterDialogProc)(int32_t kind, uint32_t flags, uint32_t reserved,
                                     ExtensionID owner, void *dialog);

/* Alert icon codes. */
enum { kFVIconNone = 0, kFVIconError = 1, kFVIconCaution = 2, kFVIconNote = 3 };

/* The busy cursor that long operations show. */
#define kFVBusyCursor 1112

typedef ASBool (*FVCancelProc)(void *data);

/* The viewer's progress monitor; the plug-in uses these four. */
typedef struct FVProgressMonitor {
  uint32_t size;
  void (*beginOperation)(void *data);
  void (*endOperation)(void *data);
  void (*setDuration)(int32_t duration, void *data);
  void (*setCurrValue)(int32_t value, void *data);
} FVProgressMonitor;

typedef int16_t (*FVAlertProc)(int16_t icon, const char *text, const char *button1,
                               const char *button2, const char *button3, ASBool beep);
typedef void (*FVNoteProc)(const char *text);
typedef FVCancelProc (*FVGetCancelProcProc)(void **data);
typedef FVDoc (*FVGetFrontDocProc)(void);
typedef FVProgressMonitor *(*FVGetProgressMonitorProc)(void **data);
typedef PDDoc (*FVDocGetPDDocProc)(FVDoc doc);
typedef FVPageView (*FVDocGetPageViewProc)(FVDoc doc);
typedef void (*FVDocGoToDestProc)(FVDoc doc, PDDest dest);
typedef void (*FVHoldUpdatesProc)(int32_t how);
typedef FVCursor (*FVGetStandardCursorProc)(int32_t which);
typedef void (*FVSetCursorProc)(FVCursor cursor);
typedef FVCursor (*FVGetCursorProc)(void);

/* "Unix": the viewer's X shell. Widgets and events are passed as void *
   so that this file needs no toolkit header. */
enum {
  kUnixGetTopWidget = 1,
  kUnixSetFallbackResources = 2,
  kUnixDispatchEvent = 4,
  kUnixPrepareDialogShell = 6,
  kUnixGetHomeDirectory = 8,
  kUnixGetDefaultHost = 11,
  kUnixCreateCursor = 15,
  kUnixCreateBitmap = 16,
  kUnixCreateXpmPixmap = 17,
  kUnixHFTSize = 18
};

typedef void *(*UnixGetTopWidgetProc)(void);
/* resources ends with a null entry. */
typedef void (*UnixSetFallbackResourcesProc)(const char *className, const char **resources);
typedef void (*UnixDispatchEventProc)(void *event);
typedef void (*UnixPrepareDialogShellProc)(void *shell);
typedef const char *(*UnixGetHomeDirectoryProc)(void);
typedef const char *(*UnixGetDefaultHostProc)(void);
typedef FVCursor (*UnixCreateCursorProc)(void *widget, const char *name, const char *className,
                                         const unsigned char *bits, const unsigned char *mask,
                                         int32_t width, int32_t height, int32_t hotX,
                                         int32_t hotY);
/* Pictures are the viewer's handles; 0 is none. */
typedef uint32_t (*UnixCreateBitmapProc)(void *widget, const char *name, const char *className,
                                         const unsigned char *bits, int32_t width,
                                         int32_t height);
/* An XPM image made into an X pixmap on the widget's screen, for the
   plug-in's own widgets to show: the pixmap's id, 0 for none. The viewer
   keeps it. */
typedef uint32_t (*UnixCreateXpmPixmapProc)(void *widget, const char *name,
                                            const char *className, char **xpm);

/* ---- Life cycle ------------------------------------------------------- */

typedef ASBool (*PIHandshakeProc)(uint32_t version, void *record);

/* Filled by the viewer before set-up; the plug-in writes the last field. */
typedef struct PISetupData {
  uint32_t handshakeVersion;
  ExtensionID extensionID;
  HFT coreHFT;
  PIHandshakeProc handshake;
} PISetupData;

typedef ASBool (*PISetupSDKProc)(uint32_t version, PISetupData *data);
typedef ASBool (*PIMainProc)(uint32_t offered, uint32_t *version, PISetupSDKProc *setup);
typedef ASBool (*PILifeCycleProc)(void);

typedef struct PIHandshakeData {
  uint32_t handshakeVersion;
  ASAtom extensionName;
  PILifeCycleProc exportHFTs;
  PILifeCycleProc importAndRegister;
  PILifeCycleProc init;
  PILifeCycleProc unload;
} PIHandshakeData;

#endif
