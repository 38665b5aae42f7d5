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
  kMDStrVorelURL = 4,
  kMDStrCancel = 10,
  kMDStrErrorCantFind = 19,
  kMDStrErrorCantFindDriver = 20,
  kMDStrErrorLocalLink = 23,
  kMDStrErrorNullLink = 24,
  kMDStrErrorRelLink = 27,
  kMDStrErrorUnableToAllocate = 28,
  kMDStrNo = 56,
  kMDStrOkay = 58,
  kMDStrYes = 86
};

void mdGetString(uint32_t id, char *buffer, uint32_t size);
const char *mdDefaultString(uint32_t id);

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

ASBool mdInit(NLData *data);
void mdTerm(void);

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
