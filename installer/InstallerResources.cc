/*
 * Fills the installer's record from the command line and the X resource database. The option table
 * turns arguments into database entries, and ReadInstallerResources reads that database twice:
 * once into the record itself, once into its message block. Directories left unset or relative are
 * completed after the first read. RegisterInstallTypeConverter has to run before that, because the
 * install type arrives as a string. Later, InstallerMessage finds a text by its field and relies
 * on the text table having the same order as the message block.
 */
#include "InstallerResources.h"

#include "InstallHost.h"
#include "UserContext.h"

#include <X11/StringDefs.h>
#include <Xm/Xm.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

#define OPTION(option, specifier, kind, value)                                                 \
    {                                                                                          \
        const_cast<char*>(option), const_cast<char*>(specifier), kind,                         \
            (XPointer)(value)                                                                   \
    }

// The leading dot makes Xrm put the application name in front, so a specifier has an effect only
// if it matches a resource name in behaviourResources. With -splashtime 8 the database holds the
// string 8, which Xt converts to an int when the record is read.
XrmOptionDescRec kernwright_options[] = {
    OPTION("-rootdirectory", ".rootDirectory", XrmoptionSepArg, nullptr),
    OPTION("-rootDirectory", ".rootDirectory", XrmoptionSepArg, nullptr),
    OPTION("-iconX", ".iconX", XrmoptionSepArg, nullptr),
    OPTION("-iconY", ".iconY", XrmoptionSepArg, nullptr),
    OPTION("-iconic", ".iconic", XrmoptionNoArg, "TRUE"),
    OPTION("+iconic", ".iconic", XrmoptionNoArg, "FALSE"),
    // Read by no resource: it has no effect.
    OPTION("-debug", ".debug", XrmoptionNoArg, "TRUE"),
    OPTION("-installfrom", ".installFromDirectory", XrmoptionSepArg, nullptr),
    OPTION("-installFrom", ".installFromDirectory", XrmoptionSepArg, nullptr),
    OPTION("-dpsdefaults", ".dpsDefaults", XrmoptionSepArg, nullptr),
    OPTION("-dpsDefaults", ".dpsDefaults", XrmoptionSepArg, nullptr),
    OPTION("-siteDefaults", ".siteDefaults", XrmoptionSepArg, nullptr),
    OPTION("-sitedefaults", ".siteDefaults", XrmoptionSepArg, nullptr),
    OPTION("-splashtime", ".splashTime", XrmoptionSepArg, nullptr),
    OPTION("-qen", ".qen", XrmoptionSepArg, nullptr),
    OPTION("-purchaser", ".qen", XrmoptionSepArg, nullptr),
};
const Cardinal kernwright_option_count = XtNumber(kernwright_options);

