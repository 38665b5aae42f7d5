// The settings files in X resource syntax: every value written as a
// settings line reads back through the resource manager byte for byte, also
// after the file has been read and written again for another line.
#include <gtest/gtest.h>

#include "SettingsFile.h"
#include "TestFiles.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <sys/stat.h>

namespace {

std::string ReadBack(const std::string& path, const char* name, const char* cls)
{
    XrmDatabase database = XrmGetFileDatabase(path.c_str());
    char* type = nullptr;
    XrmValue value{};
    std::string text = "(none)";
    if (database && XrmGetResource(database, name, cls, &type, &value) && value.addr)
        text = std::string(value.addr);
    XrmDestroyDatabase(database);
    return text;
}

const char kName[] = "qen.softwareSetup.destDir.value";
const char kClass[] = "Qen.SoftwareSetup.DestDir.Value";

TEST(SettingsFile, ValuesReadBackByteForByte)
{
    XrmInitialize();
    const std::string values[] = {
        "/x/oct\\101",  "\\n not a newline", "  two leading blanks", "\ta leading tab",
        "back\\slash\\", "a\nnewline",        "trailing blanks  ",     "colon:inside",
        "!bang",        "#hash",             "",                      "/home/ann/psres",
    };
    TempDir dir;
    std::string path = dir / "preferences";
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        ASSERT_EQ(PutSettingsLines(path.c_str(),
                                   {SettingsLine("*softwareSetup*destDir.value", value)}),
                  1);
        EXPECT_EQ(ReadBack(path, kName, kClass), value);
        // Another line later: the file is read and written whole again.
        ASSERT_EQ(PutSettingsLines(path.c_str(), {"*installedVersion:4.1"}), 1);
        EXPECT_EQ(ReadBack(path, kName, kClass), value);
        EXPECT_EQ(ReadBack(path, "qen.installedVersion", "Qen.InstalledVersion"), "4.1");
    }
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

} // namespace
