// Plain functions over path strings and files that both programs share:
// file-type tests, the writability probe, the nearest existing ancestor,
// creation of missing directories, path expansion, backup names and the
// byte-order helpers for the little-endian fields of disc files.
//
// Truth results are 1 or 0. Results that say "static" live in a buffer of
// the function, valid until its next call; callers copy them at once.
// Paths of any length are accepted (the buffers grow).
#ifndef FONTFILES_FILEUTILS_H
#define FONTFILES_FILEUTILS_H

#include <cstdint>
#include <cstdio>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

// 1 when the string is strictly longer than the suffix and ends with it
// (byte for byte, case matters).
int PathHasExtension(const char* string, const char* suffix);

int IsDirectory(const char* path);  // a directory (links followed)
int IsFile(const char* path);       // a regular file (links followed)
int IsSymLink(const char* path);    // the path itself is a symbolic link
int FileExists(const char* path);   // stat() succeeds
// Read and execute bits set for owner, group and others alike (0555).
int ExecutableFileExists(const char* path);

// Opens the path for reading when it is a regular file (links followed). It
// is looked at before it is opened and again once open, so that a pipe or a
// device is refused unread and without waiting on it. The descriptor
// (close-on-exec; its O_NONBLOCK, which reads of a regular file do not heed,
// is left set) with *st filled in; -1 with errno set: EISDIR for a
// directory, EINVAL for anything else that is not a regular file.
int OpenRegularFile(const char* path, struct stat* st);
// The same as a stream for binary reading, with the file's size in *size
// when asked for; NULL with errno set.
FILE* OpenRegularFileStream(const char* path, off_t* size = nullptr);

// Creates and removes the probe file ".KWR.Test" in the directory.
int WritableDirectory(const char* directory);
// WritableDirectory of the path when it exists, else of GetRootPath(path).
int IsDestinationWritable(const char* path);

// The file's directory ends in ".font".
int IsFontPackage(const char* path);
// The path holds a '/' and ends in ".font".
int IsFontPackageDirectory(const char* path);
// The path ends in "/fonts" and holds at least one font package directory.
int IsFontsDirectoryContainingFontPackages(const char* path);

// Nearest existing ancestor of the path (the path itself when it exists);
// "/" when nothing of it exists. Static.
const char* GetRootPath(const char* path);
// The path cut at its last '/': "/" stays "/", a name without '/' stays as
// it is, "/a" gives "". malloc'ed; the caller frees it.
char* GetParentDirectory(const char* path);
// Creates with mode 0755 each directory from the existing prefix (as
// GetRootPath gives it) down to the full path. mkdir errors are not
// reported: callers test the full path afterwards where it matters.
void MakeIntermediateDirectories(const char* existingPrefix, const char* fullPath);

// The file holds the text and nothing else afterwards: written whole under
// a temporary name and renamed into place (a new file gets mode 0644).
int WriteFile(const char* path, const char* text);
// st_size, or -1 when stat() fails.
off_t FileSize(const char* path);
// ASCII upper case to lower case, in place.
void string2lower(char* string);

// Expands the path specification as the shell's echo would (variables, a
// leading ~, globs; words joined by one blank) without ever running a
// command: a specification that asks for command substitution or holds a
// shell operator is refused, and so is any use of '$' but a plain variable
// ($NAME, ${NAME}). A variable or ~ gives exactly its value, never split
// into words or matched as a pattern. malloc'ed result, or NULL.
char* GetPath(const char* specification);

// Every run of '/' becomes one '/', in place.
void remove_double_slash(char* path);
// The path with every run of '/' made one and no '/' at its end ("/" stays),
// for telling whether two spellings name one directory.
std::string NormalisedPath(std::string path);
// "NAME.bak", or "NAME.bakN" with the smallest N from 1 that names no file.
// Static.
const char* getBackupString(const char* name);

uint16_t swap_bytes_of_ushort(uint16_t value);
uint32_t swap_bytes_of_ulong(uint32_t value);

// Values of the disc's files, assembled from their bytes so that they read
// the same on any host.
uint16_t LittleEndian16(const unsigned char* bytes);
uint32_t LittleEndian32(const unsigned char* bytes);
uint32_t BigEndian32(const unsigned char* bytes);

#endif
