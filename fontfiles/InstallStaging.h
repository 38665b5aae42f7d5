// Where an install from the disc puts the files it has not finished with:
// a private directory made for the install (mode 0700) and removed with
// everything in it when the install is over.
#ifndef FONTFILES_INSTALLSTAGING_H
#define FONTFILES_INSTALLSTAGING_H

#include <string>

class InstallStaging {
public:
    InstallStaging();  // under $TMPDIR, else /tmp
    ~InstallStaging();
    InstallStaging(const InstallStaging&) = delete;
    InstallStaging& operator=(const InstallStaging&) = delete;

    bool ok() const { return !directory_.empty(); }
    const std::string& directory() const { return directory_; }

    // The staged copy of an item's data file: its file name lower-cased,
    // a last '_' turned into `lastLetter` ('b' for a font, so abc.pf_ is
    // staged as abc.pfb; 'e' for an archive).
    std::string StagedName(const char* itemFile, char lastLetter) const;

private:
    std::string directory_;
};

#endif
