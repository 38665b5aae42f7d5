// Fixtures for the installed-font tests, on top of the font-file tests'
// own: real URW fonts in the forms the installers write, shell commands,
// and the makepsres stand-in on the search path.
#ifndef TESTS_INSTALLED_INSTALLEDFIXTURES_H
#define TESTS_INSTALLED_INSTALLEDFIXTURES_H

#include "../FontFixtures.h"
#include "../TestFiles.h"

#include <string>
#include <vector>

std::string UrwPfb(const std::string& fontName);  // kUrwPfbDir/NAME.pfb
std::string UrwAfm(const std::string& fontName);  // kUrwAfmDir/NAME.afm

// Writes the PFA form of a URW font (made by t1utils' t1ascii) to `path`.
void WriteUrwPfa(const std::string& fontName, const std::string& path);

// A font package D/fonts/F.font with F.pfa and F.afm, as an install leaves it.
void InstallUrwPackage(const std::string& resourceDir, const std::string& fontName);

bool Exists(const std::string& path);
std::vector<std::string> Lines(const std::string& text);

// A word for a test's own shell command lines, in single quotes.
std::string Sh(const std::string& word);

// Runs a shell command line; its standard output and error together.
std::string RunCommand(const std::string& command, int* status = nullptr);

// A directory holding the makepsres stand-in under both its names
// (makepsres, mkpsres), made once per test process.
const std::string& MakepsresBinDir();

// Puts that directory first on PATH, as the installers' users have it.
void PutMakepsresOnPath();

#endif
