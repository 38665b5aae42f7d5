// The tests' one scratch directory: a directory of the test's own in the
// temporary directory ($TMPDIR, else /tmp), named after a tag, removed with
// all it holds when the object goes. No toolkit: every test links it.
#ifndef TESTS_HARNESS_SCRATCHDIRECTORY_H
#define TESTS_HARNESS_SCRATCHDIRECTORY_H

#include <string>
#include <vector>

namespace harness {

// Who must reach what the directory holds. A test that runs part of itself
// as another user needs a folder that user may enter: $TMPDIR when every
// folder above it lets others through, else /tmp (a TMPDIR inside a folder
// closed to others, as a private clone's build tree may give).
enum class Reach { Owner, Everyone };

// A pattern for mkdtemp or mkstemp in the temporary directory: "<$TMPDIR,
// else /tmp>/<tag>-XXXXXX", for a test that keeps its directory otherwise.
std::string temporaryPattern(const std::string& tag, Reach reach = Reach::Owner);

// A folder made outside the test's own temporary directory (in /tmp, for
// another user to reach) is listed in that directory, in this file, so that
// it goes with it however the test ends (tests/harness/WithPrivateTmpdir.cc).
extern const char kOutsideFoldersFile[];
void listOutsideFolder(const std::string& folder);
// The folders listed in `temporaryDirectory` that lie in /tmp and climb
// nowhere, as directories (no links).
std::vector<std::string> outsideFoldersOf(const std::string& temporaryDirectory);

class ScratchDirectory {
public:
    // Throws std::runtime_error when the directory cannot be made.
    explicit ScratchDirectory(const std::string& tag = "test", Reach reach = Reach::Owner);
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return _path; }
    std::string operator/(const std::string& name) const { return _path + "/" + name; }

private:
    std::string _path;
};

} // namespace harness

#endif
