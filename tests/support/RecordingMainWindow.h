/*
 * Implements IMainWindow by writing the actions asked of it as text into one list, and answers
 * from public fields a test can set beforehand. Plain queries, such as the window handle, the
 * working profile and the modes, leave no entry. A profile, credentials or a balloon handed over
 * is also copied into a vector of its own, because the text holds only the call's name and
 * numbers.
 */
#pragma once
// A stand-in for the main window that records what a subsystem window asks
// of it, for tests of those windows. While it lives it is the main window the
// windows reach (MainWindow()); the one it replaced comes back afterwards.
//
//     testsupport::RecordingMainWindow main;
//     FormWiFiDirect->EnableOrDisableWiFiDirect(TRUE, TRUE, TRUE, TRUE);
//     EXPECT_EQ(main.Calls(), (std::vector<std::string>{"StartZeroConfigService(0)", "ModifyTrayIcon(1, 3)"}));
#include "ui/MainWindow.h"
#include "ui/ShellNotify.h"

#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

class RecordingMainWindow : public IMainWindow {
public:
    // The current window is read before the body replaces it; afterwards MainWindow() would give
    // this recorder itself.
    RecordingMainWindow() : m_previous(MainWindow()) { SetMainWindow(this); }
    // Recorders must end in the reverse order of their making. With A made before B, B's end
    // brings A back; were A to end first, B would later install a pointer to a destroyed object.
    ~RecordingMainWindow() { SetMainWindow(m_previous); }
    RecordingMainWindow(const RecordingMainWindow &) = delete;
    RecordingMainWindow &operator=(const RecordingMainWindow &) = delete;

    // Every call, with its arguments, in the order made.
    const std::vector<std::string> &Calls() const { return m_calls; }
    // Empties the list of calls alone; the queued requests and the balloons stay.
    void Clear() { m_calls.clear(); }
    // The requests queued with InsertAction, as the queue would copy them.
    std::vector<WLANPROFILE> queuedProfiles;
    std::vector<WIFIDIRECT_WPS_DONE> queuedCredentials;
    // The balloons asked for.
    std::vector<NOTIFYICONDATAA> balloons;

    // What the recorder answers with.
    WLANPROFILE workingProfile{};
    int invalidIdPwdReason = INVALID_ID_TIMEOUT;
    std::string wirelessMode;
    int phyMode = 0;
    // The answer of both InsertAction and InsertRescanAction. It does not affect what is recorded:
    // a request answered with FALSE is listed and copied all the same.
    BOOL insertActionResult = FALSE;

    HWND WindowHandle() override { return nullptr; }
    // nType decides which struct ulData is the address of, so the two must match. The struct is
    // copied before the return and need not outlive the call. With another type, or a zero ulData,
    // only the number is recorded.
    BOOL InsertAction(ULONG nType, std::uintptr_t ulData) override
    {
        Record("InsertAction(" + std::to_string(nType) + ")");
        if (nType == ACTION_PROFILE && ulData)
            queuedProfiles.push_back(*reinterpret_cast<const WLANPROFILE *>(ulData));
        if (nType == ACTION_WIFIDIRECT_CREDENTIAL && ulData)
            queuedCredentials.push_back(*reinterpret_cast<const WIFIDIRECT_WPS_DONE *>(ulData));
        return insertActionResult;
    }
    BOOL InsertRescanAction() override
    {
        Record("InsertRescanAction()");
        return insertActionResult;
    }
    // Points at the recorder's own field: what a window writes through it shows in workingProfile,
    // and the pointer ends with the recorder.
    WLANPROFILE *WorkingProfile() override { return &workingProfile; }
    void CopyProfileData(WLANPROFILE *target, const WLANPROFILE *source) override
    {
        Record("CopyProfileData()");
        // The copy is really made, so a caller can go on to read its target. A null pointer or a
        // copy onto itself, which memcpy does not allow, is skipped but still recorded.
        if (target && source && target != source)
            std::memcpy(target, source, sizeof *target);
    }
    void SetReConnect(BOOL reconnect) override { Record("SetReConnect(" + std::to_string(reconnect) + ")"); }
    void SetRotateProfile(BOOL rotate) override { Record("SetRotateProfile(" + std::to_string(rotate) + ")"); }
    // Flags appear as numbers in the order of the parameters: TRUE, TRUE, TRUE, FALSE gives
    // "EnableOrDisableWiFiDirect(1, 1, 1, 0)".
    void EnableOrDisableWiFiDirect(BOOL on, BOOL read, BOOL pop, BOOL write) override
    {
        Record("EnableOrDisableWiFiDirect(" + std::to_string(on) + ", " + std::to_string(read) + ", " +
               std::to_string(pop) + ", " + std::to_string(write) + ")");
    }
    void StopRetryTimer() override { Record("StopRetryTimer()"); }
    // The sender is left out of the text here and in the other handlers that take a TObject, so a
    // test cannot tell from it who called.
    void TimerCheckWPACapTimer(TObject *) override { Record("TimerCheckWPACapTimer()"); }
    std::string WirelessMode() override { return wirelessMode; }
    int PhyMode() override { return phyMode; }
    int InvalidIdPwdReason() override { return invalidIdPwdReason; }
    int ModifyTrayIcon(int nType, int nIcon) override
    {
        Record("ModifyTrayIcon(" + std::to_string(nType) + ", " + std::to_string(nIcon) + ")");
        return 1;
    }
    BOOL PopUpMsgTrayIcon(NOTIFYICONDATAA *data) override
    {
        Record("PopUpMsgTrayIcon()");
        // A null is recorded as a call but adds no balloon, so the two counts can differ.
        if (data)
            balloons.push_back(*data);
        return TRUE;
    }
    void StartZeroConfigService(BOOL bWindowsManaged) override
    {
        Record("StartZeroConfigService(" + std::to_string(bWindowsManaged) + ")");
    }
    BOOL StopZeroConfigService(BOOL bDemandStart) override
    {
        Record("StopZeroConfigService(" + std::to_string(bDemandStart) + ")");
        return TRUE;
    }
    void ActionForSigma(int eventCode) override { Record("ActionForSigma(" + std::to_string(eventCode) + ")"); }
    void OnTraySwitchAPClientMode(TObject *) override { Record("OnTraySwitchAPClientMode()"); }
    void InitWiFidirect(BOOL bEnable) override { Record("InitWiFidirect(" + std::to_string(bEnable) + ")"); }
    void SetEnableWiFiDirectAfterInit(BOOL enable) override
    {
        Record("SetEnableWiFiDirectAfterInit(" + std::to_string(enable) + ")");
    }
    DWORD CreateEventAndStartThread(int type) override
    {
        Record("CreateEventAndStartThread(" + std::to_string(type) + ")");
        return 1;
    }
    int SetWDPEventHandleToDriver() override
    {
        Record("SetWDPEventHandleToDriver()");
        // A fixed answer, as are the 1 and TRUE of other calls here; no field changes it.
        return -1;
    }
    void BtnAdvancedClick(TObject *) override { Record("BtnAdvancedClick()"); }
    void BtnExtendedAPClick(TObject *) override { Record("BtnExtendedAPClick()"); }
    void BtnWiFiDisplayClick(TObject *) override { Record("BtnWiFiDisplayClick()"); }

private:
    // Tests compare whole strings, so a change to a text or its spacing breaks their expectations.
    void Record(const std::string &call) { m_calls.push_back(call); }
    // Not owned. It has to outlive this recorder, whose destructor installs it again.
    IMainWindow *m_previous;
    std::vector<std::string> m_calls;
};

} // namespace testsupport
