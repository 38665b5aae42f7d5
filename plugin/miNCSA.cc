// The NCSA Mosaic driver: its registration and how it follows a link.

#include "miNCSA.h"

#include "NLHFT.h"
#include "PIMain.h"
#include "mdNCSA.h"
#include "miLink.h"

namespace {

WebDriverProcs NCSAWDV;
NCSARock *sRock;  // the registry holds it but never frees it

}  // namespace

// Data to post is passed on: the browser's interface can post.
uint16_t miNCSAFollowLink(void *rock, FVDoc doc, const char *url, const char *postData) {
  miURIFollowLink(doc, mdNCSAFollowLink, url, postData, rock);
  return 1;
}

ASBool RegisterNCSA(void) {
  gNLHFT = PIFindHFT(ASAtomFromString(kNLHFTName), 0);
  if (gNLHFT == NULL) return false;
  NCSAWDV.firstWord = 0;
  NCSAWDV.kind = 0;
  NCSAWDV.SupportPredicate = PINewCallback(WDSupportPredicateProc, mdNCSASupportPredicate);
  NCSAWDV.FollowLink = PINewCallback(WDFollowLinkProc, miNCSAFollowLink);
  NCSAWDV.BecomeDriver = PINewCallback(WDBecomeDriverProc, mdNCSABecomeDriver);
  NCSAWDV.Front = PINewCallback(WDFrontProc, mdNCSAFront);
  NCSAWDV.Options = NULL;
  NCSAWDV.IsDriverBusy = PINewCallback(WDIsDriverBusyProc, mdNCSAIsDriverBusy);
  NCSARock *rock = mdGetNCSARock();
  if (rock == NULL) return false;
  ASBool registered = HFT_PROC(gNLHFT, kNLRegisterWebDriverSEL, NLRegisterWebDriverProc)(
      "NCSA", rock, &NCSAWDV);
  if (!registered) {
    mdReleaseNCSARock(rock);
    return false;
  }
  ReleaseNCSA();
  sRock = rock;
  return true;
}

void ReleaseNCSA(void) {
  mdReleaseNCSARock(sRock);
  sRock = NULL;
}
