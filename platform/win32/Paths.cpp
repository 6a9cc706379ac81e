#include "Paths.h"

#include "Debug.h"
#include "Errors.h"
#include "Internal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <glob.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size)
{
    std::string path = module ? qnw32::ModuleFilePath(module) : QnExePath();
    if (path.empty()) {
        SetLastError(module ? ERROR_MOD_NOT_FOUND : ERROR_FILE_NOT_FOUND);
        return 0;
    }
    if (size == 0 || !buffer) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() < size) {
        std::memcpy(buffer, path.c_str(), path.size() + 1);
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(path.size());
    }
    std::memcpy(buffer, path.data(), size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

namespace {
std::string ReadExeLink()
{
    std::string buf(256, '\0');
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return {};
        if (static_cast<size_t>(n) < buf.size()) {
            buf.resize(static_cast<size_t>(n));
            return buf;
        }
        buf.resize(buf.size() * 2);
    }
}
} // namespace

std::string QnExePath()
{
    // Asked for with every settings file and picture path; the executable
    // does not move while it runs.
    static const std::string path = ReadExeLink();
    return path;
}

std::string QnExeDir()
{
    return std::string(QnPathFolder(QnExePath()));
}

std::string QnCodeFolder(const void *address)
{
    Dl_info info{};
    if (::dladdr(address, &info) && info.dli_fname &&
        std::string_view(info.dli_fname).find('/') != std::string_view::npos) {
        char real[PATH_MAX];
        if (::realpath(info.dli_fname, real)) {
            const std::string_view folder = QnPathFolder(real);
            if (!folder.empty())
                return std::string(folder);
        }
    }
    return QnExeDir();
}

std::string QnNativePath(std::string_view path)
{
    std::string r(path);
    for (char &c : r)
        if (c == '\\')
            c = '/';
    return r;
}

std::string_view QnPathFolder(std::string_view path)
{
    size_t pos = path.find_last_of("/\\");
    return pos == std::string_view::npos ? std::string_view{} : path.substr(0, pos + 1);
}

std::string QnSettingsFileName(std::string_view exePath, std::string_view ext)
{
    size_t nameStart = QnPathFolder(exePath).size();
    size_t dot = exePath.rfind('.');
    std::string r;
    if (dot == std::string_view::npos || dot < nameStart)
        r.append(exePath).append(".");
    else
        r.append(exePath.substr(0, dot + 1));
    r.append(ext);
    return r;
}

bool QnFileExists(const char *path)
{
    if (!path || !*path)
        return false;
    std::string native = QnNativePath(path);
    if (native.find_first_of("*?") == std::string::npos) {
        struct stat st {};
        return ::stat(native.c_str(), &st) == 0;
    }
    glob_t g{};
    // No brace or escape tricks: only '*' and '?' are wildcards here.
    int rc = ::glob(native.c_str(), GLOB_NOESCAPE | GLOB_NOSORT, nullptr, &g);
    bool found = rc == 0 && g.gl_pathc > 0;
    ::globfree(&g);
    return found;
}

namespace {

bool EnsureTree(const std::string &base, std::string_view sub, std::string &out)
{
    out = base;
    size_t pos = 0;
    while (pos < sub.size()) {
        size_t end = sub.find('/', pos);
        if (end == std::string_view::npos)
            end = sub.size();
        std::string_view part = sub.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == "." || part == "..")
            continue;
        out.append("/").append(part);
        if (!qnw32::EnsurePrivateDir(out, true))
            return false;
    }
    return true;
}

std::string HomeDir()
{
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    struct passwd pw {};
    struct passwd *res = nullptr;
    char buf[4096];
    if (::getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &res) == 0 && res && res->pw_dir)
        return res->pw_dir;
    return {};
}

} // namespace

namespace {

// The longest path the program makes below its runtime folder is a socket's
// ("/qnwin32/broker/<pid>-<16 hex digits>.sock"), and a socket's path holds
// at most 107 bytes: a longer runtime folder cannot serve.
constexpr size_t kMaxRuntimeDirLength = 107 - 46;

struct RuntimeBase {
    std::string dir;
    std::string note;    // which folder stands in for XDG_RUNTIME_DIR, and why
    std::string problem; // no folder: the folders tried, and why each failed
};

// The folders of a base folder's path, made 0700 where missing.
bool MakeFolders(const std::string &path, std::string &why)
{
    for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            why = part + " cannot be made (" + std::strerror(errno) + ")";
            return false;
        }
        if (at == std::string::npos)
            return true;
    }
}

// A folder of the environment's variable when it names an absolute path,
// else the home folder's `fallback`.
std::string XdgFolder(const char *variable, const char *fallback)
{
    const char *value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    const std::string home = HomeDir();
    return home.empty() ? std::string() : home + "/" + fallback;
}

