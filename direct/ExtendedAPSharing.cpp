/*
 * Runs Internet sharing for the access point and restores both after the adapter or radio has been
 * away. GetAdapters fills the shared SharingState and the page's list; StartEnableICSThread passes
 * a choice to a worker, which switches sharing over and then starts the DHCP server unless
 * AccessPointGone has switched things off meanwhile. The autonomous group's set-up and on flag are
 * kept in the registry, and the functions that stop sharing consult them first.
 * BringAccessPointBack and KeepAccessPointOnAir use the onAir and refused flags to decide on a
 * restart.
 */
#include "direct/ExtendedAPSharing.h"

#include "core/DebugLog.h"
#include "core/Helpers.h"
#include "core/NetLookups.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "direct/ExtendedAPConfigFrame.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Sync.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"
#include "ui/MainWindow.h"
#include "ui/ResourceForm.h"
#include "ui/ShellNotify.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

namespace extap {

namespace {

constexpr size_t kTextSize = 128;

// The connection name of a record, always terminated.
std::string NameOf(const ICS_ADAPTER_INFO &a)
{
    return std::string(a.szAdapterName, strnlen(a.szAdapterName, sizeof a.szAdapterName));
}

bool Enabled(const ICS_ADAPTER_INFO &a)
{
    return (a.dwAdapterStatus & ICS_ADAPTER_STATUS_ENABLED) != 0;
}

bool Own(const ICS_ADAPTER_INFO &a)
{
    return a.dwAdapterType == ICS_ADAPTER_TYPE_WLAQUENOR;
}

// Adapters that never share nor take part: IEEE 1394 and Bluetooth.
bool Excluded(const ICS_ADAPTER_INFO &a)
{
    return a.dwAdapterType == ICS_ADAPTER_TYPE_1394 || IsBluetoothConnection(a.szAdapterName);
}

// Gives an empty text when the lookup leaves the buffer untouched; strnlen keeps the read inside
// the buffer even without a terminator.
std::string Description(const ICS_ADAPTER_INFO &a)
{
    char desc[kTextSize] = {};
    GetDevDescFromNetName(a.szAdapterName, desc);
    return std::string(desc, strnlen(desc, sizeof desc));
}

// An adapter whose entry cannot be read counts as not reaching the Internet.
bool ReachesInternet(const ICS_ADAPTER_INFO &a)
{
    ICSMGR_ADAPTER_ENTRY entry{};
    if (GetICSMGRAdaptersInfo(a.szAdapterName, &entry) != 0)
        return false;
    entry.szAdapterName[sizeof entry.szAdapterName - 1] = 0;
    return IsConnectToInternet(entry.szAdapterName) != 0;
}

// Changes whenever the access point's adapter goes: a worker started before
// leaves the DHCP server alone. The lock makes the worker's switching on and
// the removal's switching off follow each other, so the removal's stands.
std::mutex s_removalLock;
unsigned s_adapterRemovals = 0;

unsigned AdapterRemovals()
{
    std::lock_guard<std::mutex> lock(s_removalLock);
    return s_adapterRemovals;
}

// Holds copies of the adapters, so the worker does not read SharingState while the program may be
// changing it. The removals field is the counter as it stood when the job was made.
struct IcsJob {
    ICS_ADAPTER_INFO wan;
    std::optional<ICS_ADAPTER_INFO> lan;
    HWND notify;
    UINT done;
    unsigned removals;
};

// Takes ownership of the job, which is freed on return. The old DHCP server goes off first, then
// any sharing already on; only then is the new pair enabled and the server started again.
DWORD ExecuteEnableICSThread(LPVOID param)
{
    std::unique_ptr<IcsJob> job(static_cast<IcsJob *>(param));
    DebugLog(3, "[QnUI] --> ExecuteEnableICSThread\n");
    if (QnCall(QNWLAPI.QNWL_IsEnableICS)) {
        DebugLog(3, "[QnUI] ExecuteEnableICSThread: QNWL_DisableDhcpServer return %d\n",
                 QnCall(QNWLAPI.QNWL_DisableDhcpServer));
        DebugLog(3, "[QnUI] ExecuteEnableICSThread: QNWL_DisableICS return %d\n", QnCall(QNWLAPI.QNWL_DisableICS));
    } else {
        DebugLog(3, "[QnUI] ExecuteEnableICSThread: QNWL_DisableDhcpServer return %d\n",
                 QnCall(QNWLAPI.QNWL_DisableDhcpServer));
    }
    // The pointers lead into the job, which lives until the function returns. Without a LAN
    // adapter the second one is null.
    const int rc = QnCall(QNWLAPI.QNWL_EnableICS, static_cast<const ICS_ADAPTER_INFO *>(&job->wan),
                          static_cast<const ICS_ADAPTER_INFO *>(job->lan ? &*job->lan : nullptr), ULONG{1}, ULONG{0});
    DebugLog(3, "[QnUI] ExecuteEnableICSThread: QNWL_EnableICS return %d\n", rc);
    Sleep(1000);
    {
        // The counter is read directly, because AdapterRemovals would lock the same non-recursive
        // mutex again and hang. Holding the lock through the server's start keeps AccessPointGone
        // from running between the test and the start.
        std::lock_guard<std::mutex> lock(s_removalLock);
        // On this thread: a thread of its own could switch the server on
        // after the removal switched it off.
        if (job->removals == s_adapterRemovals)
            EnableDHCPThread(nullptr);
        else
            DebugLog(1, "[QnUI] ExecuteEnableICSThread: the adapter went away, no DHCP server\n");
    }
    // A null window means nobody waits for the end, as when BringAccessPointBack starts the
    // worker.
    if (job->notify)
        PostMessageA(job->notify, job->done, 0, 0);
    DebugLog(3, "[QnUI] <-- ExecuteEnableICSThread\n");
    return 0;
}

} // namespace

SharingState &Sharing()
{
    static SharingState state;
    return state;
}

// Compares connection names only, so records of one adapter read at different times match although
// their status bits differ.
bool SameAdapter(const ICS_ADAPTER_INFO &a, const ICS_ADAPTER_INFO &b)
{
    return NameOf(a) == NameOf(b);
}

int GetAdapters(TFrameExtendedAPConfig *page, ULONG port)
{
    SharingState &st = Sharing();
    const int winOS = QnCall(QNWLAPI.QNWL_GetWinOS);
    // From QNWL_WINOS_WIN8 on, any port from 2 up passes; earlier systems take only 2 and 4. Port
    // 3 therefore passes on the former and is refused on the latter.
    const bool supported = winOS >= QNWL_WINOS_WIN8 ? port >= 2 : port == 2 || port == 4;
    if (!supported) {
        DebugLog(1, "[QnUI] GetAdapters: port %lu is not supported\n", static_cast<unsigned long>(port));
        return kAdaptersPortNotSupported;
    }

    ADAPTER_INFO virtualPort{};
    QnCall(QNWLAPI.QNWL_GetVMPortStatusByPort, &virtualPort, port);
    page->m_szVirtualAdapterId = kVirtualWiFiPortMark;
    if (winOS >= QNWL_WINOS_WIN8 && port == 2 && QnCall(QNWLAPI.QNWL_QueryOPMode) == 2)
        page->m_szVirtualAdapterId += "_SAP";

    // The first call passes no buffer and returns the number of adapters. Zero or a negative
    // result gives an empty list, and kMaxAdapters caps the rest.
    const int asked = QnCall(QNWLAPI.QNWL_GetAdaptersInfo, ULONG{0}, static_cast<ICS_ADAPTER_INFO *>(nullptr), ULONG{1},
                             kVirtualWiFiPortMark);
    const ULONG count = asked > 0 ? std::min(static_cast<ULONG>(asked), kMaxAdapters) : 0;
    try {
        st.adapters.assign(count, ICS_ADAPTER_INFO{});
    } catch (const std::bad_alloc &) {
        DebugLog(1, "[QnUI] GetAdapters: out of memory\n");
        return kAdaptersNoMemory;
    }
    if (count > 0) {
        const int read =
            QnCall(QNWLAPI.QNWL_GetAdaptersInfo, count, st.adapters.data(), ULONG{1}, kVirtualWiFiPortMark);
        // The set can change between the two calls. With room for 5 and 3 read, the two blank
        // records are cut off; a result above 5 stays at 5.
        st.adapters.resize(read > 0 ? std::min(static_cast<ULONG>(read), count) : 0);
    }
    // The lookups below take the name as a C string, so each one is terminated here.
    for (ICS_ADAPTER_INFO &a : st.adapters)
        a.szAdapterName[sizeof a.szAdapterName - 1] = 0;

    char lanDesc[kTextSize] = {};
    char driverKey[kTextSize] = {};
    // Copies 127 of the 128 bytes; the last stays zero and ends the text.
    std::memcpy(driverKey, virtualPort.DriverKey, sizeof driverKey - 1);
    GetDevDescFromNetID(driverKey, lanDesc);
    lanDesc[sizeof lanDesc - 1] = 0;

    int usable = 0;
    bool wanFound = false;
    bool lanFound = false;
    for (const ICS_ADAPTER_INFO &a : st.adapters) {
        if (!Enabled(a) || Excluded(a))
            continue;
        if (Own(a)) {
            if (lanDesc[0] == 0 || !st.lanAdapter || NameOf(a) == lanDesc)
                st.lanAdapter = a;
            if (a.dwAdapterStatus & ICS_ADAPTER_STATUS_ICS_LAN)
                lanFound = true;
        } else {
            // Virtual ports are left before the count, so they cannot stand in for a real
            // connection.
            if (IsVMport(a.szAdapterName))
                continue;
            if (a.dwAdapterStatus & ICS_ADAPTER_STATUS_WAN_CANDIDATE)
                wanFound = true;
        }
        ++usable;
    }
    // Sharing needs two ends. One own adapter and one Ethernet card make 2 and pass; one own
    // adapter and two virtual ports make 1.
    if (usable < 2) {
        DebugLog(3, "[QnUI] GetAdapters: %d usable adapters\n", usable);
        return kAdaptersTooFew;
    }
    if (wanFound && !lanFound)
        return kAdaptersDone;

    page->cBoxWAN->Items->Clear();
    page->m_nCurAdapter = 0;
    bool previous = false;
    for (size_t i = 0; i < st.adapters.size(); ++i) {
        const ICS_ADAPTER_INFO &a = st.adapters[i];
        if (!Enabled(a) || Own(a) || Excluded(a) || IsVMport(a.szAdapterName))
            continue;
        // The item carries the index into st.adapters, because skipped adapters make the two
        // numberings differ: if index 0 is an own adapter, the first item may carry index 1.
        const int item =
            page->cBoxWAN->Items->AddObject(Description(a), reinterpret_cast<TObject *>(static_cast<std::intptr_t>(i)));
        // The WAN adapter used before wins over the others. Until it turns up, each adapter that
        // reaches the Internet replaces the choice, so the last such one stands; with neither,
        // item 0 stays. Once it is found, the Internet lookup is skipped for the rest.
        if (st.curWanAdapter && SameAdapter(*st.curWanAdapter, a)) {
            page->m_nCurAdapter = item;
            previous = true;
        } else if (!previous && ReachesInternet(a)) {
            page->m_nCurAdapter = item;
        }
    }
    return kAdaptersDone;
}

bool StartEnableICSThread(const ICS_ADAPTER_INFO &wan, const std::optional<ICS_ADAPTER_INFO> &lan, HWND notify,
                          UINT done)
{
    // The removal counter is taken here, before the thread exists, so a removal during the
    // thread's start-up is noticed too.
    auto job = std::make_unique<IcsJob>(IcsJob{wan, lan, notify, done, AdapterRemovals()});
    HANDLE thread = CreateThread(nullptr, 0, ExecuteEnableICSThread, job.get(), 0, nullptr);
    if (!thread) {
        DebugLog(1, "[QnUI] ExecuteEnableICSThread could not start\n");
        return false;
    }
    // The running thread owns the job now and may already have freed it; release only lets go of
    // the pointer without touching the job. When the thread could not start, the unique_ptr frees
    // it instead.
    job.release();
    CloseHandle(thread);
    return true;
}

namespace {

void SharingOff(const char *caller)
{
    DebugLog(3, "[QnUI] %s: QNWL_DisableDhcpServer return %d\n", caller, QnCall(QNWLAPI.QNWL_DisableDhcpServer));
    if (QnCall(QNWLAPI.QNWL_IsEnableICS))
        DebugLog(3, "[QnUI] %s: QNWL_DisableICS return %d\n", caller, QnCall(QNWLAPI.QNWL_DisableICS));
}

} // namespace

void AccessPointGone()
{
    if (SharingServesAccessPoint()) {
        DebugLog(3, "[QnUI] AccessPointGone: the access point's sharing stays for its return\n");
        return;
    }
    if (AutonomousGroupOn()) {
        DebugLog(3, "[QnUI] AccessPointGone: the autonomous group's DHCP server stays for its return\n");
        return;
    }
    // The lock covers both the count and the switching off. A worker that gets the lock first has
    // its server stopped here; one that comes later sees the changed counter and starts none.
    std::lock_guard<std::mutex> lock(s_removalLock);
    ++s_adapterRemovals;
    // With no WAN adapter remembered, BringAccessPointBack has nothing to start a worker with, and
    // GetAdapters preselects by Internet access.
    Sharing().curWanAdapter.reset();
    SharingOff("AccessPointGone");
}

bool SharingServesAccessPoint()
{
    return QNWLAPI.nWinOS >= QNWL_WINOS_HOSTED && QnCall(QNWLAPI.QNWL_ReadOpMode) == static_cast<int>(OP_MODE_APCLIENT);
}

void StopGroupSharing()
{
    if (AutonomousGroupOn())
        DebugLog(3, "[QnUI] StopGroupSharing: the autonomous group's DHCP server stays for its return\n");
    else if (!SharingServesAccessPoint())
        SharingOff("StopGroupSharing");
}

namespace {

constexpr const char *kProgramKey = "Software\\Quenor\\QnUI";
constexpr const char *kGroupValue = "AutonomousGroup";
constexpr const char *kGroupOnValue = "AutonomousGroupOn";

// The store is read each time: it is the one record of the choice, and
// the Wi-Fi Direct start-up thread asks too.
std::mutex s_groupLock;

// A missing value, another type, another size and zero all count as off.
bool StoredOn()
{
    DWORD type = 0, on = 0, size = sizeof on;
    return RegReadValue(HKEY_CURRENT_USER, kProgramKey, kGroupOnValue, &type, reinterpret_cast<BYTE *>(&on), &size) ==
               QN_REG_OK &&
           type == REG_DWORD && size == sizeof on && on != 0;
}

// Accepts only a binary value of exactly the record's size whose three lengths fit their arrays,
// so code that copies by those lengths stays within the fields.
std::optional<WIFIDIRECT_WPSE_PROFILE> StoredSetUp()
{
    WIFIDIRECT_WPSE_PROFILE record{};
    DWORD type = 0, size = sizeof record;
    if (RegReadValue(HKEY_CURRENT_USER, kProgramKey, kGroupValue, &type, reinterpret_cast<BYTE *>(&record), &size) !=
            QN_REG_OK ||
        type != REG_BINARY || size != sizeof record || record.SsidLength > sizeof record.Ssid ||
        record.KeyLength > sizeof record.Key || record.DeviceNameLength > sizeof record.DeviceName)
        return std::nullopt;
    return record;
}

// Creates the key if it is missing. One result code covers both opening and writing; a failure is
// logged and the caller is not told.
void Keep(const char *name, DWORD type, const void *data, DWORD size)
{
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, kProgramKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (rc == ERROR_SUCCESS) {
        rc = RegSetValueExA(key, name, 0, type, static_cast<const BYTE *>(data), size);
        RegCloseKey(key);
    }
    if (rc != ERROR_SUCCESS)
        DebugLog(1, "[QnUI] The autonomous group's %s was not stored (%ld)\n", name, static_cast<long>(rc));
}

// Writes only on a change. A missing value already reads as off, so switching off then stores
// nothing.
void KeepOn(bool on)
{
    if (StoredOn() == on)
        return;
    const DWORD value = on ? 1 : 0;
    Keep(kGroupOnValue, REG_DWORD, &value, sizeof value);
}

} // namespace

void AutonomousGroupStarted(const WIFIDIRECT_WPSE_PROFILE &record)
{
    // The mutex is not recursive, so code holding it uses the Stored helpers and must not call
    // AutonomousGroupOn or AutonomousGroupSetUp.
    std::lock_guard<std::mutex> lock(s_groupLock);
    const std::optional<WIFIDIRECT_WPSE_PROFILE> before = StoredSetUp();
    // The set-up is written before the flag, so the flag is not raised ahead of the record it
    // refers to. An unchanged record is not written again.
    if (!before || std::memcmp(&*before, &record, sizeof record) != 0)
        Keep(kGroupValue, REG_BINARY, &record, sizeof record);
    KeepOn(true);
}

void AutonomousGroupEnded()
{
    std::lock_guard<std::mutex> lock(s_groupLock);
    if (StoredOn())
        DebugLog(3, "[QnUI] The autonomous group the user started has ended\n");
    // Only the flag is cleared; the set-up stays stored and AutonomousGroupSetUp still returns it.
    KeepOn(false);
}

bool AutonomousGroupOn()
{
    std::lock_guard<std::mutex> lock(s_groupLock);
    // Without its set-up there is nothing to bring back.
    return StoredOn() && StoredSetUp();
}

// Ignores the on flag, and leaves the caller's record untouched when nothing usable is stored.
bool AutonomousGroupSetUp(WIFIDIRECT_WPSE_PROFILE &record)
{
    std::lock_guard<std::mutex> lock(s_groupLock);
    const std::optional<WIFIDIRECT_WPSE_PROFILE> setUp = StoredSetUp();
    if (!setUp)
        return false;
    record = *setUp;
    return true;
}

void SayStaysOff(const std::string &text, const std::string &title)
{
    NOTIFYICONDATAA data{};
    data.uTimeout = 15000;
    qn::CopyToField(data.szInfo, text);
    qn::CopyToField(data.szInfoTitle, title);
    if (IMainWindow *main = MainWindow())
        main->PopUpMsgTrayIcon(&data);
}

namespace {

// A failed query counts as off the air.
bool OnTheAir()
{
    HOSTED_NETWORK_STATUS status{};
    return QnCall(QNWLAPI.QNWL_HostedNetworkQueryStatus, &status) == QNWL_ERROR_SUCCESS && status.State == 1;
}

} // namespace

// Clearing refused lets KeepAccessPointOnAir act again after an earlier failed restart.
void AccessPointStarted()
{
    Sharing().onAir = true;
    Sharing().refused = false;
}

void NoteAccessPointAtStart()
{
    // An access point already running, or sharing already on, counts as started, so it is brought
    // back later like one started from here.
    if (OnTheAir() || QnCall(QNWLAPI.QNWL_IsEnableICS))
        Sharing().onAir = true;
}

void BringAccessPointBack()
{
    SharingState &st = Sharing();
    ++st.onAirChecks;
    // Off the air with the radio, the adapter or a sleep, it waits for them.
    if (!st.onAir || !SharingServesAccessPoint() || !qn::RadioUsable() || OnTheAir())
        return;
    SOFTAP_CONFIG config{};
    // A record without a name or key is not sent to the driver; it counts as a failed set-up and,
    // with the radio usable, ends as a refusal.
    const bool stored =
        QnCall(QNWLAPI.QNWL_ReadExtAPConfig, &config) == 1 && config.SsidLength != 0 && config.KeyLength != 0;
    const int rc = stored ? QnCall(QNWLAPI.QNWL_HostedNetworkSetup, config) : QNWL_ERROR_FAILURE;
    DebugLog(3, "[QnUI] BringAccessPointBack: QNWL_HostedNetworkSetup return %d\n", rc);
    // The radio went again meanwhile: the access point waits for it.
    if (rc != QNWL_ERROR_SUCCESS && !qn::RadioUsable())
        return;
    // A refusal stops KeepAccessPointOnAir from retrying and repeating the message. This function
    // does not test the flag, so a direct call tries again, and success clears it.
    st.refused = rc != QNWL_ERROR_SUCCESS;
    if (st.refused) {
        DebugLog(1, "[QnUI] BringAccessPointBack: the access point stays off the air\n");
        SayStaysOff(UIStr(STR_HOST_NETSTART_FAIL), UIStr(STR_BtnHintExtendedAP));
        return;
    }
    // Sharing stayed as the user set it, unless a worker under way when the
    // adapter went could not switch it over: it is switched over again.
    if (QnCall(QNWLAPI.QNWL_IsEnableICS))
        StartEnableDHCPThread();
    else if (st.curWanAdapter)
        StartEnableICSThread(*st.curWanAdapter, st.lanAdapter, HWND{}, 0);
}

void KeepAccessPointOnAir()
{
    const SharingState &st = Sharing();
    // The stored flags are tested first, which spares the driver queries when no restart is
    // wanted. BringAccessPointBack repeats the other tests and also requires a usable radio.
    if (!st.onAir || st.refused || !SharingServesAccessPoint() || OnTheAir())
        return;
    DebugLog(3, "[QnUI] KeepAccessPointOnAir: the driver took the access point off the air\n");
    BringAccessPointBack();
}

} // namespace extap
