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

// The file as a resource database: none, with errno, when it does not exist
// or cannot be read, or is no regular file of at most kSettingsFileLimit
// bytes (EINVAL, EFBIG), so that a pipe or a device in its place is refused
// unread; an empty database for an empty file.
constexpr size_t kSettingsFileLimit = 1024 * 1024;
XrmDatabase ReadSettingsDatabase(const char* path);

// Why ReadSettingsDatabase refused a file, from its errno, for a message.
std::string SettingsFileProblem(int error);

// Loads the file (none yet: an empty database), puts each line ("*name:value")
// in order and rewrites the file whole through a temporary name, mode 0600,
// values escaped so that they read back unchanged. 1 on success; 0 when the
// file could not be written, or exists but cannot be read (it is then left
// alone rather than replaced by these lines).
int PutSettingsLines(const char* path, const std::vector<std::string>& lines);

// Where a file the user named is written: replaced through a temporary name
// beside it, or where the next read finds it (through a link to its target,
// in place when its folder takes no temporary file: RewriteUserFile).
enum class SettingsTarget { Replace, WhereRead };

// Writes every entry of the database to the file whole, as PutSettingsLines
// does. 1 on success; 0 with errno saying why, the old file left as it was
// (written where read: possibly cut short by a failed write in place).
int WriteSettingsDatabase(const char* path, XrmDatabase database,
                          SettingsTarget target = SettingsTarget::Replace);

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
