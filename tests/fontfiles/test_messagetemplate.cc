// Message templates from resources are filled by our own code: a text that
// asks for other conversions than the caller fills gives way to the
// built-in one, and nothing of it reaches printf.
#include <gtest/gtest.h>

#include "MessageTemplate.h"

namespace {

const char builtinOne[] = "Font \"%s\" already exists in %s. Overwrite?";

TEST(MessageTemplate, ConversionsDecideBetweenTheTextAndTheBuiltinOne)
{
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    } cases[] = {
        {"the text's own words", "%s ist schon in %s.", "Times ist schon in /psres."},
        {"percent signs kept", "100%% sure: %s in %s", "100% sure: Times in /psres"},
        {"no text", nullptr, "Font \"Times\" already exists in /psres. Overwrite?"},
        {"a number asked for", "%d in %s", "Font \"Times\" already exists in /psres. Overwrite?"},
        {"one conversion short", "%s exists", "Font \"Times\" already exists in /psres. Overwrite?"},
        {"one too many", "%s %s %s", "Font \"Times\" already exists in /psres. Overwrite?"},
        {"a width", "%-20s in %s", "Font \"Times\" already exists in /psres. Overwrite?"},
        {"writes to memory", "%s%n in %s", "Font \"Times\" already exists in /psres. Overwrite?"},
        {"reads past the arguments", "%s in %s %x", "Font \"Times\" already exists in /psres. Overwrite?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FillMessage(c.text, builtinOne, {"Times", "/psres"}), c.expected);
    }
}

TEST(MessageTemplate, NumbersAndTextThatIsNoConversion)
{
    EXPECT_EQ(FillMessage("You are installing %d fonts.", "%d", {25}),
              "You are installing 25 fonts.");
    EXPECT_EQ(FillMessage("Installing %s fonts", "%d fonts", {25}), "25 fonts");
    // A shell prompt's '%' and a '%' at the very end are text.
    EXPECT_EQ(FillMessage("   % kernwright\n   %s/doc\n", "", {"/opt/kw"}),
              "   % kernwright\n   /opt/kw/doc\n");
    EXPECT_EQ(FillMessage("%s is 100%", "", {"It"}), "It is 100%");
    // Values are never read as templates themselves.
    EXPECT_EQ(FillMessage("[%s]", "", {"%s%n%d"}), "[%s%n%d]");
}

} // namespace
