// TIniFile over the profile-string functions.
#include "VclTestSupport.h"

#include <sys/stat.h>

namespace {
using IniFileTest = VclTest;

TEST_F(IniFileTest, WritesAndReadsBackWithTheClassLibraryConversions)
{
    TIniFile ini(dir + "/QnSkin.ini");
    ini.WriteString("MainForm", "BtnAboutPos", "40,7");
    ini.WriteInteger("Settings", "DebugMode", 3);
    ini.WriteBool("Settings", "Flag", true);
    ini.WriteString("Settings", "Hex", "$1F");
    EXPECT_EQ(ini.ReadString("mainform", "btnaboutpos", ""), "40,7");
    EXPECT_EQ(ini.ReadString("MainForm", "Missing", "0,0"), "0,0");
    EXPECT_EQ(ini.ReadInteger("Settings", "DebugMode", 0), 3);
    EXPECT_EQ(ini.ReadInteger("Settings", "Hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("MainForm", "BtnAboutPos", -1), -1); // not a number
    EXPECT_TRUE(ini.ReadBool("Settings", "Flag", false));
    EXPECT_TRUE(ini.SectionExists("MAINFORM"));
    EXPECT_FALSE(ini.SectionExists("Other"));
    EXPECT_TRUE(ini.ValueExists("Settings", "debugmode"));
    TStringList keys, values;
    ini.ReadSection("Settings", &keys);
    EXPECT_EQ(keys.CommaText(), "DebugMode,Flag,Hex");
    ini.ReadSectionValues("Settings", &values);
    EXPECT_EQ(values.Values["Hex"], "$1F");
    ini.DeleteKey("Settings", "Hex");
    EXPECT_FALSE(ini.ValueExists("Settings", "Hex"));
}

// A text list or a picture named by a user may be anything: a pipe in its
// place is refused at once (nothing would ever write into it), a folder too.
TEST_F(IniFileTest, TextListsAndPicturesReadOnlyRegularFilesAndNeverWait)
{
    TStringList saved;
    saved.Add("first");
    saved.Add("second");
    saved.SaveToFile(dir + "/list.txt");
    TStringList read;
    read.LoadFromFile(dir + "/list.txt");
    EXPECT_EQ(read.CommaText(), "first,second");

    ASSERT_EQ(::mkfifo((dir + "/pipe.png").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((dir + "/folder.png").c_str(), 0700), 0);
    for (const char *name : {"pipe.png", "folder.png"}) {
        SCOPED_TRACE(name);
        TStringList list;
        list.Add("kept");
        EXPECT_THROW(list.LoadFromFile(dir + "/" + name), EFOpenError);
        EXPECT_EQ(list.CommaText(), "kept");
        TPicture picture;
        EXPECT_THROW(picture.LoadFromFile(dir + "/" + name), EFOpenError);
    }
    // Saving over a pipe neither waits nor writes into it.
    EXPECT_THROW(saved.SaveToFile(dir + "/pipe.png"), EFCreateError);
}
} // namespace
