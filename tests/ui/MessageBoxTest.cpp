// The message box and its call: OK, Cancel, and a second call while it shows.
#include "UiTestSupport.h"

#include "ui/MessageBoxDialog.h"
#include "ui/MessageHelpers.h"

#include <functional>

namespace {

// Runs `action` once from the event loop, which inside ShowModal is the modal loop.
class SoonAction {
public:
    explicit SoonAction(std::function<void()> action) : m_timer(nullptr), m_action(std::move(action))
    {
        m_timer.Interval = 10;
        m_timer.OnTimer = [this](TObject *) {
            m_timer.Enabled = false;
            m_action();
        };
        m_timer.Enabled = true;
    }

private:
    TTimer m_timer;
    std::function<void()> m_action;
};

class MessageBoxTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        FormMessageBox = NewForm<TFormMessageBox>(nullptr);
    }
    void TearDown() override
    {
        delete FormMessageBox;
        UiTest::TearDown();
    }
};

} // namespace

TEST_F(MessageBoxTest, OkBoxReturnsOneAndRefusesASecondCall)
{
    int nested = -1;
    bool okPanel = false, okCancelPanel = true;
    std::string shown, stored;
    SoonAction act([&] {
        okPanel = FormMessageBox->PanelOK->Visible;
        okCancelPanel = FormMessageBox->PanelOkCancel->Visible;
        shown = FormMessageBox->lblMessageText->Caption;
        nested = ShowMessageBox("second", 1);
        stored = FormMessageBox->m_strMessage;
        FormMessageBox->BtnOK->Click();
    });
    EXPECT_EQ(ShowMessageBox("first", 0), 1);
    EXPECT_EQ(nested, 0);
    EXPECT_TRUE(okPanel);
    EXPECT_FALSE(okCancelPanel);
    EXPECT_EQ(shown, "first");
    EXPECT_EQ(stored, "second") << "the refused call still replaces the text";
    EXPECT_FALSE(FormMessageBox->Visible());
}

TEST_F(MessageBoxTest, OkCancelBoxReturnsTheChoice)
{
    struct Case {
        const char *name;
        std::function<void()> choose;
        int result;
    };
    const std::vector<Case> cases = {
        {"OK", [] { FormMessageBox->BtnOK1->Click(); }, 1},
        {"Cancel", [] { FormMessageBox->BtnCancel->Click(); }, 2},
        {"closed from the window menu", [] { FormMessageBox->Close(); }, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool okPanel = true, okCancelPanel = false;
        SoonAction act([&] {
            okPanel = FormMessageBox->PanelOK->Visible;
            okCancelPanel = FormMessageBox->PanelOkCancel->Visible;
            c.choose();
        });
        EXPECT_EQ(ShowMessageBox("sure?", 1), c.result);
        EXPECT_FALSE(okPanel);
        EXPECT_TRUE(okCancelPanel);
    }
}

TEST_F(MessageBoxTest, NoBoxGivesZero)
{
    TFormMessageBox *box = FormMessageBox;
    FormMessageBox = nullptr;
    EXPECT_EQ(ShowMessageBox("nobody sees this", 0), 0);
    FormMessageBox = box;
}
