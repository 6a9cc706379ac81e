// The program natively on a Wayland desktop: the whole program on Qt's
// Wayland platform, on a headless sway of the test program's own. Where the
// platform cannot shape a window, every skinned window is see-through
// outside its outline (no pixel of the skin's key colour shows), its size
// is fixed, so that a tiling desktop floats it at that size, and the
// windows opened over another are kept with it by the compositor.
#include "ProgramFixture.h"

#include "platform/vcl/Vcl.h"
#include "platform/vcl/qt/QtBridge.h"
#include "shell/AboutForm.h"
#include "shell/MainForm.h"
#include "station/ProfileForm.h"
#include "tests/support/Sway.h"
#include "tests/support/WaitUntil.h"
#include "tools/tour/TabWalk.h"
#include "tools/tour/WindowWalk.h"
#include "ui/BaseForm.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QWidget>
#include <chrono>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testsupport::Sway;

// The skin's key colour, as the shipped settings and the defaults give it.
constexpr unsigned kKeyColour = 0xFF0000;

// Started before any test, before Qt is: the whole program runs there. Ends
// with the test program.
struct OwnDesk {
    OwnDesk()
    {
        const std::filesystem::path plugin =
            std::filesystem::path(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString()) / "platforms" /
            "libqwayland-generic.so";
        if (!std::filesystem::exists(plugin))
            failure = "Qt's Wayland platform (qt6-wayland) is not installed";
        else if (sway.Display().empty())
            failure = sway.Failure();
        if (!failure.empty())
            return;
        for (const std::string &entry : sway.ClientEnvironment()) {
            const size_t eq = entry.find('=');
            ::setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
        }
        ::unsetenv("DISPLAY");
    }
    Sway sway;
    std::string failure;
};

const OwnDesk &UseOwnDesk()
{
    // Qt holds its connection to the process's end, and ends the process
    // when it breaks. Held by a static, so that the leak checker sees it kept.
    static OwnDesk *const desk = [] {
        auto *d = new OwnDesk;
        d->sway.EndWithProgram();
        return d;
    }();
    return *desk;
}

// The number after `prefix` at `at` in text; "" when none is there.
std::string NumberAfter(const std::string &text, size_t at, const std::string &prefix)
{
    if (at == std::string::npos || text.compare(at, prefix.size(), prefix) != 0)
        return {};
    size_t end = at + prefix.size();
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    return text.substr(at + prefix.size(), end - at - prefix.size());
}

// The id of the first top-level window created in `protocol`, "" for none.
std::string FirstToplevel(const std::string &protocol)
{
    const std::string created = "get_toplevel(new id xdg_toplevel@";
    return NumberAfter(protocol, protocol.find(created), created);
}

// The window the top-level window `id` is kept with, as it told the
// compositor before its first frame; "" for none.
std::string ParentOf(const std::string &protocol, const std::string &id)
{
    const size_t made = protocol.find("get_toplevel(new id xdg_toplevel@" + id + ")");
    if (made == std::string::npos)
        return {};
    const size_t shown = protocol.find("xdg_toplevel@" + id + ".configure(", made);
    const std::string parent = "xdg_toplevel@" + id + ".set_parent(xdg_toplevel@";
    const size_t at = protocol.find(parent, made);
    return at < shown ? NumberAfter(protocol, at, parent) : std::string();
}

class OwnDeskEnvironment : public ::testing::Environment {
public:
    void SetUp() override { UseOwnDesk(); }
};
const auto *const kOwnDesk = ::testing::AddGlobalTestEnvironment(new OwnDeskEnvironment);

class NativeWayland : public shelltest::ProgramTest {
protected:
    void SetUp() override
    {
        const OwnDesk &own = UseOwnDesk();
        if (!own.failure.empty())
            GTEST_SKIP() << "no Wayland desktop can be started here: " << own.failure;
        shelltest::ProgramTest::SetUp();
        vclqt::EnsureApplication();
        ASSERT_EQ(QGuiApplication::platformName().toStdString(), "wayland");
    }

    static const Sway &Desk() { return UseOwnDesk().sway; }

    // The program's windows the compositor shows.
    static std::vector<Sway::View> ShownWindows()
    {
        std::vector<Sway::View> mine;
        for (const Sway::View &v : Desk().Views())
            if (v.pid == ::getpid())
                mine.push_back(v);
        return mine;
    }

    // Only `form` shown, the compositor showing it alone.
    void ShowAlone(TCustomForm *form)
    {
        for (TCustomForm *f : qntour::CreatedForms())
            if (f->Visible)
                f->Hide();
        ASSERT_TRUE(Pump([] { return ShownWindows().empty(); }, 30s, 20ms))
            << "the compositor still shows a window of the program";
        form->Show();
        ASSERT_TRUE(Pump([] { return ShownWindows().size() == 1; }, 30s, 20ms))
            << "the compositor never showed " << form->Name();
    }

