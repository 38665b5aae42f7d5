// The readme an install leaves in a resource directory, and the byte sums
// that tell texts apart cheaply.
#ifndef INSTALLER_README_H
#define INSTALLER_README_H

#include "InstallerData.h"

#include <string>

// The sum of the text's bytes up to its NUL, kept in 8 bits.
unsigned char CheckSum(const char* text);
// CheckSum of the file's whole content; 0 when it cannot be read.
unsigned char FileCheckSum(const char* path);

// The readme message filled with the installer's root directory.
std::string ReadmeText(const InstallerData* record);

// Writes P/readme unless the same text is there already; a failure is
// shown in the error dialog.
void WriteReadme(InstallerData* record, const char* installPath);

#endif
