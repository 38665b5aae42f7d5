/*
 * Stateless callbacks that ignore their first argument, gathered in a table whose order must match
 * the fields of InstallDialogProcs.
 */
#include "ConsoleDialogs.h"

#include <cstdio>

namespace {

void Say(void*, const char* text) { fprintf(stderr, "%s\n", text); }
int Yes(void*, const char*) { return 1; }
int ThisFont(void*, const char*) { return 1; }
void Quiet(void*, const char*) {}
void Nothing(void*) {}

} // namespace

const InstallDialogProcs kConsoleDialogs = {Say, Say, Yes, ThisFont, Quiet, Nothing, Nothing};
