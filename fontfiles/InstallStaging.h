// Where an install from the disc puts the files it has not finished with:
// a private directory made for the install (mode 0700) under $TMPDIR, else
// /tmp, and removed with everything in it when the install is over. One
// left behind by a killed install is removed by the next.
#ifndef FONTFILES_INSTALLSTAGING_H
#define FONTFILES_INSTALLSTAGING_H

#include <string>

class InstallStaging {
public:
    InstallStaging();
    ~InstallStaging();
    InstallStaging(const InstallStaging&) = delete;
    InstallStaging& operator=(const InstallStaging&) = delete;

    bool ok() const { return !directory_.empty(); }
    const std::string& directory() const { return directory_; }
    // The directory the staging directory lives in, for messages: the
    // staging directory itself is gone by the time the user reads them.
    const std::string& parent() const { return parent_; }
    // Why the directory could not be made.
    const std::string& reason() const { return reason_; }

    // The staged copy of an item's data file: its file name lower-cased,
    // a last '_' turned into `lastLetter` ('b' for a font, so abc.pf_ is
    // staged as abc.pfb; 'e' for an archive).
    std::string StagedName(const char* itemFile, char lastLetter) const;

private:
    std::string parent_;
    std::string directory_;
    std::string reason_;
    int fd_ = -1;
};

#endif
