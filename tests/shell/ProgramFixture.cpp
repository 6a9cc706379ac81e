/*
 * Runs the program's windows inside the test process against a simulated world and gives tests the
 * means to drive and observe them. Start writes the scenario to a file, names it in an environment
 * variable, reloads the world, loads the library and then creates the windows; each step relies on
 * the ones before it. Tests then act through key events, menus, timers and qnsimctl, and look at
 * results through the journal file, the recorded dialogs and snapshots of the registry store.
 * Waiting goes through Pump, which handles the program's messages between looks at a condition.
 * TearDown undoes the process-wide hooks, variables and world that the next test would otherwise
 * inherit.
 */
#include "ProgramFixture.h"

#include "core/QnwlLib.h"
#include "core/Settings.h"
#include "platform/vcl/TrayIcon.h"
#include "platform/vcl/Vcl.h"
#include "platform/vcl/qt/QtBridge.h"
#include "platform/win32/Registry.h"
#include "shell/MainForm.h"
#include "shell/WinMain.h"
#include "sim/world/Journal.h"
#include "sim/world/World.h"
#include "tests/support/MenuFocus.h"
#include "tests/support/RunProgram.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace shelltest {

std::string ScenarioText(const std::string &world, const std::string &timing, const std::string &adapter,
                         const std::string &rest)
{
    // Added keys belong to the section header before them, so a non-empty piece must end in a
    // newline: "A=1" without one would give "A=1[Timing]" and lose that header.
    return "[World]\nWinType=51\n" + world + "[Timing]\nScanMs=40\nAssociateMs=20\nAuthMs=20\nDhcpMs=20\n" + timing +
           "[Adapter]\nDescription=Simulated Wireless LAN Adapter\n" + adapter + rest;
}

std::string ShippedScenario()
{
    // A file that can't be opened yields an empty string rather than an error.
    std::ifstream in(fs::path(QN_BIN_DIR) / "QnSim.ini");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A key that doesn't exist gives an empty map, so a store created later shows up as added values.
StoreValues ReadStoreValues(const std::string &path)
{
    StoreValues values;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    for (DWORD i = 0;; ++i) {
        char name[256] = {};
        // The enumeration overwrites nameSize with the length of the name found, so it has to be
        // set to the full buffer again for every value.
        DWORD nameSize = sizeof name, type = 0, size = 0;
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        std::string data(size, '\0');
        // The enumeration above gave the data's size without its bytes; this second call fetches
        // them. A value that can't be read is left out and the loop goes on.
        if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(data.data()), &size) != ERROR_SUCCESS)
            continue;
        data.resize(size);
        // The type is part of the text, so a change of type alone counts as a change. A REG_DWORD
        // of 1 becomes "4:" followed by the bytes 01 00 00 00.
        values[name] = std::to_string(type) + ":" + data;
    }
    RegCloseKey(key);
    return values;
}

// Removed and changed names come first in name order, then the added ones: from {a, b} to {a with
// other data, c} gives "a changed;b removed;c added;".
std::string StoreChanges(const StoreValues &before, const StoreValues &after)
{
    std::string changes;
    for (const auto &[name, value] : before) {
        const auto now = after.find(name);
        if (now == after.end())
            changes += name + " removed;";
        else if (now->second != value)
            changes += name + " changed;";
    }
    for (const auto &[name, value] : after)
        if (before.find(name) == before.end())
            changes += name + " added;";
    return changes;
}

// m_ignored is declared first in the class and so is initialised first; Read needs it to filter
// the two stores.
StoreSnapshot::StoreSnapshot(std::set<std::string> ignored)
    : m_ignored(std::move(ignored)), m_library(Read(kLibraryStoreKey)), m_program(Read(kProgramStoreKey))
{}

StoreValues StoreSnapshot::Read(const char *path) const
{
    StoreValues values = ReadStoreValues(path);
    for (const std::string &name : m_ignored)
        values.erase(name);
    return values;
}

std::string StoreSnapshot::Changes() const
{
    // The mark stands once before all of the program's changes, after the library's: "A
    // added;program: B changed;C removed;".
    std::string program = StoreChanges(m_program, Read(kProgramStoreKey));
    if (!program.empty())
        program = "program: " + program;
    return StoreChanges(m_library, Read(kLibraryStoreKey)) + program;
}

int RecordedDialogs::MessageBox(const String &text, const String &, TMsgDlgType, TMsgDlgButtons)
{
    // The text alone is kept; title, type and buttons are dropped, and every box gets the same
    // answer until a test changes it.
    texts.push_back(text);
    return answer;
}

