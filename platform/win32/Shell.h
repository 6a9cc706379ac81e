#pragma once
// Starting things from the program: opening a web link or a file of the
// program's folder (ShellExecuteA), starting a program of the program's
// folder (WinExec), and the file-system redirection calls of 32-bit
// processes on 64-bit systems.
//
// Nothing is ever handed to a shell. ShellExecuteA opens only http and https
// links and files inside the executable's folder, through /usr/bin/xdg-open
// with the target as its one argument. WinExec starts only programs in the
// executable's folder, with the command line split by the system's rules into
// separate arguments. Started processes are not waited for (their exit is
// collected in the background).
#include "Errors.h"
#include "Types.h"

#include <string>
#include <string_view>
#include <vector>

constexpr DWORD ERROR_INVALID_FUNCTION = 1;

constexpr INT SW_HIDE = 0;
constexpr INT SW_SHOWNORMAL = 1;
constexpr INT SW_SHOWMINIMIZED = 2;
constexpr INT SW_SHOW = 5;
constexpr INT SW_MINIMIZE = 6;

// ShellExecuteA's failures (results of 32 and below).
constexpr UINT SE_ERR_FNF = 2;
constexpr UINT SE_ERR_PNF = 3;
constexpr UINT SE_ERR_ACCESSDENIED = 5;
constexpr UINT SE_ERR_NOASSOC = 31;

// The opener ShellExecuteA runs, by full path: no search path is consulted.
constexpr const char *kQnOpener = "/usr/bin/xdg-open";

// operation: null, "" or "open"; parameters: null or "". The show state is
// not used. Returns a value above 32 when the opener was started, otherwise
// SE_ERR_ACCESSDENIED (refused), SE_ERR_FNF (no such file), SE_ERR_NOASSOC
// (no opener on this machine) or 0 (out of resources).
HINSTANCE ShellExecuteA(HWND hWnd, const char *operation, const char *file, const char *parameters,
                        const char *directory, INT showCmd);

// The decision behind ShellExecuteA, without starting anything. exeDir is
// the executable's folder (with or without its trailing '/'). A link must be
// http:// or https:// with a host and no blank or control character; any
// other "scheme:" (file:, javascript:, a drive letter) is refused. A file is
// taken relative to exeDir unless absolute ('\\' read as '/'), and must
// exist as a regular file inside exeDir once links and ".." are resolved.
struct QnShellTarget {
    UINT error = 0;     // 0: allowed; otherwise the ShellExecuteA failure
    std::string target; // the link, or the file's resolved path
};
QnShellTarget QnCheckShellTarget(const char *operation, const char *file, const char *parameters,
                                 std::string_view exeDir);

// Returns a value above 31 when the program was started, otherwise
// ERROR_FILE_NOT_FOUND (no such program in the executable's folder),
// ERROR_PATH_NOT_FOUND (a folder other than the executable's),
// ERROR_BAD_FORMAT (not an executable file) or 0 (an empty command line,
// out of resources). A program named with ".exe" is found without it. The
// show state is not used.
UINT WinExec(const char *cmdLine, UINT showCmd);

// The command-line rules WinExec uses: the first word ends at the next blank
// or, when it starts with a quote, at the next quote; in the other words
// quotes group blanks, a backslash is literal unless it precedes a quote
// (2n backslashes and a quote: n backslashes, the quote groups; 2n+1: n
// backslashes and a literal quote), and "" inside quotes is a literal quote.
std::vector<std::string> QnSplitCommandLine(std::string_view cmdLine);

// The program file WinExec would start for the first word of a command line.
struct QnProgramPath {
    UINT error = 0; // 0: found; otherwise WinExec's failure
    std::string path;
};
QnProgramPath QnResolveProgram(std::string_view name, std::string_view exeDir);

// A 64-bit process has no file-system redirection: the calls fail with
// ERROR_INVALID_FUNCTION, and IsWow64Process answers FALSE.
BOOL Wow64EnableWow64FsRedirection(BOOL enable);
BOOL Wow64DisableWow64FsRedirection(PVOID *oldValue);
BOOL Wow64RevertWow64FsRedirection(PVOID oldValue);
HANDLE GetCurrentProcess();
BOOL IsWow64Process(HANDLE process, BOOL *wow64);
