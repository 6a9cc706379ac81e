#pragma once
// Threads, locks, events and mutexes, with kernel handles.
//
// Named objects live in the user's private runtime folder (see QnRuntimeDir)
// and are reachable from every process of the same user and from nobody else.
// A "Local\\" or "Global\\" prefix of a name is dropped: both mean this user's
// session here. Names are case-sensitive, as on Windows.
#include "Errors.h"
#include "Types.h"

#include <cstddef>

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
constexpr DWORD WAIT_ABANDONED = 0x00000080u;
constexpr DWORD WAIT_TIMEOUT = 0x00000102u;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

constexpr DWORD SYNCHRONIZE = 0x00100000u;
constexpr DWORD EVENT_MODIFY_STATE = 0x0002u;
constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003u;
constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001u;
constexpr DWORD CREATE_SUSPENDED = 0x00000004u;

// A recursive lock, as on Windows: the owning thread may enter again and
// leaves as often as it entered.
struct CRITICAL_SECTION {
    alignas(16) unsigned char storage[64];
};
using LPCRITICAL_SECTION = CRITICAL_SECTION *;

void InitializeCriticalSection(CRITICAL_SECTION *cs);
void EnterCriticalSection(CRITICAL_SECTION *cs);
BOOL TryEnterCriticalSection(CRITICAL_SECTION *cs);
void LeaveCriticalSection(CRITICAL_SECTION *cs);
void DeleteCriticalSection(CRITICAL_SECTION *cs);

// Starts a thread running routine(parameter). The handle serves only
// CloseHandle (which does not stop the thread). Each thread is joined once it
// has ended: when a later one starts, by QnJoinThreads, or as the process
// exits; one still running then ends with the process, as on Windows.
// Stack size and attributes are ignored; CREATE_SUSPENDED is refused.
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, size_t stackSize, LPTHREAD_START_ROUTINE routine,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
// Waits for every thread CreateThread started so far to end, and joins it:
// for the end of the program, once each was told to end.
void QnJoinThreads();
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// Events. An unnamed event lives in this process. A named one is shared by
// every process of the user that creates or opens the name; creating a name
// that exists returns it with ERROR_ALREADY_EXISTS (its reset kind and state
// are kept). Several SetEvent calls before a wait count as one; a wait on an
// auto-reset event consumes the signal. Security attributes are accepted and
// not interpreted: access is limited to the user by the folder's mode.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, const char *name);
HANDLE OpenEventA(DWORD desiredAccess, BOOL inheritHandle, const char *name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Signals a named event of this user from any process; FALSE with
// ERROR_FILE_NOT_FOUND when no live process holds it.
BOOL QnSignalNamedEvent(const char *name);

// Mutexes. A named mutex exists for other processes of the user while the
// process that created it is alive (it is freed when that process ends, also
// by a crash); CreateMutexA on a name held elsewhere returns a handle with
// ERROR_ALREADY_EXISTS and no ownership. Ownership and waiting work within
// the process that created it; waiting on a mutex owned by another process
// is not supported (WAIT_FAILED).
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, const char *name);
BOOL ReleaseMutex(HANDLE mutex);

// Events and mutexes of this process. WAIT_OBJECT_0, WAIT_TIMEOUT, or
// WAIT_FAILED with the last error set (a thread handle cannot be waited on).
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

BOOL CloseHandle(HANDLE handle);
