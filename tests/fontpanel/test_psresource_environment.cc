// PSRESOURCEPATH is read once per process: later changes of the variable
// are not seen, only an override is. Its own process, so that nothing has
// read the variable before.
#include "PSResource.h"
#include "ResourceFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

TEST(PSResourceEnvironment, VariableIsReadOncePerProcess)
{
    TempTree tree;
    for (const char* dir : {"A", "B", "C"})
        tree.write(std::string(dir) + "/PSres.upr", OutlineFile({dir}));
    std::string a = tree.path("A"), b = tree.path("B"), c = tree.path("C");

    // An empty element before ':' stands for the default path, here too.
    setenv("PSRESOURCEPATH", (a + "::").c_str(), 1);
    EXPECT_THAT(EntryNames(ListEntries(nullptr, c.c_str(), PSResFontOutline)), ElementsAre("A", "C"));

    setenv("PSRESOURCEPATH", b.c_str(), 1);
    FreePSResourceStorage(1);
    EXPECT_THAT(EntryNames(ListEntries(nullptr, c.c_str(), PSResFontOutline)), ElementsAre("A", "C"));
    EXPECT_THAT(EntryNames(ListEntries("", nullptr, PSResFontOutline)), ElementsAre("A"));

    unsetenv("PSRESOURCEPATH");
    FreePSResourceStorage(1);
    EXPECT_THAT(EntryNames(ListEntries(nullptr, c.c_str(), PSResFontOutline)), ElementsAre("A", "C"));

    // The override is how a program passes a path it changed.
    EXPECT_THAT(EntryNames(ListEntries(b.c_str(), c.c_str(), PSResFontOutline)), ElementsAre("B"));
    FreePSResourceStorage(1);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
