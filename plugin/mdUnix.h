/*
 * The Unix and Motif side of the plug-in: everything the machine-independent
 * code asks of the platform.
 */
#ifndef NETLACE_MDUNIX_H
#define NETLACE_MDUNIX_H

#include <stdarg.h>
#include <stddef.h>

#include "NLHFT.h"
#include "miPI.h"

/* The string table: ids below kMDStringCount, and the ones named here. */
enum {
  kMDStringCount = 92,
  kMDStrAboutTitle = 2,
  kMDStrAboutHelp = 5,
  kMDStrActionName = 3,
  kMDStrVorelURL = 4,
  kMDStrBaseInstructions = 7,
  kMDStrBaseTitle = 8,
  kMDStrButtonText = 9,
  kMDStrCancel = 10,
  kMDStrEditURIBaseURL = 13,
  kMDStrEditURIInstructions = 14,
  kMDStrEditURIMapped = 15,
  kMDStrEditURITitle = 16,
  kMDStrErrorCantFind = 19,
  kMDStrErrorCantFindDriver = 20,
  kMDStrErrorCantReadText = 21,
  kMDStrErrorLocalLink = 23,
  kMDStrErrorNullLink = 24,
  kMDStrErrorRelLink = 27,
  kMDStrErrorUnableToAllocate = 28,
  kMDStrErrorUnsupported = 29,
  kMDStrInstructions = 33,
  kMDStrMenuAbout = 39,
  kMDStrMenuBase = 40,
  kMDStrMenuCreateURLs = 41,
  kMDStrMenuLinks = 43,
  kMDStrMenuOpenURL = 44,
  kMDStrMenuPrefs = 45,
  kMDStrMenuVisit = 46,
  kMDStrNCSACancelButton = 47,
  kMDStrNCSALaunchButton = 48,
  kMDStrNCSALaunchQuestion = 49,
  kMDStrNCSATryAgainButton = 50,
  kMDStrNetscapeCancelButton = 51,
  kMDStrNetscapeLaunchButton = 52,
  kMDStrNetscapeLaunchQuestion = 53,
  kMDStrNetscapeTryAgainButton = 54,
  kMDStrNo = 56,
  kMDStrNone = 57,
  kMDStrOkay = 58,
  kMDStrOpenURLInstructions = 59,
  kMDStrOpenURLTitle = 60,
  kMDStrPrefsBrowserConnectType = 63,
  kMDStrPrefsBrowserNoBrowser = 64,
  kMDStrPrefsBrowserOptions = 65,
  kMDStrPrefsBrowserSelBoxExecLabel = 66,
  kMDStrPrefsBrowserSelBoxTitle = 67,
  kMDStrPrefsBrowserSelect = 68,
  kMDStrPrefsBrowserTitle = 69,
  kMDStrPrefsTitle = 70,
  kMDStrLinkAlways = 71,
  kMDStrLinkCtrl = 72,
  kMDStrLink = 73,
  kMDStrLinkNever = 74,
  kMDStrPrefsViewProgress = 75,
  kMDStrPrefsViewTitle = 76,
  kMDStrPrefsViewToolbar = 77,
  kMDStrString1 = 82,
  kMDStrString2 = 83,
  kMDStrUrlsAdded = 84,
  kMDStrYes = 86,
  kMDStrUrlsRemoved = 87,
  kMDStrMenuRemoveURLs = 88,
  kMDStrVersion = 89,
  kMDStrErrorCantSavePrefs = 91
};

/* The text of a string id: the user's resource for it once the plug-in's
   shell exists, else the built-in text; "Bad String" for an id out of
   range. Cut to size - 1 characters. */
void mdGetString(uint32_t id, char *buffer, uint32_t size);
const char *mdDefaultString(uint32_t id);
/* Empties the texts kept from the resources (the shell is going). */
void mdForgetStrings(void);

/* Alert icon kinds, button sets and replies. */
enum { kMDIconError = 0, kMDIconWarning = 1, kMDIconCaution = 2, kMDIconNote = 3 };
enum {
  kMDAlertOK = 14999,
  kMDAlertOKCancel = 15000,
  kMDAlertYesNo = 15001,
  kMDAlertYesNoCancel = 15002
};
enum { kMDReplyOK = 1, kMDReplyCancel = 2, kMDReplyNo = 3, kMDReplyYes = 4 };

/* The string's text filled with the arguments, shown with the set's
   buttons; returns the reply. */
int16_t mdAlert(int32_t iconKind, int32_t buttonSet, uint32_t stringId, ...);
void mdFillTemplate(char *out, size_t size, const char *tmpl, const char *builtin,
                    va_list args);
/* The string's text as a template filled with the arguments. */
void mdFormatString(char *out, size_t size, uint32_t stringId, ...);

/* The plug-in's shell and preferences, made at initialisation. */
ASBool mdInit(NLData *data);
void mdTerm(void);
void WWWSetToDefaults(void);
ASBool WWWLoadPreferences(void *shell);
void WWWReleasePreferences(void);
extern const char *NetlaceFallbackResources[];

/* The one-line prompt and the questions built on it; each returns whether
   OK was pressed. The result is cut to size - 1 characters. */
ASBool WWWPrompt(const char *title, const char *label, const char *initial, char *result,
                 uint32_t size);
ASBool mdBase(const char *current, char *result, uint32_t size);
ASBool mdOpenURL(FVDoc doc, char *buffer, uint32_t size);
ASBool mdEditURI(FVDoc doc, const char *url, char *newURL, uint32_t size, ASBool isMap,
                 ASBool *newIsMap);
void mdAbout(void);

/* The hover label over page views. */
void mdRemarkShow(FVPageView pageView, PDAnnot annot, const char *url, ASBool isMap,
                  ASBool show);
void mdRemarkHide(void);
void mdRemarkKill(FVPageView pageView);
/* Every label goes, with the handlers it put on the viewer's widgets. */
void mdRemarkKillAll(void);

/* Platform switches. */
ASBool mdSelectPageRange(PDDoc doc, int32_t *first, int32_t *last);
/* Link creation from page text: off on this platform. A port that offers
   it, or a test, turns it on before the plug-in is initialised. */
ASBool mdEnableCreateUrlKnots(void);
void mdSetEnableCreateUrlKnots(ASBool on);

FVCursor mdGetCursor(int32_t kind);
uint32_t mdGetBitmap(int32_t kind);
void mdReleaseCursor(FVCursor cursor);
void mdReleaseBitmap(uint32_t picture);

ASBool mdOpenURLIsEnabled(void);
ASBool mdGetUseToolPref(void);
ASBool mdGetUseProgPref(void);
void mdGetSavedDriverName(char *buffer, uint32_t size);
const char *mdGetSavedAppSpecification(ASBool ask);
void mdPrefs(void);

/* Progress of the platform's own; on this platform there is none. */
void *mdBeginWebProgress(void);
ASBool mdUpdateWebProgress(void *platform, int32_t base, int32_t current, int32_t total);
void mdEndWebProgress(void *platform);
ASBool mdWebProgressDidCancel(void *platform);

#endif
