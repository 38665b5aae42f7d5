// A shell command line run as system() runs it (/bin/sh -c, waited for),
// keeping what it writes on standard error so that a failure can be shown
// to the user with its own reason. Standard output stays the program's.
#ifndef FONTFILES_SHELLCOMMAND_H
#define FONTFILES_SHELLCOMMAND_H

#include <string>

struct ShellCommandResult {
    bool started = false;  // false: no child could be made (errorNumber says why)
    int errorNumber = 0;
    int status = -1;       // the wait status, as system() returns it
    std::string errors;    // its standard error (the first 64 KiB)

    // Ran and exited with status 0.
    bool succeeded() const;
    // What went wrong, in a line or a few: the command's own words when it
    // said any, else how it ended. Empty on success.
    std::string reason() const;
};

ShellCommandResult RunShellCommand(const std::string& command);

#endif
