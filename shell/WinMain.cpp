#include "shell/WinMain.h"

#include "advanced/ASManagementDialog.h"
#include "advanced/AdvancedForm.h"
#include "advanced/MFPTestForm.h"
#include "advanced/nSettingForm.h"
#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "core/Settings.h"
#include "direct/ExtendedAPForm.h"
#include "direct/ExtendedAPIdPwdForm.h"
#include "direct/WiFiDirectForm.h"
#include "direct/WiFiDirectMediaSharingForm.h"
#include "direct/WiFiDirectProfileForm.h"
#include "direct/WiFiDirectSettingForm.h"
#include "display/WDPTDLSProgressMsg.h"
#include "display/WDPUIBCForm.h"
#include "display/WFADispDevDetailInfoForm.h"
#include "display/WiFiDisplayForm.h"
#include "display/WiFiDisplayWarning.h"
#include "hotspot/HotSpotForm.h"
#include "platform/vcl/Gdi.h"
#include "platform/vcl/MainThread.h"
#include "platform/vcl/TrayIcon.h"
#include "platform/win32/Paths.h"
#include "platform/win32/Sync.h"
#include "platform/win32/SystemProvider.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"
#include "resources/SkinResources.h"
#include "shell/AboutForm.h"
#include "shell/HideForm.h"
#include "shell/LinkInfoForm.h"
#include "shell/MainForm.h"
#include "shell/QuickStart.h"
#include "shell/SelectCardDialog.h"
#include "shell/StartUpTitle.h"
#include "shell/TermSignal.h"
#include "station/HiddenSsidForm.h"
#include "station/InvalidIdPwdForm.h"
#include "station/PeapIdPwdForm.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileForm.h"
#include "station/SelEnrolleeForm.h"
#include "station/SiteSurveyForm.h"
#include "station/WPS20WiFiTestBedForm.h"
#include "ui/MessageBoxDialog.h"
#include "ui/ProgressMsgForm.h"
#include "ui/ResourceForm.h"
#include "ui/Uistr.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace {

// UTF-16 for the firewall entry's caption.
std::u16string ToUtf16(const std::string &text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        char32_t cp = 0xFFFD;
        size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6 && i + 1 < text.size()) {
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            n = 2;
        } else if ((c >> 4) == 0xE && i + 2 < text.size()) {
            cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
            n = 3;
        } else if ((c >> 3) == 0x1E && i + 3 < text.size()) {
            cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(text[i + 3]) & 0x3Fu);
            n = 4;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += n;
    }
    return out;
}

// How long a start that finds the lock held looks for the window of the
// start that holds it, or for the lock to come free: far longer than a start
// takes to put its title up or an end to let the lock go.
constexpr ULONGLONG kLookForTheHolderMs = 15000;
// No event tells of a window of another process getting the title, nor of
// another process letting the lock go: both are looked at this often.
constexpr DWORD kLookAgainMs = 50;

// What a start that found the lock held came to.
enum class SecondStart { Woken, LockTaken, Unreached, Ended };

// The second instance: wakes the running one by its title and leaves.
// Nothing is loaded. An instance that holds the lock with no window by the
// title is either starting (its title is not up yet) or ending (it dropped
// it): it is looked for again until its window answers, or until the lock
// comes free, and then this start is the running instance (`mutex`).
SecondStart WakeRunningInstance(HANDLE &mutex)
{
    CheckIniDebugMode();
    CUISTR strings;
    strings.LoadLanguageFile();
    const std::string &title = strings.Text(STR_QUENOR_CONFIG_TITLE);
    const ULONGLONG start = GetTickCount64();
    for (bool looked = false;; looked = true) {
        if (HWND running = FindWindowA(nullptr, title.c_str());
            running && PostMessageA(running, TFormMain::MSG_UI_SHOW, 0, 0))
            return SecondStart::Woken;
        mutex = CreateMutexA(nullptr, TRUE, kSingleInstanceMutex);
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            DebugLog(3, "[QnUI] The single-instance lock came free: this start is the running instance\n");
            return SecondStart::LockTaken;
        }
        CloseHandle(mutex);
        mutex = nullptr;
        if (TermSignalCame()) {
            DebugLog(3, "[QnUI] Asked to end while looking for the running instance\n");
            return SecondStart::Ended;
        }
        if (GetTickCount64() - start >= kLookForTheHolderMs)
            return SecondStart::Unreached;
        if (!looked)
            DebugLog(3, "[QnUI] The single-instance lock is held and no window has the title: looking again until "
                        "one has it or the lock comes free\n");
        Sleep(kLookAgainMs);
    }
}

