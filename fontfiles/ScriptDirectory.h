// The scripts directory below a program's root directory, where the
// printer scripts live: "qenprt.scr" for the catalog program,
// "VorelKernwrightPrinterScript" for the installer.
#ifndef FONTFILES_SCRIPTDIRECTORY_H
#define FONTFILES_SCRIPTDIRECTORY_H

// The catalog program's form: root followed by "/scripts" when that exists,
// else NULL (also for a missing root); the callers say so themselves. The
// result lives in a buffer of the module, valid until the next call.
const char* FindScriptDirectory(const char* rootDirectory);

// Shows a message to the user (the installer: its error dialog).
typedef void (*ScriptDirectoryMissingProc)(void* closure, const char* message);

// The installer's form: the same search, and when it finds nothing the
// program's message (its cantFindScripts text) goes to `missing` before
// NULL is returned.
const char* FindScriptDirectory(const char* rootDirectory, const char* message,
                                ScriptDirectoryMissingProc missing, void* closure);

#endif
