// The interpreter on its own, asked what it permits once started: it
// refuses (its own answer, where the file system would allow it) to write
// where it wrote while starting, to make temporary files, to write,
// delete, rename or read anything but fonts. Each of these is a layer of
// its own: the agent's prologue, which hides more, is not in the way here.
#include <gtest/gtest.h>

#include "Harness.h"
#include "Interpreter.h"
#include "ScratchDirectory.h"

#include <fstream>
#include <sys/stat.h>

namespace dpsagent {
namespace {

class Collect : public Interpreter::Host {
  public:
    void output(const char* bytes, size_t size) override { text.append(bytes, size); }
    void message(const std::string&) override {}
    void request(const std::string&, std::string* answer) override { *answer = "ok"; }
    void painted(int, int, int, int) override {}
    void rasterChanging() override {}
    void rasterChanged() override {}
    std::string text;
};

// What the interpreter says to each case, one a line: the error's name, or
// "done".
std::string askEach(const std::string& scratch, const std::vector<std::string>& cases)
{
    // A prologue that keeps the path it may write while starting, as the
    // agent's keeps its pipe.
    const std::string prologue = "userdict /permitted (/dev/fd/@NOTICEFD@) put\n";
    harness::ChildResult result = harness::runForked([&] {
        Collect host;
        std::string problem;
        auto interpreter = Interpreter::start(host, prologue, scratch, &problem);
        if (!interpreter)
            return "no interpreter: " + problem;
        for (const std::string& c : cases) {
            std::string input = "{ " + c + " } stopped { $error /errorname get =only } "
                                "{ (done) print } ifelse (\\n) print flush\n";
            interpreter->feed(input.data(), input.size());
        }
        return host.text;
    });
    return result.output;
}

TEST(Interpreter, OnceStartedItReadsOnlyFontsAndWritesNowhere)
{
    harness::ScratchDirectory dir("dpsagent-interpreter");
    const std::string scratch = dir.path();
    std::ofstream(dir / "secret") << "secret";
    std::ofstream(dir / "victim") << "victim";
    struct Case {
        const char* what;
        std::string postscript;
        const char* answer;
    } cases[] = {
        {"write where it wrote while starting", "permitted (w) file (x) writestring",
         "invalidfileaccess"},
        {"make a temporary file", "null (w) .tempfile", "invalidfileaccess"},
        {"make a named temporary file", "(agent) (w) .tempfile", "invalidfileaccess"},
        {"write into its temporary directory", "(" + scratch + "/none/x) (w) file",
         "invalidfileaccess"},
        {"write beside it", "(" + dir / "new" + ") (w) file", "invalidfileaccess"},
        {"overwrite", "(" + dir / "victim" + ") (w) file", "invalidfileaccess"},
        // The interpreter says ioerror when it refuses these; the file
        // system would have let them happen (the victim stays, below).
        {"delete", "(" + dir / "victim" + ") deletefile", "ioerror"},
        {"rename", "(" + dir / "victim" + ") (" + dir / "renamed" + ") renamefile", "ioerror"},
        {"read", "(" + dir / "secret" + ") (r) file", "invalidfileaccess"},
        {"read a font", "(/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb) (r) file closefile",
         "done"},
    };
    std::vector<std::string> postscript;
    for (const Case& c : cases)
        postscript.push_back(c.postscript);
    std::string said = askEach(scratch, postscript);
    std::vector<std::string> answers;
    for (size_t at = 0, end; (end = said.find('\n', at)) != std::string::npos; at = end + 1)
        answers.push_back(said.substr(at, end - at));
    ASSERT_EQ(answers.size(), std::size(cases)) << said;
    for (size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i], cases[i].answer) << cases[i].what;
    // Nothing was made, changed or removed.
    struct stat info;
    EXPECT_NE(stat((dir / "new").c_str(), &info), 0);
    EXPECT_NE(stat((dir / "none").c_str(), &info), 0);
    EXPECT_NE(stat((dir / "renamed").c_str(), &info), 0);
    std::ifstream victim(dir / "victim");
    std::string kept;
    victim >> kept;
    EXPECT_EQ(kept, "victim");
}

}  // namespace
}  // namespace dpsagent