// Windows that were never shown have no window to be found by title; several
// of them carry the configuration title as their caption, and a second
// instance or another program looking for that title means the main window.
// `only`: just the forms of that caption.
void UntitleHiddenForms(const std::string &only = {})
{
    for (int i = 0; i < Application->ComponentCount; ++i) {
        auto *form = dynamic_cast<TCustomForm *>(Application->Components[i]);
        if (form && form != FormMain && !form->Visible && (only.empty() || std::string(form->Caption) == only))
            SetWindowTextA(form->Handle, "");
    }
}

// A message box of the start-up; false when the program was asked to end
// while it was up.
bool StartUpMessage(StartUpTitle &startUp, const char *text, const char *caption, UINT flags)
{
    startUp.BoxShown(true);
    DebugLog(3, "[QnUI] Start-up message box shown\n");
    MessageBoxA(nullptr, text, caption, flags);
    startUp.BoxShown(false);
    return !Application->GetTerminated();
}

} // namespace

std::string CommandLineText(int argc, char **argv)
{
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            text += ' ';
        text += argv[i];
    }
    return text;
}

bool IsSilentStart(const char *commandLine)
{
    return commandLine && commandLine[0] == '-' && (commandLine[1] == 's' || commandLine[1] == 'S') &&
           commandLine[2] == '\0';
}

void CreateApplicationForms()
{
    Application->CreateForm(FormHide);
    Application->CreateForm(FormResource);
    Application->CreateForm(FormSelectCard);
    Application->CreateForm(FormProgressMsg);
    Application->CreateForm(FormSiteSurvey);
    Application->CreateForm(FormWiFiDirectSetting);
    Application->CreateForm(FormWiFiDirectProfile);
    Application->CreateForm(FormWiFiDirectMediaSharing);
    Application->CreateForm(FormWiFiDirect);
    Application->CreateForm(FormMFPTest);
    Application->CreateForm(Form80211nSetting);
    Application->CreateForm(FormAdvanced);
    Application->CreateForm(FormMessageBox);
    Application->CreateForm(FormProfile);
    Application->CreateForm(FormProfileEdit);
    Application->CreateForm(FormPeapIdPwd);
    Application->CreateForm(FormExtendedAP);
    Application->CreateForm(FormAbout);
    Application->CreateForm(FormHiddenSsid);
    Application->CreateForm(FormExtendedAPIdPwd);
    Application->CreateForm(FormInvalidIdPwd);
    Application->CreateForm(FormASManagement);
    Application->CreateForm(FormWPS20WiFiTestBed);
    Application->CreateForm(FormSelEnrollee);
    Application->CreateForm(FormLinkInfo);
    Application->CreateForm(WDPUIBCControlPanelForm);
    Application->CreateForm(FormWDPTDLSProgressMsg);
    Application->CreateForm(FormWiFiDisplay);
    Application->CreateForm(FormWFADispDevDetailInfo);
    Application->CreateForm(FormHotSpot);
    Application->CreateForm(WiFiDisplayWaning);
    // What the title leads to during the start-up hands over to the main
    // window once it is made: a look-up must then find only it.
    UntitleHiddenForms(UIStr(STR_QUENOR_CONFIG_TITLE));
    Application->CreateForm(FormMain);
}

void EndProgramThreads()
{
    if (FormWiFiDisplay)
        FormWiFiDisplay->EndSessionThreads();
    if (FormMain)
        FormMain->EndThreads();
    QnJoinThreads();
}

void DropTheTitle()
{
    const std::string title = UIStr(STR_QUENOR_CONFIG_TITLE);
    for (int i = 0; i < Application->ComponentCount; ++i)
        if (auto *form = dynamic_cast<TCustomForm *>(Application->Components[i]);
            form && std::string(form->Caption) == title)
            SetWindowTextA(form->Handle, "");
}

