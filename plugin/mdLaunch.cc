// Asking whether to start a browser, and starting it.

#include "mdLaunch.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "PIMain.h"
#include "ShellQuote.h"
#include "mdUnix.h"

int mdAskLaunch(uint32_t questionId, uint32_t launchId, uint32_t cancelId, uint32_t tryAgainId) {
  char question[256], launch[32], cancel[32], tryAgain[32];
  mdGetString(questionId, question, sizeof question);
  mdGetString(launchId, launch, sizeof launch);
  mdGetString(cancelId, cancel, sizeof cancel);
  mdGetString(tryAgainId, tryAgain, sizeof tryAgain);
  int16_t chosen = FVAlert(kFVIconNote, question, launch, cancel, tryAgain, true);
  if (chosen == kMDLaunch || chosen == kMDLaunchTryAgain) return chosen;
  return kMDLaunchCancel;
}

// The shell ends once the browser is in the background, so waiting for it
// leaves no child behind.
ASBool mdLaunchInBackground(const char *displayName, const std::vector<std::string> &words) {
  std::string line = "DISPLAY=" + ShellQuote(displayName != NULL ? displayName : "");
  for (const std::string &word : words) line += " " + ShellQuote(word);
  line += " &";
  fflush(NULL);
  if (system(line.c_str()) == -1) {
    fprintf(stderr, "Netlace: cannot start %s: %s\n", words.empty() ? "" : words[0].c_str(),
            strerror(errno));
    return false;
  }
  return true;
}