// Position ties a text to its field: entry i is stored at i times the pointer size in
// InstallerMessages, so a new text goes at the same place in both. The %s and %d of a built-in
// text must agree in number and order with the arguments its callers pass.
const InstallerMessageText installer_message_texts[] = {
    {"addPsResPath",
     "You have just added fonts to a directory not currently\n"
     "specified by your PSRESOURCEPATH environment variable.\n"
     "See the Vorel Kernwright User Guide chapter entitled\n"
     "Giving Vorel Applications Access to Installed Fonts for\n"
     "instructions on how to set the PSRESOURCEPATH environment\n"
     "variable.",
     nullptr},
    {"addFontPath",
     "You have just added fonts to a directory not currently\n"
     "searched by the X server.  See the Vorel Kernwright User\n"
     "Guide chapter entitled Giving the X Window System Access to\n"
     "Installed Fonts for instructions on how to make this\n"
     "directory a permanent directory searched by the X server.",
     nullptr},
    {"noFontsSelected", "No Fonts Selected", nullptr},
    {"noDPSExtension", "No DPS extension in server", nullptr},
    {"noneInstalled", "None Installed", nullptr},
    {"unableToDownload", "Unable to download", "Unable To Download"},
    {"outOfMemory", "Out of memory", nullptr},
    {"cannotRemove", "Cannot remove", "Cannot Remove"},
    {"undoableAction",
     "This action will remove all the fonts in the Selected Fonts list. \n"
     "Would you like to continue?",
     nullptr},
    {"cantCreatePath", "Path doesn't exist and you don't have permission to create it", nullptr},
    {"createPath", "Path doesn't exist -- create it?", nullptr},
    {"notADirectory", "Not a directory\nPlease choose a directory", nullptr},
    {"noInstallPermission", "You don't have permission to install in this directory", nullptr},
    {"unableInstall", "Unable to install", nullptr},
    {"noPath", "No Path", "No Path "},
    {"bitmapError", "Bitmap Error", nullptr},
    {"cantFindScripts", "Cannot find scripts directory. Check installation", nullptr},
    {"cantFindBin", "Cannot find bin directory. Using the system supplied makepsres.", nullptr},
    {"cannotLink", "Cannot link", nullptr},
    {"invalidDirectory", "Invalid directory!\nYou may only search for directories in",
     "Invalid directory!\nYou can only install from"},
    {"errorProcessing", "Error Processing", "Error processing"},
    {"printoutAppear",
     "The list of fonts installed on printer %s is currently being printed.", nullptr},
    {"alreadyExists", "This path already exists as a destination directory", nullptr},
    {"font", "Font:", nullptr},
    {"file", "File:", nullptr},
    {"type", "Type:", "File Type:"},
    {"size", "Size:", nullptr},
    {"owner", "Owner:", nullptr},
    {"relatedFiles", "Related Files:", nullptr},
    {"readme",
     "The Type 1 fonts in this directory were installed using Vorel Kernwright.\n"
     "Vorel Kernwright lets you add, delete and list Type 1 fonts, and\n"
     "download fonts to your PostScript printer.\n"
     "\n"
     "To launch Vorel Kernwright, at the command line type:\n"
     "\n"
     "   % kernwright\n"
     "\n"
     "The Vorel Kernwright Online User Guide should be present in\n"
     "\n"
     "   %s/doc\n",
     nullptr},
    {"documentInfo",
     "Vorel Kernwright is a graphical software application\n"
     "that lets you install and manage Type 1 fonts on UNIX and\n"
     "download fonts to your PostScript printer.\n"
     "\n"
     "Using Vorel Kernwright, you can install Type 1 fonts\n"
     "for use with Display PostScript based applications and\n"
     "X Window System applications using standard X font calls.\n"
     "\n"
     "Vorel Kernwright installs Type 1 fonts provided on\n"
     "CD-ROMs from Vorel Systems, including fonts distributed\n"
     "with Vorel UNIX applications and the Vorel Glyphora CD-ROM.\n"
     "\n"
     "For more information about this application, see the\n"
     "Vorel Kernwright Online User Guide in\n"
     "%s/doc.\n",
     "Vorel(TM) Kernwright is a graphical software application\n"
     "that lets you install and manage Type 1 fonts on UNIX(R) and\n"
     "download fonts to your PostScript(TM) printer.\n"
     "\n"
     "Using Vorel Kernwright, you can install Type 1 fonts\n"
     "for use with Display PostScript based applications and\n"
     "X Window System(TM) applications using standard X font calls.\n"
     "\n"
     "Vorel Kernwright installs Type 1 fonts provided on\n"
     "CD-ROMs from Vorel Systems, including fonts distributed\n"
     "with Vorel UNIX applications and the Vorel Glyphora CD-ROM.\n"
     "\n"
     "For more information about this application, see the\n"
     "Vorel Kernwright Online User Guide in\n"
     "%s/doc."},
    {"fontAlreadyExists", "Font \"%s\" already exists in %s. Overwrite?", nullptr},
    {"noDpsOrFonts",
     "DPS is not present and no fonts installed.\n"
     "Check your PSRESOURCEPATH environment variable.",
     nullptr},
    {"cantPreview", "Cannot preview fonts because DPS is not present.", nullptr},
    {"install", "Install", nullptr},
    {"remove", "Remove", nullptr},
    {"interrupt", "Interrupt", nullptr},
    {"largeInstall",
     "You are installing %d fonts.\n"
     "If you decide to discontinue installation,\n"
     "press the Interrupt key",
     "You are installing %d fonts.\n"
     "This may take a while\n"
     "If you decide to discontinue installation,\n"
     "press the Interrupt key."},
    {"errorWriting", "Error writing ", nullptr},
    {"selectAllMessage",
     "\"Select All\" adds all the fonts in your current directory\n"
     "and any subdirectories to the Selected Fonts List.\n"
     "Your current directory is %s\n"
     "\n"
     "Continue?",
     nullptr},
    {"selectAll", "Select All... ", "Select All..."},
    {"uprMsg", kInstallerUprHeader, nullptr},
    {"qenLaunch", "Launching Quenmark Vezavuzez",
     "Vorel Kernwright has detected a Quenmark CD-ROM in your CD-ROM drive\n"
     "and can automatically launch the Quenmark Vezavuzez application.\n"
     "\n"
     "The Vezavuzez is used to browse, order and install Vorel\n"
     "Type 1 fonts from the Quenmark CD-ROM."},
    {"noFontsFound",
     "Select All found no fonts in %s\n"
     "or its subdirectories.",
     nullptr},
};
const Cardinal installer_message_count = XtNumber(installer_message_texts);

