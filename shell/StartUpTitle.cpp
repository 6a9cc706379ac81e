#include "shell/StartUpTitle.h"

#include "core/DebugLog.h"
#include "platform/vcl/Forms.h"
#include "shell/MainForm.h"
#include "shell/TermSignal.h"
#include "ui/MainWindow.h"

#include <algorithm>
#include <cstddef>

namespace {

// Other processes of the user may post any number of messages: a start-up
// keeps this many for the main window, and the exit message always.
constexpr size_t kMaxKept = 64;

} // namespace

StartUpTitle::StartUpTitle(const std::string &title) : m_handle(CreateWindowHandle(this, title.c_str()))
{}

StartUpTitle::~StartUpTitle()
{
    BoxShown(false);
    DestroyWindowHandle(m_handle);
}

void StartUpTitle::BoxShown(bool shown)
{
    if (shown == m_box)
        return;
    m_box = shown;
    SetTermSignalStandIn(shown ? m_handle : nullptr);
}

void StartUpTitle::HandOver()
{
    SetWindowTextA(m_handle, "");
    m_handedOver = true;
    if (!m_kept.empty())
        DebugLog(3, "[QnUI] %zu message(s) of the start-up passed to the main window\n", m_kept.size());
    for (const Kept &k : m_kept)
        PassOn(k);
    m_kept.clear();
}

LRESULT StartUpTitle::HandleWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const Kept message{msg, wParam, lParam};
    if (m_handedOver) {
        PassOn(message);
        return 0;
    }
    if (msg == TFormMain::MSG_TRAY_EXIT && m_box) {
        DebugLog(3, "[QnUI] The exit message came during start-up: the program ends\n");
        // A start from now on waits for this one to end.
        SetWindowTextA(m_handle, "");
        // Closes the box too.
        Application->Terminate();
        return 0;
    }
    const bool exit = msg == TFormMain::MSG_TRAY_EXIT;
    const bool exitKept =
        std::any_of(m_kept.begin(), m_kept.end(), [](const Kept &k) { return k.msg == TFormMain::MSG_TRAY_EXIT; });
    if (exit && exitKept)
        return 0;
    if (!exit && m_kept.size() >= kMaxKept) {
        DebugLog(1, "[QnUI] Message %u came during start-up with %zu already kept: dropped\n", msg, m_kept.size());
        return 0;
    }
    DebugLog(3, "[QnUI] Message %u came during start-up: kept for the main window\n", msg);
    m_kept.push_back(message);
    return 0;
}

void StartUpTitle::PassOn(const Kept &message) const
{
    if (IMainWindow *main = MainWindow()) {
        PostMessageA(main->WindowHandle(), message.msg, message.wParam, message.lParam);
        return;
    }
    // No main window came: nothing takes the message, and an exit asked for
    // still ends the program.
    DebugLog(1, "[QnUI] Message %u of the start-up has no main window to go to\n", message.msg);
    if (message.msg == TFormMain::MSG_TRAY_EXIT)
        Application->Terminate();
}