TMenuItem *RecordedDialogs::PopupMenu(TPopupMenu &menu, int x, int y)
{
    // Lives until the function returns, so the menu counts as open for the focused widget while
    // whileOpen runs too.
    testsupport::MenuFocus focus;
    // menuCaptions describes the latest menu alone, hidden items and separators included, while
    // menus gathers one entry per opening with the visible items.
    menuCaptions.clear();
    OpenedMenu opened{menu.Name, TPoint{x, y}, menu.PopupComponent, {}};
    TMenuItem *chosen = nullptr;
    for (int i = 0; i < menu.Items->Count; ++i) {
        TMenuItem *item = menu.Items->Items[i];
        menuCaptions.push_back(item->Caption);
        if (!item->Visible || item->IsLine())
            continue;
        opened.shown.push_back(item->Caption);
        // The first match wins. A disabled item is still recorded as shown but can't be chosen,
        // and the search goes on to a later item of the same caption.
        if (!chosen && !choose.empty() && std::string(item->Caption) == choose && item->Enabled)
            chosen = item;
    }
    menus.push_back(opened);
    // The choice is already made here, so what the callback does to captions or states doesn't
    // alter which item is returned.
    if (whileOpen)
        whileOpen(menu);
    return chosen;
}

void PressKey(TCustomForm *form, int key, int modifiers)
{
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        // The focus is looked up anew for the release, since handling the press may have moved it
        // to another control.
        QWidget *window = form->Widget();
        QWidget *target = window->focusWidget() ? window->focusWidget() : window;
        QKeyEvent e(type, key, Qt::KeyboardModifiers(modifiers));
        QApplication::sendEvent(target, &e);
    }
}

void TypeText(TCustomForm *form, const std::string &text)
{
    for (char ch : text) {
        // Letters of either case share a key code and differ in the modifier: 'C' is Key_A + 2
        // with Shift, 'c' the same key without. Other characters get Key_unknown, yet the event
        // still carries them as text.
        const int key = ch >= 'a' && ch <= 'z'   ? Qt::Key_A + (ch - 'a')
                        : ch >= 'A' && ch <= 'Z' ? Qt::Key_A + (ch - 'A')
                        : ch >= '0' && ch <= '9' ? Qt::Key_0 + (ch - '0')
                        : ch == '-'              ? Qt::Key_Minus
                                                 : Qt::Key_unknown;
        const Qt::KeyboardModifiers mods = ch >= 'A' && ch <= 'Z' ? Qt::ShiftModifier : Qt::NoModifier;
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QWidget *window = form->Widget();
            QWidget *target = window->focusWidget() ? window->focusWidget() : window;
            QKeyEvent e(type, key, mods, QString(QChar(ch)));
            QApplication::sendEvent(target, &e);
        }
    }
}

bool ProgramTest::Activate(TCustomForm *form)
{
    // A short wait first, as the window is often active already or about to be; the detour through
    // another window follows when this runs out.
    if (Pump([form] { return form->Active; }, 300ms))
        return true;
    QWidget other;
    other.show();
    other.activateWindow();
    if (!Pump([&other] { return other.isActiveWindow(); })) {
        ADD_FAILURE() << "a window of the test's own never became the active one";
        return false;
    }
    other.hide();
    form->BringToFront();
    // A loaded machine may take long to hand the activation over.
    return Pump([form] { return form->Active; });
}

void ProgramTest::SetUp()
{
    folder.Adopt();
    // No key typed yet in this test.
    vclqt::NoteInputByKey(false);
    ::setenv("QNSIM_JOURNAL", JournalPath().c_str(), 1);
    if (recordBoxes)
        SetDialogHook(&dialogs);
    // The desktop the program is written for has a notification area; the
    // offscreen platform has none. Tests of a desktop without one say so.
    SetSystemTrayProbe([] { return true; });
}

void ProgramTest::TearDown()
{
    // The watches look at the windows: they go first.
    m_watches.clear();
    // The windows go while the dialog hook and the tray probe are still in place, so a box raised
    // during their destruction is still recorded when recordBoxes is set.
    Application->DestroyForms();
    SetDialogHook(nullptr);
    SetSystemTrayProbe(nullptr);
    ::unsetenv("QNSIM_SCENARIO");
    // The reload comes after the scenario variable is cleared, so this test's file is no longer
    // named there, and before the journal variable goes.
    sim::World::Instance().Reload();
    ::unsetenv("QNSIM_JOURNAL");
}