    // As ShowAlone; the id of the top-level window `form` made, "" after a
    // failure.
    std::string ShowAloneForItsId(TCustomForm *form)
    {
        const size_t before = Desk().ProtocolEnd();
        ShowAlone(form);
        if (HasFatalFailure())
            return {};
        const std::string id = FirstToplevel(Desk().Protocol(before));
        EXPECT_FALSE(id.empty()) << form->Name() << " made no top-level window";
        return id;
    }
};

// The pixels of a window's picture outside its outline that are not the
// desktop behind it, and those of the key colour.
struct Outside {
    int shown = 0;
    int keyColour = 0;
};

Outside ShownOutside(const Sway::Picture &picture, const std::vector<RECT> &outline)
{
    Outside o;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            bool inside = false;
            for (const RECT &r : outline)
                inside = inside || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
            if (inside)
                continue;
            const unsigned pixel = picture.Pixel(x, y);
            o.shown += pixel != Sway::kBackground;
            o.keyColour += pixel == kKeyColour;
        }
    return o;
}

// The pixels of the key colour in the squares of `side` at the picture's corners.
int KeyColourAtCorners(const Sway::Picture &picture, int side = 12)
{
    int found = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const bool across = x < side || x >= picture.width - side;
            const bool down = y < side || y >= picture.height - side;
            found += across && down && picture.Pixel(x, y) == kKeyColour;
        }
    return found;
}

// Whether the picture shows the window drawn: inside its outline, hardly
// a pixel of the desktop.
bool Drawn(const Sway::Picture &picture, const std::vector<RECT> &outline)
{
    long inside = 0, desktop = 0;
    for (const RECT &r : outline)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                ++inside;
                desktop += picture.Pixel(x, y) == Sway::kBackground;
            }
    return picture.width > 0 && inside > 0 && desktop * 100 < inside;
}

// Every skinned window the program has: see-through outside its outline,
// floated by the tiling desktop at its own size.
TEST_F(NativeWayland, EverySkinnedWindowShowsTheDesktopOutsideItsOutlineAndFloatsAtItsSize)
{
    StartLinked();
    if (HasFatalFailure())
        return;
    // The soft access point's window stays open only while the main window
    // shows its button, as with the adapter an access point.
    FormMain->m_bHideAPButton = 0;
    FormMain->ShoworHideSTAButton();
    ASSERT_TRUE(FormMain->BtnExtendedAP->Visible);
    const std::vector<std::string> kSkinned = {
        "FormMain",
        "FormSiteSurvey",
        "FormProfile",
        "FormProfileEdit",
        "FormLinkInfo",
        "FormAdvanced",
        "FormMFPTest",
        "Form80211nSetting",
        "FormAbout",
        "FormProgressMsg",
        "FormWPS20WiFiTestBed",
        "FormSelEnrollee",
        "FormWiFiDirect",
        "FormWiFiDirectSetting",
        "FormWiFiDirectProfile",
        "FormWiFiDirectMediaSharing",
        "FormExtendedAP",
        "FormWiFiDisplay",
        "FormWFADispDevDetailInfo",
        "FormWDPTDLSProgressMsg",
        "FormHotSpot",
    };
    std::set<std::string> skinned;
    for (TCustomForm *f : qntour::CreatedForms())
        if (dynamic_cast<TFormBase *>(f))
            skinned.insert(f->Name());
    EXPECT_EQ(skinned, std::set<std::string>(kSkinned.begin(), kSkinned.end()))
        << "the table names every skinned window the program has";

    for (const std::string &name : kSkinned) {
        SCOPED_TRACE(name);
        TCustomForm *form = qntour::FormNamed(name);
        ASSERT_NE(form, nullptr);
        ShowAlone(form);
        if (HasFatalFailure())
            return;
        // A window that keeps its frame has no outline: its key colour is undrawn.
        const std::vector<RECT> outline =
            form->HasRegion() ? form->RegionRects() : std::vector<RECT>{RECT{0, 0, form->Width, form->Height}};
        Sway::View view;
        Sway::Picture picture;
        // Its first frame drawn, at the size it asked for.
        const bool drawn = Pump(
            [&] {
                const std::vector<Sway::View> shown = ShownWindows();
                if (shown.size() != 1)
                    return false;
                view = shown.front();
                picture = Desk().Take(view.x, view.y, view.width, view.height);
                return view.width == form->Width && view.height == form->Height && Drawn(picture, outline);
            },
            30s, 20ms);
        EXPECT_TRUE(drawn) << "never drawn at " << form->Width << "x" << form->Height << "; shown at " << view.width
                           << "x" << view.height;
        EXPECT_TRUE(view.floating) << "tiled as a document";
        const Outside outside = ShownOutside(picture, outline);
        EXPECT_EQ(outside.keyColour, 0) << "pixels of the key colour outside the outline";
        EXPECT_EQ(outside.shown, 0) << "pixels outside the outline that hide the desktop";
        EXPECT_EQ(KeyColourAtCorners(picture), 0) << "pixels of the key colour at the corners";
    }
}