// Stops the build when a field or a text is added on one side only. Two swapped entries still
// pass, so the order has to be checked by hand.
static_assert(sizeof(InstallerMessages) == XtNumber(installer_message_texts) * sizeof(char*),
              "one text per field of the message block");

namespace {

// Size and offset come from the field itself, so moving a field in InstallerData needs no change
// here. The resource type has to fit the field's C type, which the macro does not check.
#define RESOURCE(name, cls, type, field, defaultType, value)                                   \
    {                                                                                          \
        const_cast<char*>(name), const_cast<char*>(cls), const_cast<char*>(type),              \
            sizeof(((InstallerData*)nullptr)->field), offsetof(InstallerData, field),          \
            const_cast<char*>(defaultType), (XtPointer)(value)                                  \
    }

// One spelling for the resource table, the converter registration and the warning; Xt finds the
// converter by this name.
const char installTypeName[] = "InstallType";

// XtRImmediate takes the value as it stands, while an XtRString default goes through the converter
// for the resource's type, so "20" becomes the int 20 and "UNIX" becomes INSTALL_UNIX. A null
// default leaves the field null when nothing sets it; ReadInstallerResources then fills in
// dpsDefaults and dpsRootDefaults, but siteDefaults stays null.
XtResource behaviourResources[] = {
    RESOURCE("iconX", "IconX", XtRInt, iconX, XtRImmediate, -1),
    RESOURCE("iconY", "IconY", XtRInt, iconY, XtRImmediate, -1),
    RESOURCE("iconic", "Iconic", XtRBoolean, iconic, XtRString, "FALSE"),
    RESOURCE("dpsDefaults", "DpsDefaults", XtRString, dpsDefaults, XtRString, nullptr),
    RESOURCE("dpsRootDefaults", "DpsRootDefaults", XtRString, dpsRootDefaults, XtRString,
             nullptr),
    RESOURCE("siteDefaults", "SiteDefaults", XtRString, siteDefaults, XtRString, nullptr),
    RESOURCE("rootDirectory", "RootDirectory", XtRString, rootDirectory, XtRString, "."),
    RESOURCE("commandName", "CommandName", XtRString, commandName, XtRString, "kernwright"),
    RESOURCE("installFromDirectory", "InstallFromDirectory", XtRString, installFromDirectory,
             XtRString, "/cdrom"),
    RESOURCE("installType", "InstallType", installTypeName, installType, XtRString, "UNIX"),
    RESOURCE("splashTime", "SplashTime", XtRInt, splashTime, XtRString, "5"),
    RESOURCE("installLargeNumber", "InstallLargeNumber", XtRInt, installLargeNumber,
             XtRString, "20"),
    RESOURCE("qen", "Qen", XtRString, qen, XtRString, "/cdrom/cdrom0/unix_sun/qen"),
    RESOURCE("promptToMigrate", "PromptToMigrate", XtRBoolean, promptToMigrate, XtRString,
             "True"),
};

// The message resources, made once from the text table: each of class equal
// to its name with the first letter in upper case.
std::vector<XtResource>& messageResources()
{
    // Static because the XtResource entries point into these strings, which must stay valid for as
    // long as the list is used.
    static std::vector<std::string> classes;
    static std::vector<XtResource> resources;
    if (!resources.empty())
        return resources;
    // Reserving the full count keeps the strings from moving. Short names are commonly held inside
    // the string object itself, so a reallocation would leave the class pointers already stored in
    // resources dangling.
    classes.reserve(installer_message_count);
    for (Cardinal i = 0; i < installer_message_count; i++) {
        const InstallerMessageText& text = installer_message_texts[i];
        classes.push_back(text.name);
        classes.back()[0] = static_cast<char>(toupper(static_cast<unsigned char>(text.name[0])));
        // The offset counts from the message block, not from the record: createPath is entry 10,
        // so with 8-byte pointers its text lands at byte 80. When no resource is set the field
        // receives a pointer to the built-in literal, so message texts must not be modified or
        // freed.
        resources.push_back({const_cast<char*>(text.name), &classes.back()[0],
                             const_cast<char*>(XtRString), sizeof(char*),
                             static_cast<Cardinal>(i * sizeof(char*)),
                             const_cast<char*>(XtRString), const_cast<char*>(text.builtin)});
    }
    return resources;
}

// Turns a pointer to member into the field's position, which is also its index in the text table.
// For noPath, with 8-byte pointers, the distance from the block's start is 112 bytes, and 112 / 8
// gives 14.
Cardinal indexOf(char* InstallerMessages::*field)
{
    static const InstallerMessages block{};
    return static_cast<Cardinal>((reinterpret_cast<const char*>(&(block.*field)) -
                                  reinterpret_cast<const char*>(&block)) /
                                 sizeof(char*));
}

} // namespace