namespace {

// The running instance, from its start to the end of its loop.
void RunInstance(LPSTR lpCmdLine)
{
    // Kept for the life of the process: its thread is joined however the
    // process ends.
    static const QnFontConfigurationAhead fonts;
    try {
        QnInitSkinResources();
        CUISTR strings;
        strings.LoadLanguageFile();
        const std::string title = strings.Text(STR_QUENOR_CONFIG_TITLE);
        // Before any window: what is posted to the title from now on reaches
        // the main window once it is there.
        StartUpTitle startUp(title);
        Application->Initialize();
        Application->MainFormOnTaskBar = true;
        m_bMinimizeToTray = 1;
        Application->Title = title;
        // The title search of a second instance and of other programs must
        // find the main window; the application's own window keeps the title
        // only as a property.
        SetWindowTextA(Application->Handle, "");

        const std::string library = QnExeDir() + "QnWLAPI.dll";
        if (!QNWLAPI.LoadAPI(library.c_str())) {
            DebugLog(1, "[QnUI] Load dll fail: %s\n", library.c_str());
            StartUpMessage(startUp, library.c_str(), "Load dll fail", MB_OK);
            Application->Terminate();
            DebugLog(3, "[QnUI] <-- TFormMain::FormCreate()\n");
            return;
        }
        DebugLog(3, "[QnUI] Load dll Success: %s\n", library.c_str());
        // The machine the library drives is not what it was told to be: said
        // as a library that is missing is, and the program goes on without
        // it. So is a missing runtime folder, without which no second start
        // finds this one, nor does qnsimctl (the terminal has been told too).
        std::vector<std::string> problems;
        if (std::string problem = QnSystemSetupProblem(); !problem.empty())
            problems.push_back(std::move(problem));
        if (const std::string problem = QnRuntimeDirProblem(); !problem.empty())
            problems.push_back("There is " + problem +
                               ". A second start of the program, and qnsimctl, cannot reach this one.");
        for (const std::string &problem : problems) {
            DebugLog(1, "[QnUI] %s\n", problem.c_str());
            if (!StartUpMessage(startUp, problem.c_str(), nullptr, MB_OK | MB_ICONERROR))
                return;
        }

        // From here the windows start threads. Should Qt end the process
        // from inside a loop (the display's connection broke), the windows
        // are let go, their threads are not.
        std::atexit(EndProgramThreads);
        CreateApplicationForms();
        startUp.HandOver();
        DebugLog(3, "[QnUI] <-- FormMain::FormCreate()\n");
        UntitleHiddenForms();

        const std::string exePath = QnExePath();
        QnCall(QNWLAPI.QNWL_CreateShortCut, exePath.c_str(), QNWLAPI.szShortCut_FolderName,
               QNWLAPI.szShortCut_IconName);

        const bool mainShown = !IsSilentStart(lpCmdLine) && FormMain && FormMain->m_bDeviceExist == 1;
        if (mainShown) {
            if (QNWLAPI.bWiFiDirectStandAlone)
                FormMain->BtnWiFiDirectClick(nullptr);
            else
                FormMain->Show();
        }

        const std::u16string caption = ToUtf16(FormMain ? FormMain->Caption : std::string());
        QnCall(QNWLAPI.QNWL_SetFirewall, exePath.c_str(), caption.c_str());

        ShowWindow(Application->Handle, SW_HIDE);
        Application->ShowMainForm = false;
        // The tray is looked for once the loop runs, not before the window
        // is up (a session-bus call, which a desktop without a bus makes slow).
        RunOnMainThread([mainShown] {
            if (FormMain && !SystemTrayAvailable())
                FormMain->KeepReachableWithoutTray(mainShown);
        });
        Application->Run();
    } catch (const std::exception &e) {
        Application->ShowException(e);
    } catch (...) {
        Application->ShowException(Exception(""));
    }
}

} // namespace

int WinMain(HINSTANCE, HINSTANCE, LPSTR lpCmdLine, int)
{
    HANDLE mutex = CreateMutexA(nullptr, TRUE, kSingleInstanceMutex);
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (mutex)
            CloseHandle(mutex);
        switch (WakeRunningInstance(mutex)) {
        case SecondStart::Woken:
        case SecondStart::Ended: return 0;
        case SecondStart::Unreached: {
            const std::string said =
                "Another start of the program holds its single-instance lock, yet no window of it answers and it "
                "has not let the lock go in " +
                std::to_string(kLookForTheHolderMs / 1000) +
                " seconds. Start the program again in a moment; if this stays so, end the other QnUI process.";
            std::fprintf(stderr, "QnUI: %s\n", said.c_str());
            DebugLog(1, "[QnUI] %s\n", said.c_str());
            return 1;
        }
        case SecondStart::LockTaken: break;
        }
    }

    RunInstance(lpCmdLine);
    // However the loop ended. The lock goes last, once the windows, the
    // library and the threads have gone: a start that comes meanwhile finds
    // no title and waits for the lock.
    DropTheTitle();
    Application->DestroyForms();
    EndProgramThreads();
    if (mutex) {
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
    return 0;
}
