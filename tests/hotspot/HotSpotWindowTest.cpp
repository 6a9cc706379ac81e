// The Hotspot 2.0 window's main page on the simulated library: where its
// hand-over file lives, and a library that will not start.
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "hotspot/HotSpotForm.h"
#include "hotspot/HotSpotMainFrame.h"
#include "tests/shell/ProgramFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class HotSpotWindow : public shelltest::ProgramTest {
protected:
    void StartWith(const std::string &world)
    {
        Start(shelltest::ScenarioText("WinOS=51\nAdmin=1\n" + world, "", "", ""));
        ASSERT_NE(FormHotSpot, nullptr);
        ASSERT_NE(FormHotSpot->FrameHotSpotMain, nullptr);
    }
    TFrameHotSpotMain &Page() { return *FormHotSpot->FrameHotSpotMain; }
};

// The file carries the entries' passwords: it stays in the user's own folder.
TEST_F(HotSpotWindow, TheHandOverFileLivesInTheUsersOwnFolder)
{
    StartWith("");
    EXPECT_EQ(std::string(qn::FieldText(Page().m_szIniPath)), (folder.ConfigDir() / "QnUI" / "HS20.ini").string());
}

TEST_F(HotSpotWindow, WhenTheLibraryDoesNotStartHotspotStaysOff)
{
    StartWith("Omit=HS20_Init\n");
    const size_t mark = Mark();
    Page().rBtnEnableHS20->Checked = true;
    EXPECT_FALSE(Page().m_bHS20Enabled);
    EXPECT_FALSE(Page().lvConnSettingTable->Enabled);
    EXPECT_TRUE(Page().grpBoxHotSpot20->Enabled);
    EXPECT_TRUE(Calls("HS20_Init(", mark).empty());
    std::string text = "unchanged";
    EXPECT_FALSE(Page().IsConnectedHS20(text));
    EXPECT_EQ(text, "unchanged");
}

} // namespace