// The record's toplevel must already be set, since Xt finds the database through it. Directories
// completed here point into static strings, so the record does not own them and they must not be
// freed.
void ReadInstallerResources(InstallerData* record)
{
    XtGetApplicationResources(record->toplevel, record, behaviourResources,
                              XtNumber(behaviourResources), nullptr, 0);
    // Unset, the resource directories are the system's as the user context
    // names it, so that the test build's lie in the test's tree.
    static std::string userDefaults, rootDefaults;
    const std::string& share = GetUserContext().sharePsres;
    // Only null means unset; an empty string is kept. If share is /opt/psres, the result is
    // $HOME/psres:/opt/psres, with $HOME left unexpanded in the string.
    if (!record->dpsDefaults) {
        userDefaults = "$HOME/psres:" + share;
        record->dpsDefaults = &userDefaults[0];
    }
    if (!record->dpsRootDefaults) {
        rootDefaults = share;
        record->dpsRootDefaults = &rootDefaults[0];
    }
    // The chooser's confinement compares absolute paths: a relative
    // install-from directory is taken from where the program was started.
    static std::string installFrom;
    const char* from = record->installFromDirectory;
    if (from && *from && *from != '/') {
        char cwd[PATH_MAX];
        // Started in /work with the value fonts, the directory becomes /work/fonts; started in /,
        // the extra slash is left out and it becomes /fonts. If getcwd fails, the relative path
        // stays.
        if (getcwd(cwd, sizeof cwd)) {
            installFrom = std::string(cwd) + (strcmp(cwd, "/") == 0 ? "" : "/") + from;
            record->installFromDirectory = &installFrom[0];
        }
    }
    std::vector<XtResource>& messages = messageResources();
    // The base is the message block because the offsets in this list start there; passing the
    // record would overwrite its first fields.
    XtGetApplicationResources(record->toplevel, &record->messages, messages.data(),
                              static_cast<Cardinal>(messages.size()), nullptr, 0);
}

// Follows the Xt converter protocol: the caller may supply a buffer in to or leave its address
// null, and to->size tells it how many bytes the value takes. "next" matches NEXT without regard
// to case and yields 1.
Boolean str_to_installtype(Display* display, XrmValue*, Cardinal* argCount, XrmValue* from,
                           XrmValue* to, XtPointer*)
{
    if (*argCount != 0)
        XtAppWarningMsg(XtDisplayToApplicationContext(display), "wrongParameters",
                        "str_to_installtype", "XtToolkitError",
                        "String to install_type conversion needs no args", nullptr, nullptr);
    static const struct {
        const char* name;
        int value;
    } types[] = {{"UNIX", INSTALL_UNIX}, {"NEXT", INSTALL_NEXT}, {"BOTH", INSTALL_BOTH}};
    const char* text = static_cast<const char*>(static_cast<void*>(from->addr));
    for (const auto& type : types) {
        if (!text || strcasecmp(text, type.name) != 0)
            continue;
        // Storage for callers that supply no buffer. It has to outlive the call, and the next such
        // conversion overwrites it, so the value must be copied before then.
        static int value;
        if (!to->addr) {
            value = type.value;
            to->addr = reinterpret_cast<XPointer>(&value);
        } else if (to->size < sizeof(int)) {
            // The False here reports a buffer that is too small, not a bad string: the needed size
            // goes back in to->size and no warning is given.
            to->size = sizeof(int);
            return False;
        } else {
            *reinterpret_cast<int*>(to->addr) = type.value;
        }
        to->size = sizeof(int);
        return True;
    }
    XtDisplayStringConversionWarning(display, text, installTypeName);
    return False;
}

// Without this registration Xt cannot convert the installType string. No converter arguments are
// declared, so str_to_installtype expects a count of zero, and no destructor is needed because an
// int owns nothing.
void RegisterInstallTypeConverter(XtAppContext app)
{
    XtAppSetTypeConverter(app, XtRString, installTypeName, str_to_installtype, nullptr, 0,
                          XtCacheAll, nullptr);
}

// The same member pointer selects both the record's text, which a resource may have replaced, and
// the built-in text behind it. Arguments go in the order of the template's conversions: for
// fontAlreadyExists the font first, then the directory.
std::string InstallerMessage(const InstallerData* record, char* InstallerMessages::*field,
                             std::initializer_list<MessageArg> args)
{
    return FillMessage(record->messages.*field, installer_message_texts[indexOf(field)].builtin,
                       args);
}
