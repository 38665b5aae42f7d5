/* The PostScript resource database: which files hold the resources of a
 * given type (and name), as listed by the .upr files found along a resource
 * search path. Plain C interface; the database belongs to the library and
 * the strings it hands out stay valid until FreePSResourceStorage. */
#ifndef FONTPANEL_PSRESOURCE_H
#define FONTPANEL_PSRESOURCE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Resource type names. */
extern const char *PSResFontOutline;
extern const char *PSResFontPrebuilt;
extern const char *PSResFontAFM;
extern const char *PSResFontBDF;
extern const char *PSResFontFamily;
extern const char *PSResFontBDFSizes;
extern const char *PSResForm;
extern const char *PSResPattern;
extern const char *PSResEncoding;
extern const char *PSResProcSet;

/* Replaceable hooks. The library allocates and frees all its memory through
 * the first three; a program may point them at its own procedures before
 * the first call. */
typedef void *(*PSResMallocProc)(size_t size);
typedef void *(*PSResReallocProc)(void *ptr, size_t size);
typedef void (*PSResFreeProc)(void *ptr);
typedef void (*PSResFileWarningHandlerProc)(const char *fileName, const char *extraInfo);

extern PSResMallocProc PSResMalloc;
extern PSResReallocProc PSResRealloc;
extern PSResFreeProc PSResFree;
extern PSResFileWarningHandlerProc PSResFileWarningHandler;

/* Every reading operation takes a path override and a default path; either
 * may be null. A null resource name means every name. */

/* Entries of a type over all files, in file and section order. The two
 * arrays come from PSResMalloc and are the caller's to PSResFree; their
 * strings belong to the database. Returns 0 and leaves the arrays unset
 * when there is nothing. */
int ListPSResourceFiles(const char *psResourcePathOverride, const char *defaultPath,
                        const char *resourceType, const char *resourceName,
                        char ***resourceNamesReturn, char ***resourceFilesReturn);

/* Distinct type names over all files, in order of first appearance. The
 * array comes from PSResRealloc (null when there are none); its strings
 * belong to the database. */
int ListPSResourceTypes(const char *psResourcePathOverride, const char *defaultPath,
                        char ***resourceTypesReturn);

/* Called for each matching entry; a non-zero result stops the enumeration.
 * The strings are valid only during the call. */
typedef int (*PSResourceEnumerator)(const char *resourceType, const char *resourceName,
                                    const char *resourceFile, void *privateData);

void EnumeratePSResourceFiles(const char *psResourcePathOverride, const char *defaultPath,
                              const char *resourceType, const char *resourceName,
                              PSResourceEnumerator enumerator, void *privateData);

/* 1 when the database would have to be read again for these paths. */
int CheckPSResourceTime(const char *psResourcePathOverride, const char *defaultPath);

/* Policy 0 reads only the asked type and name, 1 (the default) the asked
 * type and the listed types in full, 2 every type in full. willList has no
 * effect. The null-terminated list is copied. */
void SetPSResourcePolicy(int policy, int willList, const char *const *resourceTypes);

int InSavedList(const char *resourceType);

/* 0 frees every entry read; non-zero also forgets the files and paths, so
 * that the next call reads the search path again. */
void FreePSResourceStorage(int everything);

#ifdef __cplusplus
}
#endif

#endif
