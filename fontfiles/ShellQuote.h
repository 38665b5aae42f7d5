// The one way a value enters a shell command line in this system: inside
// single quotes, each ' written as '\''. Paths, printer names, font names
// and URLs then reach the command unchanged, whatever they hold.
#ifndef FONTFILES_SHELLQUOTE_H
#define FONTFILES_SHELLQUOTE_H

#include <string>

std::string ShellQuote(const std::string& value);

#endif
