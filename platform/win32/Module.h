#pragma once
// Loading libraries and looking up their entry points.
//
// Libraries come only from known places: a full path is used as given, any
// other name is taken relative to the executable's folder. Neither the
// current folder nor a search path (LD_LIBRARY_PATH, the system's) is ever
// consulted, so a planted library elsewhere is never loaded.
//
// A library may declare entry points absent by exporting
//     extern "C" const char* const* QnAbsentExports(void);
// which returns a null-terminated list of names. GetProcAddress returns null
// with ERROR_PROC_NOT_FOUND for those names even when the library defines
// them; the simulated libraries use it so a scenario can leave entry points
// out. GetProcAddress finds only what the library itself defines, never a
// symbol of a library it depends on.
#include "Errors.h"
#include "Types.h"

// Windows-style file names ("QnWLAPI.dll", "C:\\x\\y.dll" with backslashes)
// are accepted; '\\' is read as '/'. Loads with RTLD_NOW | RTLD_LOCAL.
// Failure: null with ERROR_MOD_NOT_FOUND (no such file) or
// ERROR_BAD_EXE_FORMAT (the file is no loadable library).
HMODULE LoadLibraryA(const char *fileName);

// Names only; an ordinal (a "name" below 0x10000) is not supported.
FARPROC GetProcAddress(HMODULE module, const char *procName);

BOOL FreeLibrary(HMODULE module);

// The list a library returns from QnAbsentExports.
using QnAbsentExportsFn = const char *const *(*)(void);

// A module of our own loaded from the folder of the code at `address` (so a
// library finds the modules installed beside it), and its entry point
// `entry`; null when either is missing, with the reason on standard error
// after `who`. The module stays loaded until the process ends.
void *QnModuleEntryBeside(const void *address, const char *fileName, const char *entry, const char *who);
