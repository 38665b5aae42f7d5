// The manifest's statements for archive items (software and clip art) and
// the content of their entries.
#ifndef DISC_ARCHIVEMANIFEST_H
#define DISC_ARCHIVEMANIFEST_H

#include "Manifest.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

struct DiscSources;

// Product types of archive items.
bool IsArchiveType(int type);

// "archive CODE" has been read: TYPE STEM follow (the name is left); the
// caller checks the stem as it does a font's.
bool ReadArchiveItem(std::istringstream& in, DiscNode* node, std::string* why);

// "entry CODE" has been read: KIND DOSPATH [SOURCE] follow.
bool ReadArchiveEntry(std::istringstream& in, const std::string& manifestPath, DiscNode* node,
                      std::string* why);

// Writes the item's data file below the disc root. False with a message.
bool WriteArchiveItem(const DiscNode& node, const DiscSources& sources,
                      const std::filesystem::path& disc, std::string* error);

#endif
