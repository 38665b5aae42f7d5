// The demo program as a user starts it: main, the objects built before it,
// and both registered windows on the screen with their titles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Harness.h"

TEST(DemoProgram, StartsWithItsMainWindowAndMessageWindow)
{
    harness::PrivateXvfb server;
    ASSERT_TRUE(server.started());
    std::string demo = std::string(std::getenv("QEN_BINARY_DIR")) + "/framework/framework-demo";

    // Waits for the message window, the last one start-up shows, then lists
    // the windows while the program still runs.
    const char* script =
        "\"$0\" & pid=$!\n"
        "for i in $(seq 100); do\n"
        "  xwininfo -root -tree | grep -q '\"Messages\"' && break; sleep 0.1\n"
        "done\n"
        "xwininfo -root -tree\n"
        "kill $pid; wait $pid\n";
    harness::ChildResult r =
        harness::runChild({"sh", "-c", script, demo}, {"DISPLAY=" + server.display()}, 60);
    EXPECT_TRUE(r.exited) << r.output;
    EXPECT_NE(r.output.find("\"Framework demo\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\"Messages\""), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Assertion"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("runtime error"), std::string::npos) << r.output;
}
