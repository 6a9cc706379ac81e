#pragma once
// The service control manager over the simulated machine's service table.
//
// The installed services are those the system provider lists (see
// SystemProvider.h). Each one's start type and state persist in the registry
// store under HKLM\SYSTEM\CurrentControlSet\Services\<name> (values "Start",
// and our own "QnState", "QnPendingSince", "QnPendingMs"), so every process of
// the user sees the same table. A start or stop passes through its pending
// state for the service's pendingMs and then settles; the settling is written
// back on the next look at the service, and by a background timer.
//
// Failures the provider can make happen: the manager cannot be opened
// (ServiceManagerAvailable false: ERROR_ACCESS_DENIED), a service is missing
// (ERROR_SERVICE_DOES_NOT_EXIST), its status query fails (queryFails:
// ERROR_SERVICE_REQUEST_TIMEOUT), its start fails (startFails: the same code).
#include "Errors.h"
#include "SystemProvider.h"
#include "Types.h"

struct SC_HANDLE__;
using SC_HANDLE = SC_HANDLE__ *;

constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_INVALID_SERVICE_CONTROL = 1052;
constexpr DWORD ERROR_SERVICE_REQUEST_TIMEOUT = 1053;
constexpr DWORD ERROR_SERVICE_ALREADY_RUNNING = 1056;
constexpr DWORD ERROR_SERVICE_DISABLED = 1058;
constexpr DWORD ERROR_SERVICE_DOES_NOT_EXIST = 1060;
constexpr DWORD ERROR_SERVICE_CANNOT_ACCEPT_CTRL = 1061;
constexpr DWORD ERROR_SERVICE_NOT_ACTIVE = 1062;
constexpr DWORD ERROR_DATABASE_DOES_NOT_EXIST = 1065;
constexpr DWORD RPC_S_SERVER_UNAVAILABLE = 1722;

// Manager rights.
constexpr DWORD SC_MANAGER_CONNECT = 0x0001;
constexpr DWORD SC_MANAGER_CREATE_SERVICE = 0x0002;
constexpr DWORD SC_MANAGER_ENUMERATE_SERVICE = 0x0004;
constexpr DWORD SC_MANAGER_ALL_ACCESS = 0xF003F;

// Service rights.
constexpr DWORD SERVICE_QUERY_CONFIG = 0x0001;
constexpr DWORD SERVICE_CHANGE_CONFIG = 0x0002;
constexpr DWORD SERVICE_QUERY_STATUS = 0x0004;
constexpr DWORD SERVICE_START = 0x0010;
constexpr DWORD SERVICE_STOP = 0x0020;
constexpr DWORD SERVICE_INTERROGATE = 0x0080;
constexpr DWORD SERVICE_ALL_ACCESS = 0xF01FF;

constexpr DWORD SERVICE_CONTROL_STOP = 1;
constexpr DWORD SERVICE_CONTROL_INTERROGATE = 4;

constexpr DWORD SERVICE_WIN32_OWN_PROCESS = 0x10;
constexpr DWORD SERVICE_WIN32_SHARE_PROCESS = 0x20;
constexpr DWORD SERVICE_ACCEPT_STOP = 0x1;
constexpr DWORD SERVICE_NO_CHANGE = 0xFFFFFFFFu;

struct SERVICE_STATUS {
    DWORD dwServiceType;
    DWORD dwCurrentState;
    DWORD dwControlsAccepted;
    DWORD dwWin32ExitCode;
    DWORD dwServiceSpecificExitCode;
    DWORD dwCheckPoint;
    DWORD dwWaitHint;
};
static_assert(sizeof(SERVICE_STATUS) == 28);
using LPSERVICE_STATUS = SERVICE_STATUS *;

// The extended form; dwProcessId is 0, no process stands behind the service.
struct SERVICE_STATUS_PROCESS {
    DWORD dwServiceType;
    DWORD dwCurrentState;
    DWORD dwControlsAccepted;
    DWORD dwWin32ExitCode;
    DWORD dwServiceSpecificExitCode;
    DWORD dwCheckPoint;
    DWORD dwWaitHint;
    DWORD dwProcessId;
    DWORD dwServiceFlags;
};
static_assert(sizeof(SERVICE_STATUS_PROCESS) == 36);

enum SC_STATUS_TYPE { SC_STATUS_PROCESS_INFO = 0 };

// Only the local machine: a machine name other than null or "" fails with
// RPC_S_SERVER_UNAVAILABLE; a database other than null or "ServicesActive"
// with ERROR_DATABASE_DOES_NOT_EXIST.
SC_HANDLE OpenSCManagerA(const char *machineName, const char *databaseName, DWORD desiredAccess);
// The name is matched without regard to letter case.
SC_HANDLE OpenServiceA(SC_HANDLE manager, const char *serviceName, DWORD desiredAccess);
BOOL CloseServiceHandle(SC_HANDLE handle);

// Each call checks the right it needs (ERROR_ACCESS_DENIED otherwise).
BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status);
BOOL QueryServiceStatusEx(SC_HANDLE service, SC_STATUS_TYPE infoLevel, LPBYTE buffer, DWORD bufSize,
                          LPDWORD bytesNeeded);
// SERVICE_CONTROL_STOP and SERVICE_CONTROL_INTERROGATE; the status is filled
// also when the control is refused for the service's state.
BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status);
// Arguments are accepted and not passed anywhere.
BOOL StartServiceA(SC_HANDLE service, DWORD argc, const char **argv);
// Only the start type is kept (SERVICE_AUTO_START, SERVICE_DEMAND_START,
// SERVICE_DISABLED, or SERVICE_NO_CHANGE); the other settings are accepted
// and ignored, a password is never stored.
BOOL ChangeServiceConfigA(SC_HANDLE service, DWORD serviceType, DWORD startType, DWORD errorControl,
                          const char *binaryPathName, const char *loadOrderGroup, LPDWORD tagId,
                          const char *dependencies, const char *serviceStartName, const char *password,
                          const char *displayName);
