/*
 * Reaches a path one part at a time from the root, keeping each folder as an open descriptor, so
 * that the folder that was checked is the one the next part is looked up in. Names still to visit
 * wait in a queue; a link is read rather than followed by the kernel, and the parts of its target
 * go to the front of that queue. Opening a file and making a folder both start with this walk and
 * then use the last name relative to the descriptor it returned. A refusal leaves its reason in
 * `why`.
 */
#include "TrustedPath.h"

#include "Internal.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// As the kernel's own bound on the links one look-up follows.
constexpr int kMaxLinks = 40;

bool TrustedOwner(uid_t uid)
{
    return uid == ::geteuid() || uid == 0;
}

// The mask drops the file type and leaves at most four octal digits: 041777, a sticky folder open
// to all, reads 1777, and 040755 reads 0755.
std::string ModeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// The parts of a path, empty ones and "." left out.
void PushParts(std::deque<std::string> &queue, const std::string &path, bool front)
{
    // Collected in path order first, so that a link's target keeps its order at the front: with z
    // queued, "x/./y" leaves x, y, z. A ".." is kept, since what it means depends on where the
    // walk stands.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        start = end + 1;
    }
    if (front)
        queue.insert(queue.begin(), parts.begin(), parts.end());
    else
        queue.insert(queue.end(), parts.begin(), parts.end());
}

std::string Joined(const std::vector<std::string> &names)
{
    std::string out;
    for (const std::string &n : names)
        out += "/" + n;
    return out.empty() ? "/" : out;
}

// The folder is one only this user or root may change.
bool FolderTrusted(const struct stat &st, const std::string &shown, std::string &why)
{
    if (!TrustedOwner(st.st_uid)) {
        why = "the folder " + shown + " belongs to another account (uid " + std::to_string(st.st_uid) + ")";
        return false;
    }
    // In a sticky folder other accounts cannot rename or delete entries they do not own, so mode
    // 1777 passes. Mode 0775 is refused for its group bit, whoever is in the group.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX)) {
        why = "the folder " + shown + " is open to other accounts (mode " + ModeText(st.st_mode) +
              ") without the sticky bit";
        return false;
    }
    return true;
}

} // namespace

int QnOpenTrustedFolder(const std::string &path, std::string &last, std::string &why)
{
    why.clear();
    last.clear();
    std::deque<std::string> queue;
    if (path.empty() || path.back() == '/') {
        why = "it names no file";
        return -1;
    }
    // "/a/b" gives the last name b and the start "/a"; "/b" gives an empty start, so the root
    // itself is the folder returned.
    const size_t slash = path.rfind('/');
    last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (last == "." || last == "..") {
        why = "it names no file";
        return -1;
    }
    std::string start = slash == std::string::npos ? std::string() : path.substr(0, slash);
    if (path[0] != '/') {
        // From the current folder, which is walked from the root as well.
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) {
            why = std::string("the current folder cannot be told (") + std::strerror(errno) + ")";
            return -1;
        }
        start = std::string(cwd) + "/" + start;
    }
    PushParts(queue, start, false);

    // Between steps `folders` has one entry more than `names`, the root. Each pop or reset below
    // has to treat both alike, or ".." and the reasons would speak of different folders.
    std::vector<qnw32::Fd> folders; // from the root: what ".." goes back to
    std::vector<std::string> names; // their names, for the reasons
    folders.emplace_back(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!folders.back().Valid() || ::fstat(folders.back().Get(), &st) != 0) {
        why = std::string("the root folder cannot be reached (") + std::strerror(errno) + ")";
        return -1;
    }
    if (!FolderTrusted(st, "/", why))
        return -1;
    int links = 0;
    while (!queue.empty()) {
        const std::string part = std::move(queue.front());
        queue.pop_front();
        // Goes back to the descriptor already held instead of looking ".." up, so a folder moved
        // meanwhile cannot lead elsewhere. At the root it stays there.
        if (part == "..") {
            if (folders.size() > 1) {
                folders.pop_back();
                names.pop_back();
            }
            continue;
        }
        names.push_back(part);
        const std::string shown = Joined(names);
        // With O_PATH and O_NOFOLLOW a link is opened itself, so fstat() tells the link's owner
        // and not its target's.
        qnw32::Fd fd(::openat(folders.back().Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0) {
            why = shown + " cannot be reached (" + std::strerror(errno) + ")";
            return -1;
        }
        if (S_ISLNK(st.st_mode)) {
            if (!TrustedOwner(st.st_uid)) {
                why = "it passes a link of another account (uid " + std::to_string(st.st_uid) + "), " + shown;
                return -1;
            }
            // Counted over the whole walk, so links that lead in a circle stop at the 41st.
            if (++links > kMaxLinks) {
                why = "it passes too many links";
                return -1;
            }
            std::string target(PATH_MAX, '\0');
            // The empty name reads the very link whose owner was checked. A result that fills the
            // buffer may be cut short, and is refused.
            const ssize_t n = ::readlinkat(fd.Get(), "", target.data(), target.size());
            if (n <= 0 || static_cast<size_t>(n) >= target.size()) {
                why = "the link " + shown + " cannot be read";
                return -1;
            }
            target.resize(static_cast<size_t>(n));
            // A relative target starts in the folder holding the link, so the link's own name
            // goes; an absolute one starts again at the root.
            names.pop_back();
            if (target[0] == '/') {
                folders.resize(1);
                names.clear();
            }
            PushParts(queue, target, true);
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            why = shown + " is not a folder";
            return -1;
        }
        if (!FolderTrusted(st, shown, why))
            return -1;
        folders.push_back(std::move(fd));
    }
    return folders.back().Release();
}

int QnOpenTrustedFile(const std::string &path, int flags, std::string &why)
{
    std::string last;
    const int folder = QnOpenTrustedFolder(path, last, why);
    if (folder < 0)
        return -1;
    // O_NONBLOCK keeps the open from waiting on a pipe; it is taken off again once the file proved
    // to be a regular one. errno is saved next because close() may change it.
    qnw32::Fd fd(::openat(folder, last.c_str(), flags | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    const int err = errno;
    ::close(folder);
    struct stat st {};
    if (!fd.Valid())
        why = err == ELOOP ? "it is a link" : std::strerror(err);
    else if (::fstat(fd.Get(), &st) != 0)
        why = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        why = "it is no regular file";
    else if (st.st_uid != ::geteuid())
        why = "it belongs to another account (uid " + std::to_string(st.st_uid) + ")";
    else {
        ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
        return fd.Release();
    }
    return -1;
}

// Calls itself for the folder above. With just /a there, "/a/b/c" fails its first walk, makes /a/b
// by the inner call, walks again and makes c. A folder above that exists but was refused ends it,
// with the walk's reason kept.
bool QnMakeTrustedFolder(const std::string &path, std::string &why)
{
    std::string last;
    qnw32::Fd above(QnOpenTrustedFolder(path, last, why));
    if (!above.Valid()) {
        // Only a folder above that is missing is made, as carefully.
        const size_t slash = path.rfind('/');
        struct stat st {};
        if (slash == std::string::npos || slash == 0 || ::lstat(path.substr(0, slash).c_str(), &st) == 0 ||
            errno != ENOENT)
            return false;
        if (!QnMakeTrustedFolder(path.substr(0, slash), why))
            return false;
        above = qnw32::Fd(QnOpenTrustedFolder(path, last, why));
        if (!above.Valid())
            return false;
    }
    if (::mkdirat(above.Get(), last.c_str(), 0700) != 0 && errno != EEXIST) {
        why = path + " cannot be made (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}
