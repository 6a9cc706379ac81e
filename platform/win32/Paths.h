#pragma once
// The executable's path and folder, path spelling, the settings-file name
// rule and the per-user private folders.
#include "Types.h"

#include <string>
#include <string_view>

// nullptr: the executable (from /proc/self/exe); otherwise the file of a
// module from LoadLibraryA. Returns the length copied without the zero;
// when the buffer is too small the path is cut to size-1 bytes, terminated,
// size is returned and the last error is ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// Full path of the executable, and its folder with a trailing '/'.
std::string QnExePath();
std::string QnExeDir();

// The folder, with a trailing '/', of the loaded file that holds the code at
// address, links resolved (tests reach libraries through links in their own
// folders); the executable's folder when it cannot be told.
std::string QnCodeFolder(const void *address);

// Paths built with backslashes reach the file system with '/'.
std::string QnNativePath(std::string_view path);

// The folder part of a path, up to and including its last separator
// ('/' or '\\'); empty when there is none.
std::string_view QnPathFolder(std::string_view path);

// The settings file of an executable: in the file name only, the text after
// the last '.' is replaced by ext; a file name without a dot gets "." + ext
// ("/a/QnUI" -> "/a/QnUI.ini", "/a/QnUI.exe" -> "/a/QnUI.ini",
// "/a.b/QnUI" -> "/a.b/QnUI.ini").
std::string QnSettingsFileName(std::string_view exePath, std::string_view ext = "ini");

// True when an entry (file or folder) exists at the path. A '*' or '?' in
// the path is a wildcard, and any match counts.
bool QnFileExists(const char *path);

// A private folder (mode 0700, owned by this user, not a link) under the
// user's runtime folder: $XDG_RUNTIME_DIR when it is absolute, owned by the
// user and private; otherwise $TMPDIR/qnwin32-<uid> (/tmp without TMPDIR),
// created 0700 and refused when it is a link, belongs to someone else or is
// open to others; otherwise qnwin32-run in the user's state folder
// ($XDG_STATE_HOME, ~/.local/state), else in the cache folder
// ($XDG_CACHE_HOME, ~/.cache), on the same terms and short enough for the
// program's sockets. Every program of the user finds it the same way. The
// terminal (standard error) is told which folder stands in for
// XDG_RUNTIME_DIR and why, or that none can be had, once for each change.
// sub may name a path below it ("qnwin32/events"); its folders are created
// as needed. Empty when no such folder can be had.
std::string QnRuntimeDir(std::string_view sub = {});
// Why no runtime folder can be had, naming each folder tried and what is
// wrong with it; empty when one can.
std::string QnRuntimeDirProblem();

// The user's configuration folder for this program: $XDG_CONFIG_HOME (when
// absolute) or ~/.config, then "QnUI"; created 0700 when missing, checked
// once per base folder. Empty when it cannot be made.
std::string QnConfigDir();
// The same; `wanted` gets the folder's path also when it cannot be had
// (empty without a home folder), and `error` the reason then (an errno
// value: ENOTDIR when the path is no folder, a link included, EPERM when it
// belongs to someone else).
std::string QnConfigDir(std::string *wanted, int *error);
