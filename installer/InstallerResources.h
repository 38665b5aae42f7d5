// The installer's resource vocabulary: its command-line options, the
// behaviour resources read into the record, the message texts with their
// built-in and fallback wording, and the String to InstallType converter.
#ifndef INSTALLER_INSTALLERRESOURCES_H
#define INSTALLER_INSTALLERRESOURCES_H

#include "InstallerData.h"
#include "MessageTemplate.h"

#include <X11/Intrinsic.h>

#include <initializer_list>
#include <string>

// The options of class Kernwright besides the toolkit's own.
extern XrmOptionDescRec kernwright_options[];
extern const Cardinal kernwright_option_count;

// One message resource: its name, its built-in text, and the text of the
// fallback list where that differs (else null). In the order of the
// message block.
struct InstallerMessageText {
    const char* name;
    const char* builtin;
    const char* fallback;
};
extern const InstallerMessageText installer_message_texts[];
extern const Cardinal installer_message_count;

// Reads the behaviour resources into the record and the message texts into
// its message block, from the database of the record's top-level shell.
void ReadInstallerResources(InstallerData* record);

// Registers str_to_installtype (results cached for all displays).
void RegisterInstallTypeConverter(XtAppContext app);

// String to InstallType: "UNIX", "NEXT" or "BOTH" in any case; anything
// else gives the toolkit's conversion warning and fails, so the resource
// keeps its default.
Boolean str_to_installtype(Display* display, XrmValue* args, Cardinal* argCount, XrmValue* from,
                           XrmValue* to, XtPointer* converterData);

// A message of the record that is a template, filled from args; its
// built-in text when the record's text asks for other conversions.
std::string InstallerMessage(const InstallerData* record, char* InstallerMessages::*field,
                             std::initializer_list<MessageArg> args);

#endif
