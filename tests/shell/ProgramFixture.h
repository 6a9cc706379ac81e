#pragma once
// The program's windows in this process on a world of the test's own: its
// scenario, journal, registry store and runtime folder, the event loop run
// with time-outs, qnsimctl against the world, and the class library's
// dialogs recorded.
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "sdk/QnWLAPI.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace shelltest {

using namespace std::chrono_literals;

// A world of one simulated adapter with fast timings. `world`, `timing` and
// `adapter` add keys to their sections, `rest` adds sections.
// The scenario shipped beside the program (bin/QnSim.ini).
std::string ShippedScenario();

std::string ScenarioText(const std::string &world, const std::string &timing, const std::string &adapter,
                         const std::string &rest);

// Message boxes and pop-up menus of the class library: recorded, the boxes
// answered with `answer`, the menus closed without a choice unless `choose`
// names one; the focused widget is told of a menu's opening and closing as
// the desktop's menu does.
struct RecordedDialogs : TDialogHook {
    std::vector<std::string> texts;
    std::vector<std::string> menuCaptions;
    // Every menu opened: its name, where it opened and the captions of the
    // items it showed; the item of caption `choose` is chosen when shown
    // (none when empty).
    struct OpenedMenu {
        std::string name;
        TPoint at;
        TComponent *from = nullptr;
        std::vector<std::string> shown;
    };
    std::vector<OpenedMenu> menus;
    std::string choose;
    // Runs while each menu is open, after it was recorded: the window's
    // loop handling events meanwhile.
    std::function<void(TPopupMenu &)> whileOpen;
    int answer = mrOk;
    int MessageBox(const String &text, const String &, TMsgDlgType, TMsgDlgButtons) override;
    TMenuItem *PopupMenu(TPopupMenu &menu, int, int) override;
};

// A key (Qt's key code and modifiers) pressed and let go where the window's
// keyboard focus is (on the window itself when no control has it), as the
// desktop delivers it; text typed there, a key for each character.
void PressKey(TCustomForm *form, int key, int modifiers = 0);
void TypeText(TCustomForm *form, const std::string &text);

// The values of the user's store under `path` (HKEY_CURRENT_USER): each
// one's type and bytes by its name.
using StoreValues = std::map<std::string, std::string>;
StoreValues ReadStoreValues(const std::string &path);
// What differs from `before` to `after`, one "NAME added|removed|changed;"
// each; empty when nothing does.
std::string StoreChanges(const StoreValues &before, const StoreValues &after);
// Where the adapter's library and the program keep what the user chose.
constexpr const char *kLibraryStoreKey = "Software\\Quenor\\QnWLAPI";
constexpr const char *kProgramStoreKey = "Software\\Quenor\\QnUI";

// What the library and the program have stored when it is made, and what
// has changed in either since (`ignored`: values left out of both looks).
class StoreSnapshot {
public:
    explicit StoreSnapshot(std::set<std::string> ignored = {});
    // "NAME added|removed|changed;" each, the program's values marked
    // "program:"; empty when nothing changed.
    std::string Changes() const;

private:
    StoreValues Read(const char *path) const;
    std::set<std::string> m_ignored;
    StoreValues m_library, m_program;
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the program's windows on the scenario's world; a second call
    // in one test restarts the program.
    void Start(const std::string &scenario);
    // Start on the shipped world, then wait until the main window shows the
    // link it makes at start: where most walks of the windows begin.
    void StartLinked();

    std::string JournalPath() const { return (dir / "journal.txt").string(); }
    std::vector<std::string> Journal() const;
    // Journal lines from `from` on that start with `call` ("QNWL_Release(").
    std::vector<std::string> Calls(const std::string &call, size_t from = 0) const;
    size_t Mark() const { return Journal().size(); }

    // Lets timers and posted messages run until pred holds, looking every `poll`.
    // The time-out is generous: a sanitizer build on a busy machine is slow.
    bool Pump(const std::function<bool()> &pred, std::chrono::milliseconds timeout = 30s,
              std::chrono::milliseconds poll = 10ms);
    // Lets posted messages run for a short while.
    void Settle(std::chrono::milliseconds time = 100ms);
    // Makes the shown window the active one, where the keys go and the
    // focus moves in and out of controls; false when it never became it.
    // The offscreen platform activates a window shown again only after
    // another one: what a desktop does at once.
    bool Activate(TCustomForm *form);

    // qnsimctl against this process's world; its exit code, -1 when it did
    // not end in time.
    int SimCtl(const std::vector<std::string> &args);

    // The world's status as the program reads it.
    WLAN_STATUS WorldStatus() const;

    // Runs `tick` on a timer of the program's loop every `interval` while the
    // windows exist: how modal windows are answered from inside their loop.
    void Watch(std::chrono::milliseconds interval, std::function<void()> tick);

    // Options a fixture sets in its constructor. Whether message boxes are
    // recorded and answered with dialogs.answer, or left to the platform
    // (which answers a box offering OK with OK).
    bool recordBoxes = true;
    // Whether the event loop runs while qnsimctl does: a command whose
    // answer waits on this process's windows needs it.
    bool loopDuringSimCtl = true;
    // The program's settings file (QnUI.ini) as Start finds it: empty reads
    // the built-in defaults. Windows read some switches when they are made.
    std::string settings;

    RecordedDialogs dialogs;
    testsupport::TestFolder folder{"qnui-shell"};
    const std::filesystem::path dir = folder.Path();

private:
    std::vector<std::unique_ptr<TTimer>> m_watches;
};

} // namespace shelltest
