// The Netscape driver: its registration and how it follows a link.

#include "miNetscape.h"

#include "NLHFT.h"
#include "PIMain.h"
#include "mdNetscape.h"
#include "miLink.h"

namespace {

WebDriverProcs NetscapeWDV;
NetscapeRock *sRock;  // the registry holds it but never frees it

}  // namespace

// Data to post is passed on and ignored: the remote control only opens.
uint16_t miNetscapeFollowLink(void *rock, FVDoc doc, const char *url, const char *postData) {
  miURIFollowLink(doc, mdNetscapeFollowLink, url, postData, rock);
  return 1;
}

ASBool RegisterNetscape(void) {
  gNLHFT = PIFindHFT(ASAtomFromString(kNLHFTName), 0);
  if (gNLHFT == NULL) return false;
  NetscapeWDV.firstWord = 0;
  NetscapeWDV.kind = 0;
  NetscapeWDV.SupportPredicate =
      PINewCallback(WDSupportPredicateProc, mdNetscapeSupportPredicate);
  NetscapeWDV.FollowLink = PINewCallback(WDFollowLinkProc, miNetscapeFollowLink);
  NetscapeWDV.BecomeDriver = PINewCallback(WDBecomeDriverProc, mdNetscapeBecomeDriver);
  NetscapeWDV.Front = PINewCallback(WDFrontProc, mdNetscapeFront);
  NetscapeWDV.Options = NULL;
  NetscapeWDV.IsDriverBusy = PINewCallback(WDIsDriverBusyProc, mdNetscapeIsDriverBusy);
  NetscapeRock *rock = mdGetPlatformRock();
  if (rock == NULL) return false;
  ASBool registered = HFT_PROC(gNLHFT, kNLRegisterWebDriverSEL, NLRegisterWebDriverProc)(
      "Netscape", rock, &NetscapeWDV);
  if (!registered) {
    mdReleasePlatformRock(rock);
    return false;
  }
  ReleaseNetscape();
  sRock = rock;
  return true;
}

void ReleaseNetscape(void) {
  mdReleasePlatformRock(sRock);
  sRock = NULL;
}
