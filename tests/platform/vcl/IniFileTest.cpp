// TIniFile over the profile-string functions.
#include "VclTestSupport.h"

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
} // namespace
