// The programs' settings files in X resource syntax (the catalog program's
// preferences, the installer's ~/.kwrrc): dialogs put their lines into the
// file's database and write it back whole.
#ifndef FONTFILESUI_SETTINGSFILE_H
#define FONTFILESUI_SETTINGSFILE_H

#include "PsresPath.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <string>
#include <vector>

// Loads the file (none yet: an empty database), puts each line ("*name:value")
// in order and rewrites the file whole through a temporary name, mode 0600,
// values escaped so that they read back unchanged. 1 on success; 0 when the
// file could not be written, or exists but cannot be read (it is then left
// alone rather than replaced by these lines).
int PutSettingsLines(const char* path, const std::vector<std::string>& lines);

// Writes every entry of the database to the file whole, as PutSettingsLines
// does. 1 on success; 0 with errno saying why, the old file left as it was.
int WriteSettingsDatabase(const char* path, XrmDatabase database);

// Appends a value escaped so that the resource manager reads it back
// unchanged (leading blanks, backslashes, line breaks, control bytes).
void AppendResourceValue(std::string& out, const char* value, size_t size);

// The line "specifier:value" with the value escaped for the resource
// manager, so that text as typed (backslashes, line ends, leading blanks,
// control bytes) reads back unchanged through PutSettingsLines and the file.
std::string SettingsLine(const std::string& specifier, const std::string& value);

// The turnOffPrompt procedure of both programs' migration hosts: puts the
// host's promptOffLine into its settingsFile.
int WritePromptOffLine(PsresMigrationHost* host);

#endif
