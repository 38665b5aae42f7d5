/*
 * What the browser drivers share on this platform: the question asked when
 * no browser answers, and starting a browser from a shell command line.
 */
#ifndef NETLACE_MDLAUNCH_H
#define NETLACE_MDLAUNCH_H

#include <string>
#include <vector>

#include "PIHost.h"

enum { kMDLaunch = 1, kMDLaunchCancel = 2, kMDLaunchTryAgain = 3 };

/* The driver's question with its three buttons (string ids), as a note
   with a beep; a close by the window manager counts as Cancel. */
int mdAskLaunch(uint32_t questionId, uint32_t launchId, uint32_t cancelId, uint32_t tryAgainId);

/* Runs "DISPLAY=<display> <word>... &" through the shell, each value quoted
   so that it stays one word and runs nothing; the browser is not waited
   for. False, said on standard error, when no shell could be started. */
ASBool mdLaunchInBackground(const char *displayName, const std::vector<std::string> &words);

#endif
