/*
 * Checks a request to open or start something, then carries it out as a detached process.
 * QnCheckShellTarget and QnResolveProgram decide without starting anything: they hand back either
 * an error code or a link or resolved path lying in the executable's folder. ShellExecuteA and
 * WinExec act on that answer, pass its error on as their own result, and leave the start to Spawn,
 * which takes a ready argument list. The remaining calls give fixed answers for a 64-bit process
 * and touch no shared state but the last error.
 */
#include "Shell.h"

#include "Debug.h"
#include "Internal.h"
#include "Paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool IEquals(std::string_view a, std::string_view b)
{
    return qnw32::EqualsFolded(a, b);
}

bool StartsWithFolded(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && IEquals(s.substr(0, prefix.size()), prefix);
}

// The folder's real path with a trailing '/'; empty when it does not exist.
std::string RealFolder(std::string_view dir)
{
    // The copy supplies the terminating zero that realpath needs and a string_view does not
    // promise.
    std::string d(dir);
    if (d.empty())
        return {};
    char buf[PATH_MAX];
    if (!::realpath(d.c_str(), buf))
        return {};
    std::string r = buf;
    // The closing '/' makes later prefix tests stop at a whole folder name: "/opt/app/" is no
    // prefix of "/opt/app2/x", while "/opt/app" would be. The root already ends in one.
    if (r.back() != '/')
        r += '/';
    return r;
}

bool IsLinkText(std::string_view s)
{
    std::string_view rest;
    if (StartsWithFolded(s, "http://"))
        rest = s.substr(7);
    else if (StartsWithFolded(s, "https://"))
        rest = s.substr(8);
    else
        return false;
    if (rest.empty() || rest.front() == '/')
        return false; // no host
    // The bytes are taken as unsigned because, where char is signed, those from 0x80 up would be
    // negative and count as control characters.
    for (unsigned char c : s)
        if (c <= 0x20 || c == 0x7F)
            return false;
    return true;
}

// A "scheme:" before any separator: a link of some kind, or a drive letter.
bool HasScheme(std::string_view s)
{
    size_t colon = s.find(':');
    // Without a separator find_first_of gives npos, which is greater than any colon's position, so
    // "mailto:x" has a scheme. In "a/b:c" the slash at 1 comes before the colon at 3, so it is a
    // path.
    return colon != std::string_view::npos && s.find_first_of("/\\") > colon;
}

// Starts path with the arguments, detached from our session, with none of our
// descriptors but the standard three. Everything the child needs is prepared
// before fork, which then calls only what is safe there. The program is not
// our child: the one between leaves at once, so that no thread of ours waits
// for a program that may outlive us.
bool Spawn(const std::string &path, const std::vector<std::string> &args)
{
    // The pointers lead into the strings of args, which must stay unchanged until the fork has
    // copied them.
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        ::setsid();
        // The child has one thread: a fork is as safe here as anywhere.
        const pid_t program = ::fork();
        // _exit skips the exit handlers and stdio buffers copied from the parent. Code 127 tells
        // the waiting parent that the second fork failed.
        if (program != 0)
            ::_exit(program < 0 ? 127 : 0);
        ::syscall(SYS_close_range, 3u, ~0u, 0u);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    // This waits for the process in between, not for the program. True therefore means that the
    // second fork worked; a failing execv comes later and is not seen here, so callers test for
    // X_OK beforehand.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool IsRegularFile(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

QnShellTarget QnCheckShellTarget(const char *operation, const char *file, const char *parameters,
                                 std::string_view exeDir)
{
    QnShellTarget r;
    // Refusal is the default: an early return below that sets no other code means
    // SE_ERR_ACCESSDENIED.
    r.error = SE_ERR_ACCESSDENIED;
    if (operation && *operation && !IEquals(operation, "open"))
        return r;
    if (parameters && *parameters)
        return r;
    if (!file || !*file) {
        r.error = SE_ERR_FNF;
        return r;
    }
    std::string_view f(file);
    if (IsLinkText(f)) {
        r.error = 0;
        r.target = f;
        return r;
    }
    // This has to follow the link test, since an http link has a scheme too.
    if (HasScheme(f))
        return r;
    std::string folder = RealFolder(exeDir);
    if (folder.empty())
        return r;
    std::string path = QnNativePath(f);
    if (path.front() != '/')
        path = folder + path;
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf)) {
        // ENOENT means that something in the path is missing; other failures, such as a file used
        // as a folder, count as a bad path.
        r.error = errno == ENOENT ? SE_ERR_FNF : SE_ERR_PNF;
        return r;
    }
    std::string real = buf;
    // Compared after realpath, so ".." and links can no longer lead out. The folder itself
    // resolves without its closing '/' and fails the prefix test; the size test matters when the
    // folder is "/".
    if (real.compare(0, folder.size(), folder) != 0 || real.size() == folder.size())
        return r;
    if (!IsRegularFile(real))
        return r;
    r.error = 0;
    // The resolved path begins with '/', so the opener cannot take it for an option or read it
    // relative to another folder.
    r.target = real;
    return r;
}