// Without XDG_RUNTIME_DIR, the temporary folder's qnwin32-<uid> stands in,
// as long as it is the user's; when another account took it first, a folder
// of the user's own state (or cache) folder, which nobody else can take.
RuntimeBase FindRuntimeBase()
{
    RuntimeBase r;
    std::string tried;
    const char *xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/') {
        struct stat st {};
        // The session's folder may be reached through a link; what counts is
        // that it belongs to this user and nobody else can enter it.
        if (::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0) {
            r.dir = xdg;
            return r;
        }
        tried = std::string("XDG_RUNTIME_DIR (") + xdg + ") is not a folder of this user's that only it may enter";
    } else {
        tried = "XDG_RUNTIME_DIR is not set";
    }
    const char *tmp = std::getenv("TMPDIR");
    const std::string temporary =
        std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/qnwin32-" + std::to_string(::geteuid());
    std::string why;
    if (temporary.size() <= kMaxRuntimeDirLength && qnw32::EnsurePrivateDir(temporary, true, &why)) {
        r.dir = temporary;
        r.note = tried + ": the runtime folder is " + temporary;
        return r;
    }
    tried += ", " + (why.empty() ? temporary + " is too long for the program's sockets" : why);
    for (const std::string &base :
         {XdgFolder("XDG_STATE_HOME", ".local/state"), XdgFolder("XDG_CACHE_HOME", ".cache")}) {
        if (base.empty())
            continue;
        const std::string dir = base + "/qnwin32-run";
        why.clear();
        if (dir.size() > kMaxRuntimeDirLength)
            why = dir + " is too long for the program's sockets";
        else if (MakeFolders(base, why) && qnw32::EnsurePrivateDir(dir, true, &why)) {
            r.dir = dir;
            r.note = tried + ": the runtime folder is " + dir;
            return r;
        }
        tried += ", " + why;
    }
    r.problem = "no private runtime folder: " + tried;
    return r;
}

// Said on the terminal, as the base-folder rules ask, once for each change.
void SayRuntimeBase(const RuntimeBase &r)
{
    const std::string &text = r.problem.empty() ? r.note : r.problem;
    static std::mutex mutex;
    static std::string &said = *new std::string;
    std::lock_guard<std::mutex> lock(mutex);
    if (text.empty() || text == said)
        return;
    said = text;
    OutputDebugStringA((std::string(program_invocation_short_name) + ": " + text + "\n").c_str());
}

RuntimeBase RuntimeBaseSaid()
{
    RuntimeBase r = FindRuntimeBase();
    SayRuntimeBase(r);
    return r;
}

} // namespace

std::string QnRuntimeDir(std::string_view sub)
{
    const RuntimeBase r = RuntimeBaseSaid();
    if (r.dir.empty())
        return {};
    std::string out;
    if (!EnsureTree(r.dir, sub, out))
        return {};
    return out;
}

std::string QnRuntimeDirProblem()
{
    return RuntimeBaseSaid().problem;
}

namespace {

// The configuration folder is checked and made once per base folder; the
// base is looked up on every call, since it follows the environment.
// Never destroyed: the registry's writer thread may still ask for the folder
// while the process runs its exit handlers.
std::mutex g_configMutex;
std::string &g_configBase = *new std::string;
std::string &g_configDir = *new std::string;

} // namespace

std::string QnConfigDir()
{
    return QnConfigDir(nullptr, nullptr);
}

std::string QnConfigDir(std::string *wanted, int *error)
{
    auto fail = [&](const std::string &path, int err) {
        if (wanted)
            *wanted = path;
        if (error)
            *error = err;
        return std::string();
    };
    std::string base;
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        std::string home = HomeDir();
        if (home.empty())
            return fail({}, ENOENT);
        base = home + "/.config";
    }
    std::string dir = base + "/QnUI";
    {
        std::lock_guard<std::mutex> lock(g_configMutex);
        if (!g_configDir.empty() && g_configBase == base) {
            if (wanted)
                *wanted = g_configDir;
            return g_configDir;
        }
    }
    if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(dir, errno);
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) {
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return fail(dir, errno);
        if (::lstat(dir.c_str(), &st) != 0)
            return fail(dir, errno);
    }
    // A link is refused too, even one to a folder.
    if (!S_ISDIR(st.st_mode))
        return fail(dir, ENOTDIR);
    if (st.st_uid != ::geteuid())
        return fail(dir, EPERM);
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        return fail(dir, errno);
    std::lock_guard<std::mutex> lock(g_configMutex);
    g_configBase = base;
    g_configDir = dir;
    if (wanted)
        *wanted = dir;
    return dir;
}

void qnw32::ForgetConfigDir()
{
    std::lock_guard<std::mutex> lock(g_configMutex);
    g_configBase.clear();
    g_configDir.clear();
}