// The windows a user opens from another are kept with that one: the
// compositor is told so before it first shows them, modal or not.
TEST_F(NativeWayland, WindowsOpenedOverAnotherAreKeptWithIt)
{
    StartLinked();
    if (HasFatalFailure())
        return;
    struct Row {
        const char *opener;
        const char *button;
        const char *window;
    };
    const Row rows[] = {
        {"FormMain", "BtnProfile", "FormProfile"},
        {"FormMain", "BtnSiteSurvey", "FormSiteSurvey"},
        {"FormMain", "BtnLinkInfo", "FormLinkInfo"},
        {"FormMain", "BtnAdvanced", "FormAdvanced"},
        {"FormMain", "BtnAbout", "FormAbout"},
        {"FormMain", "BtnWiFiDirect", "FormWiFiDirect"},
        // Modal: it is looked at and closed from inside its loop.
        {"FormProfile", "BtnProfileAdd", "FormProfileEdit"},
    };
    // While a row waits on its window: looks at it, and closes a modal one.
    std::function<void()> look;
    Watch(20ms, [&look] {
        if (look)
            look();
    });
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.opener) + "." + row.button + " -> " + row.window);
        TCustomForm *opener = qntour::FormNamed(row.opener);
        TCustomForm *window = qntour::FormNamed(row.window);
        ASSERT_TRUE(opener && window);
        const std::string openerId = ShowAloneForItsId(opener);
        if (openerId.empty())
            return;

        TControl *button = nullptr;
        qntour::ForEachControl(opener, [&](TControl *c) {
            if (!button && c->Name() == row.button)
                button = c;
        });
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->Visible && button->Enabled);
        const size_t beforeWindow = Desk().ProtocolEnd();
        std::string protocol;
        look = [&] {
            if (!protocol.empty() || !window->Visible || ShownWindows().size() < 2)
                return;
            protocol = Desk().Protocol(beforeWindow);
            if (window->IsModal())
                window->ModalResult = mrCancel;
        };
        qntour::Press(button);
        EXPECT_TRUE(Pump([&] { return !protocol.empty(); }, 30s, 20ms)) << "the compositor never showed the window";
        look = nullptr;
        const std::string id = FirstToplevel(protocol);
        ASSERT_FALSE(id.empty()) << "the window made no top-level window";
        EXPECT_EQ(ParentOf(protocol, id), openerId) << "not kept with the window it was opened over";
    }

    // The main window shown again while another is in front (as from the
    // notification area) is kept with none.
    ShowAlone(FormAbout);
    if (HasFatalFailure())
        return;
    const size_t beforeMain = Desk().ProtocolEnd();
    FormMain->Show();
    ASSERT_TRUE(Pump([] { return ShownWindows().size() == 2; }, 30s, 20ms)) << "the main window never showed";
    const std::string protocol = Desk().Protocol(beforeMain);
    const std::string id = FirstToplevel(protocol);
    ASSERT_FALSE(id.empty()) << "the main window made no top-level window";
    EXPECT_EQ(ParentOf(protocol, id), "") << "the main window is kept with the About window";
}

// Dialogs of Qt's own (a file dialog, a message box) are kept with the
// window that opened them, as the program's own windows are.
TEST_F(NativeWayland, QtsOwnDialogsAreKeptWithTheWindowThatOpenedThem)
{
    StartLinked();
    if (HasFatalFailure())
        return;
    // Qt's dialogs themselves, not the recorded ones.
    SetDialogHook(nullptr);
    struct Row {
        const char *name;
        const char *opener;
        std::function<void()> open; // returns once the dialog is closed
    };
    const Row rows[] = {
        {"the import's file dialog", "FormProfile", [] { FormProfile->BtnProfileImportClick(nullptr); }},
        {"a message box", "FormAbout", [] { Application->MessageBox("Kept with its window.", "", MB_OK); }},
    };
    std::function<void()> look;
    Watch(20ms, [&look] {
        if (look)
            look();
    });
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TCustomForm *opener = qntour::FormNamed(row.opener);
        ASSERT_NE(opener, nullptr);
        const std::string openerId = ShowAloneForItsId(opener);
        if (openerId.empty())
            return;
        const size_t beforeDialog = Desk().ProtocolEnd();
        std::string protocol;
        bool unseen = false;
        const auto opened = std::chrono::steady_clock::now();
        look = [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!protocol.empty() || !dialog)
                return;
            if (ShownWindows().size() >= 2)
                protocol = Desk().Protocol(beforeDialog);
            else if (std::chrono::steady_clock::now() - opened < 30s)
                return;
            else
                unseen = true;
            dialog->close();
        };
        row.open();
        look = nullptr;
        ASSERT_FALSE(unseen) << "the compositor never showed the dialog";
        ASSERT_FALSE(protocol.empty()) << "no dialog of Qt's own opened";
        const std::string id = FirstToplevel(protocol);
        ASSERT_FALSE(id.empty()) << "the dialog made no top-level window";
        EXPECT_EQ(ParentOf(protocol, id), openerId) << "not kept with the window that opened it";
    }
}

} // namespace