HINSTANCE ShellExecuteA(HWND, const char *operation, const char *file, const char *parameters, const char *, INT)
{
    QnShellTarget t = QnCheckShellTarget(operation, file, parameters, QnExeDir());
    UINT result = t.error;
    if (result == 0) {
        if (::access(kQnOpener, X_OK) != 0) {
            // Said where someone looks: the caller may only have a failure code to show.
            OutputDebugStringA((std::string("ShellExecuteA: no opener for ") + t.target + ": " + kQnOpener +
                                " is missing (the xdg-utils package provides it)\n")
                                   .c_str());
            result = SE_ERR_NOASSOC;
        } else
            result = Spawn(kQnOpener, {"xdg-open", t.target}) ? 42 : 0;
    }
    // The handle type merely carries a number, which callers compare with 32.
    return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(result));
}

std::vector<std::string> QnSplitCommandLine(std::string_view s)
{
    std::vector<std::string> out;
    size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (i < s.size() && blank(s[i]))
        ++i;
    if (i >= s.size())
        return out;
    // The program name: no backslash rules.
    std::string first;
    // An unclosed quote takes the rest of the line. After a closing quote the next word may follow
    // without a blank: "my app"-x gives my app and -x.
    if (s[i] == '"') {
        size_t end = s.find('"', i + 1);
        first = std::string(s.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
        i = end == std::string_view::npos ? s.size() : end + 1;
    } else {
        while (i < s.size() && !blank(s[i]))
            first += s[i++];
    }
    out.push_back(first);
    for (;;) {
        while (i < s.size() && blank(s[i]))
            ++i;
        if (i >= s.size())
            break;
        std::string arg;
        bool quoted = false;
        // Quotes switch blanks on and off as part of the word but do not end it: a"b c"d becomes
        // the single argument ab cd.
        while (i < s.size() && (quoted || !blank(s[i]))) {
            // The whole run is counted first, because its meaning depends on what follows. Three
            // backslashes and a quote give one backslash and a literal quote; two give one
            // backslash and leave the quote for the next round, where it switches quoting.
            if (s[i] == '\\') {
                size_t n = 0;
                while (i < s.size() && s[i] == '\\') {
                    ++n;
                    ++i;
                }
                if (i < s.size() && s[i] == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(n, '\\');
                }
            } else if (s[i] == '"') {
                if (quoted && i + 1 < s.size() && s[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += s[i++];
            }
        }
        // Pushed even when empty, so that a bare "" still counts as an argument.
        out.push_back(arg);
    }
    return out;
}

QnProgramPath QnResolveProgram(std::string_view name, std::string_view exeDir)
{
    QnProgramPath r;
    r.error = ERROR_FILE_NOT_FOUND;
    std::string folder = RealFolder(exeDir);
    std::string n = QnNativePath(name);
    if (n.empty() || folder.empty())
        return r;
    std::string base = n;
    size_t slash = n.find_last_of('/');
    if (slash != std::string::npos) {
        // A folder part must be the executable's folder itself.
        std::string dir = n.substr(0, slash + 1);
        // A relative folder is refused before it could be resolved against the current directory.
        // Both sides are resolved, so another spelling of the same folder, or a link to it, is
        // accepted.
        if (dir.front() != '/' || RealFolder(dir) != folder) {
            r.error = ERROR_PATH_NOT_FOUND;
            return r;
        }
        base = n.substr(slash + 1);
    }
    if (base.empty() || base == "." || base == "..")
        return r;
    std::string path = folder + base;
    // The literal name wins: "tool.exe" is tried first, then "tool". The length test keeps a bare
    // ".exe" from shrinking to the folder path.
    if (!IsRegularFile(path) && base.size() > 4 && IEquals(std::string_view(base).substr(base.size() - 4), ".exe"))
        path = folder + base.substr(0, base.size() - 4);
    if (!IsRegularFile(path))
        return r;
    // The file may be a link; what runs must still lie in the folder.
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf) || std::string(buf).compare(0, folder.size(), folder) != 0) {
        r.error = ERROR_PATH_NOT_FOUND;
        return r;
    }
    if (::access(buf, X_OK) != 0) {
        r.error = ERROR_BAD_FORMAT;
        return r;
    }
    r.error = 0;
    r.path = buf;
    return r;
}

UINT WinExec(const char *cmdLine, UINT)
{
    if (!cmdLine)
        return 0;
    std::vector<std::string> args = QnSplitCommandLine(cmdLine);
    if (args.empty() || args[0].empty())
        return 0;
    QnProgramPath prog = QnResolveProgram(args[0], QnExeDir());
    if (prog.error)
        return prog.error;
    size_t slash = prog.path.find_last_of('/');
    // The program sees the resolved file's bare name as argv[0], without the folder or ".exe" the
    // caller may have typed.
    args[0] = prog.path.substr(slash + 1);
    return Spawn(prog.path, args) ? 33 : 0;
}

BOOL Wow64EnableWow64FsRedirection(BOOL)
{
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

BOOL Wow64DisableWow64FsRedirection(PVOID *oldValue)
{
    // Cleared although the call fails, so a caller that later hands the value to the revert call
    // does not read an uninitialised one.
    if (oldValue)
        *oldValue = nullptr;
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

BOOL Wow64RevertWow64FsRedirection(PVOID)
{
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

HANDLE GetCurrentProcess()
{
    // The pseudo handle for the calling process is the value -1; it owns nothing that would need
    // closing.
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
}

BOOL IsWow64Process(HANDLE, BOOL *wow64)
{
    if (!wow64) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *wow64 = FALSE;
    return TRUE;
}