void ProgramTest::Start(const std::string &scenario)
{
    // A second start in one test is a restart: the first program's windows
    // go, as they would at its exit.
    if (FormMain) {
        m_watches.clear();
        Application->DestroyForms();
    }
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // world is reloaded.
    std::ofstream(dir / "scenario.ini") << scenario;
    ::setenv("QNSIM_SCENARIO", (dir / "scenario.ini").c_str(), 1);
    sim::World::Instance().Reload();
    ASSERT_TRUE(QNWLAPI.LoadAPI((fs::path(QN_BIN_DIR) / "QnWLAPI.dll").c_str()));
    // Settings must be read before the windows are created, because some switches are looked at
    // only then.
    if (!settings.empty()) {
        std::ofstream(dir / "QnUI.ini") << settings;
        QNWLAPI.ReadSettings(SettingsFile((dir / "QnUI.ini").string()));
    }
    CreateApplicationForms();
    ASSERT_NE(FormMain, nullptr);
}

void ProgramTest::StartLinked()
{
    // A failed ASSERT in Start merely returns from Start, so the check below is needed before
    // FormMain is used.
    Start(ShippedScenario());
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(Pump([] { return !std::string(FormMain->lblSSID->Caption).empty(); }))
        << "the main window never showed the link made at start";
    // What the start asked of the adapter is done: nothing of it lands
    // amid what a test does next.
    ASSERT_TRUE(Pump([] {
        return FormMain->m_pActionDataList.Entries().empty() && !FormMain->m_pActionDataList.Running();
    })) << "the start's connection requests never ran";
    // Nor the link's address, which the program tells the adapter once the
    // link has one.
    ASSERT_TRUE(Pump([this] {
        // A call carrying four zero bytes is no address yet and is passed over; the first one with
        // other bytes ends the wait.
        for (const std::string &call : Calls("QNWL_OIDSetInfo(0xFFF10701"))
            if (call.find("4 bytes:00000000") == std::string::npos)
                return true;
        return false;
    })) << "the program never told the adapter the link's address";
}

// The file is read afresh on every call, so lines written meanwhile appear; a missing file gives
// an empty list. Mark takes the line count before an action, and passing it to Calls leaves out
// the earlier lines.
std::vector<std::string> ProgramTest::Journal() const
{
    std::vector<std::string> lines;
    std::ifstream in(JournalPath());
    for (std::string line; std::getline(in, line);)
        lines.emplace_back(sim::Journal::Body(line));
    return lines;
}

std::vector<std::string> ProgramTest::Calls(const std::string &call, size_t from) const
{
    const std::vector<std::string> lines = Journal();
    std::vector<std::string> found;
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind(call, 0) == 0)
            found.push_back(lines[i]);
    return found;
}

bool ProgramTest::Pump(const std::function<bool()> &pred, std::chrono::milliseconds timeout,
                       std::chrono::milliseconds poll)
{
    return testsupport::WaitUntil(pred, timeout, {.poll = poll, .between = [] { Application->ProcessMessages(); }});
}

void ProgramTest::Settle(std::chrono::milliseconds time)
{
    // The condition never holds, so messages are handled for the whole time and the false result
    // is of no interest.
    Pump([] { return false; }, time);
}

int ProgramTest::SimCtl(const std::vector<std::string> &args)
{
    std::vector<std::string> argv{(fs::path(QN_BIN_DIR) / "qnsimctl").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    testsupport::RunOptions options;
    // The world answers on its own thread; the loop keeps running meanwhile.
    if (loopDuringSimCtl)
        options.whileWaiting = [] { Application->ProcessMessages(); };
    return testsupport::RunProgram(argv, options);
}

WLAN_STATUS ProgramTest::WorldStatus() const
{
    WLAN_STATUS st{};
    // The structure was zeroed above, so a field the query doesn't fill reads as zero.
    QnCall(QNWLAPI.QNWL_QueryWLANStatus, &st, WLAN_STATUS_SELECT{{1, 1, 1, 1, 1}});
    return st;
}

void ProgramTest::Watch(std::chrono::milliseconds interval, std::function<void()> tick)
{
    // The timer has no owning component; m_watches owns it, and clearing that list is what stops
    // the ticks. TearDown and a restart do so before destroying the windows a tick may use.
    auto timer = std::make_unique<TTimer>(nullptr);
    timer->Interval = static_cast<unsigned>(interval.count());
    timer->OnTimer = [tick = std::move(tick)](TObject *) { tick(); };
    timer->Enabled = true;
    m_watches.push_back(std::move(timer));
}

} // namespace shelltest
