/*
 * Keeps the windows registered for device and session changes and turns each raised event into
 * window messages. Registering and raising share one State behind a mutex: the device and session
 * raises collect their target windows under the lock and post after releasing it. A device change
 * also fills a slot of the shared ring, whose address travels to the receivers in lParam. Power
 * events need no registration and go to the windows listed at that moment.
 */
#include "Notify.h"

#include "Internal.h"
#include "SystemProvider.h"

#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

struct DeviceRegistration {
    uintptr_t hwnd;
    GUID classGuid;
    bool allClasses;
};

constexpr size_t kRingSize = 64;

struct State {
    std::mutex m;
    std::map<uintptr_t, DeviceRegistration> devices; // by notification handle
    uintptr_t next = 0xD0000;
    std::vector<uintptr_t> sessions; // registered windows
    std::array<DEV_BROADCAST_DEVICEINTERFACE_A, kRingSize> ring{};
    size_t ringNext = 0;
};

// Never destroyed: a handler may still read a ring record while the process exits.
State &S()
{
    static State *s = new State;
    return *s;
}

bool SameGuid(const GUID &a, const GUID &b)
{
    // The GUID's 16 bytes have no padding between fields, so equal bytes mean equal values.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

HDEVNOTIFY RegisterDeviceNotificationA(HANDLE recipient, LPVOID filter, DWORD flags)
{
    uintptr_t hwnd = reinterpret_cast<uintptr_t>(recipient);
    if (!qnw32::LocalIsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // With the all-classes bit masked out nothing may remain: flags of 0x0 and 0x4 pass, 0x1 and
    // 0x5 are refused.
    if ((flags & ~DEVICE_NOTIFY_ALL_INTERFACE_CLASSES) != DEVICE_NOTIFY_WINDOW_HANDLE || !filter) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DEV_BROADCAST_HDR hdr;
    // These 12 bytes are read before dbch_size can be checked, so the caller must supply at least
    // a whole header.
    std::memcpy(&hdr, filter, sizeof hdr);
    if (hdr.dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
        hdr.dbch_size < offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    DeviceRegistration reg{};
    reg.hwnd = hwnd;
    // Only the GUID is copied, because an accepted filter may end at byte 28, and reading our
    // whole struct would run past it.
    std::memcpy(&reg.classGuid,
                static_cast<const BYTE *>(filter) + offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_classguid),
                sizeof reg.classGuid);
    reg.allClasses = (flags & DEVICE_NOTIFY_ALL_INTERFACE_CLASSES) != 0;
    State &s = S();
    std::lock_guard<std::mutex> lock(s.m);
    // The counter only moves forward, giving 0xD0000, then 0xD0004, so unregistering does not make
    // a handle available again.
    uintptr_t id = s.next;
    s.next += 4;
    s.devices[id] = reg;
    return reinterpret_cast<HDEVNOTIFY>(id);
}

BOOL UnregisterDeviceNotification(HDEVNOTIFY handle)
{
    State &s = S();
    std::lock_guard<std::mutex> lock(s.m);
    if (s.devices.erase(reinterpret_cast<uintptr_t>(handle)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

int QnRaiseDeviceChange(bool arrival, const GUID &classGuid, const char *interfaceName)
{
    State &s = S();
    std::vector<uintptr_t> targets;
    DEV_BROADCAST_DEVICEINTERFACE_A *rec;
    {
        std::lock_guard<std::mutex> lock(s.m);
        // Targets are gathered per registration, so a window with two matching ones is posted to
        // twice and counted twice.
        for (const auto &[id, reg] : s.devices)
            if (reg.allClasses || SameGuid(reg.classGuid, classGuid))
                targets.push_back(reg.hwnd);
        // Claimed and filled under the lock, so two concurrent raises get different slots. The
        // index wraps from 63 to 0, and a slot is used up even when no window matches.
        rec = &s.ring[s.ringNext];
        s.ringNext = (s.ringNext + 1) % kRingSize;
        std::memset(rec, 0, sizeof *rec);
        rec->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        rec->dbcc_classguid = classGuid;
        size_t n = qnw32::CopyCut(rec->dbcc_name, sizeof rec->dbcc_name, interfaceName ? interfaceName : "");
        // Covers the fixed fields, the name and its zero: an n of 10 gives 28 + 10 + 1 = 39.
        rec->dbcc_size = static_cast<DWORD>(offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) + n + 1);
    }
    int posted = 0;
    WPARAM code = arrival ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE;
    for (uintptr_t hwnd : targets)
        if (PostMessageA(reinterpret_cast<HWND>(hwnd), WM_DEVICECHANGE, code, reinterpret_cast<LPARAM>(rec)))
            ++posted;
    return posted;
}

int QnRaisePowerBroadcast(WPARAM event)
{
    int posted = 0;
    for (uint64_t h : qnw32::LocalWindows())
        if (qnw32::LocalPost(h, WM_POWERBROADCAST, event, 0))
            ++posted;
    return posted;
}

BOOL WTSRegisterSessionNotification(HWND hWnd, DWORD flags)
{
    uintptr_t hwnd = reinterpret_cast<uintptr_t>(hWnd);
    if (!qnw32::LocalIsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (flags != NOTIFY_FOR_THIS_SESSION && flags != NOTIFY_FOR_ALL_SESSIONS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    State &s = S();
    std::lock_guard<std::mutex> lock(s.m);
    for (uintptr_t w : s.sessions)
        if (w == hwnd)
            return TRUE;
    s.sessions.push_back(hwnd);
    return TRUE;
}

BOOL WTSUnRegisterSessionNotification(HWND hWnd)
{
    State &s = S();
    std::lock_guard<std::mutex> lock(s.m);
    // Registration keeps a window at most once, so the first match is the only one, and returning
    // at once avoids using the iterator that erase invalidated.
    for (auto it = s.sessions.begin(); it != s.sessions.end(); ++it)
        if (*it == reinterpret_cast<uintptr_t>(hWnd)) {
            s.sessions.erase(it);
            return TRUE;
        }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

DWORD WTSGetActiveConsoleSessionId()
{
    ISystemProvider *p = QnGetSystemProvider();
    return p ? p->ActiveConsoleSessionId() : 1;
}

int QnRaiseSessionChange(WPARAM code, DWORD sessionId)
{
    std::vector<uintptr_t> targets;
    {
        State &s = S();
        std::lock_guard<std::mutex> lock(s.m);
        // A copy lets the lock go before posting; a window unregistered after this point still
        // gets the message.
        targets = s.sessions;
    }
    int posted = 0;
    for (uintptr_t hwnd : targets)
        if (PostMessageA(reinterpret_cast<HWND>(hwnd), WM_WTSSESSION_CHANGE, code, static_cast<LPARAM>(sessionId)))
            ++posted;
    return posted;
}
