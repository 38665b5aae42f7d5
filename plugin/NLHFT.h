/*
 * The table "NetLace" that Netlace exports to other plug-ins: web drivers
 * register through it, and it offers web progress, the configured browser
 * and opening a URL through the current driver.
 */
#ifndef NETLACE_NLHFT_H
#define NETLACE_NLHFT_H

#include "PIHost.h"

#define kNLHFTName "NetLace"
#define kNLHFTVersion 1u

enum {
  kNLRegisterWebDriverSEL = 1,
  kNLBeginWebProgressSEL = 2,
  kNLUpdateWebProgressSEL = 3,
  kNLEndWebProgressSEL = 4,
  kNLGetAppSpecifierSEL = 5,
  kNLWebProgressDidCancelSEL = 6,
  kNLWWWOpenURLSEL = 7,
  kNLHFTNumSelectors = 7
};

/* A kind of 2779 chains the driver: it sees every URL before the current
   driver and never becomes current itself. */
#define kWDChainedDriver 2779u

typedef ASBool (*WDSupportPredicateProc)(void *rock, const char *browserPath);
typedef uint16_t (*WDFollowLinkProc)(void *rock, FVDoc doc, const char *url,
                                     const char *postData);
typedef ASBool (*WDBecomeDriverProc)(void *rock, ASBool on);
typedef void (*WDFrontProc)(void *rock);
typedef void (*WDOptionsProc)(void *rock);
typedef ASBool (*WDIsDriverBusyProc)(void *rock);

/* A driver's procedures; the registry keeps the driver's own record. */
typedef struct WebDriverProcs {
  uint32_t firstWord; /* not interpreted */
  uint32_t kind;
  WDSupportPredicateProc SupportPredicate;
  WDFollowLinkProc FollowLink;
  WDBecomeDriverProc BecomeDriver;
  WDFrontProc Front;
  WDOptionsProc Options;           /* may be none */
  WDIsDriverBusyProc IsDriverBusy; /* may be none */
} WebDriverProcs;

typedef void *WebProgress;

typedef ASBool (*NLRegisterWebDriverProc)(const char *name, void *rock,
                                          WebDriverProcs *procs);
typedef WebProgress (*NLBeginWebProgressProc)(void);
typedef ASBool (*NLUpdateWebProgressProc)(WebProgress handle, uint32_t ignored,
                                          int32_t base, int32_t current, int32_t total,
                                          ASBool done);
typedef WebProgress (*NLEndWebProgressProc)(WebProgress handle);
typedef const char *(*NLGetAppSpecifierProc)(ASBool ask);
typedef ASBool (*NLWebProgressDidCancelProc)(WebProgress handle);
typedef uint16_t (*NLWWWOpenURLProc)(FVDoc doc, const char *url, const char *postData);

#endif
