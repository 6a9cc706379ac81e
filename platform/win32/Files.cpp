/*
 * Reads, writes and sets aside files through descriptors that are checked after opening, and
 * builds the user's key on top of that. Reads go through OpenToRead and then ReadPieces; writes
 * fill a locked Temporary, flush it, and link or rename it into place. Damaged files get a further
 * name by hard link, or by a copy made in a Temporary. Failed reads and writes leave errno and a
 * thread-local path and reason. Problem texts for the user pass through one shared store under a
 * mutex, which holds them until a handler is set.
 */
#include "Files.h"

#include "Internal.h"
#include "Paths.h"
#include "Random.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A later success does not clear this record, so it means something only after a call has reported
// failure.
thread_local QnFileError t_lastError;

std::string SystemMessage(int err)
{
    return std::strerror(err);
}

// A failed call: errno and the thread's last file error say why.
bool Fail(const std::string &path, int err, std::string reason)
{
    t_lastError = {path, std::move(reason)};
    // Set after the strings are stored, since copying them may allocate and change errno.
    errno = err;
    return false;
}

bool FailErrno(const std::string &path, int err)
{
    return Fail(path, err, err == ELOOP ? QnFileKindText(S_IFLNK) : SystemMessage(err));
}

int KindErrno(mode_t mode)
{
    return S_ISLNK(mode) ? ELOOP : S_ISDIR(mode) ? EISDIR : EINVAL;
}

// Uses the largest unit that divides the size evenly, so the text stays exact: 65536 gives "64
// KiB", 1048576 gives "1 MiB" and 1536 stays "1536 bytes".
std::string SizeText(size_t bytes)
{
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// The folder ("." when the path names none) and the file name of a path.
std::pair<std::string, std::string> SplitPath(const std::string &path)
{
    // "key" gives "." and "key", "/key" gives "/" and "key", and "a/b/" gives "a/b" with an empty
    // name, which QnWriteFile refuses as a folder.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

// The mark of a temporary file's name: hidden, and plainly the writer's own,
// so that no file of the user's is ever taken for one.
constexpr char kTemporaryMark[] = ".qn-tmp-";
// IsTemporaryNameOf expects exactly this many characters after the mark, so RandomSuffix and that
// test have to agree on the length and on the alphabet.
constexpr size_t kSuffixLength = 6;

bool IsNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::string RandomSuffix()
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out(kSuffixLength, 'X');
    // sizeof counts the terminating zero, so one is taken off: 63 - 1 leaves the 62 characters to
    // draw from.
    for (char &c : out)
        c = kChars[QnRandomUniform(sizeof kChars - 1)];
    return out;
}

bool WriteAll(int fd, const char *p, size_t left)
{
    // write may take only part of the data, so the loop moves on by what was taken: of 100 bytes
    // with 60 written, 40 are tried next. An interrupted call is repeated, and empty input
    // succeeds without a call.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Hands what `fd` holds, from its start, to `take` piece by piece. False
// with errno set when a read fails or `take` refuses a piece.
template <class Take>
bool ReadPieces(int fd, Take take)
{
    char buf[65536];
    // pread is given its own offset and leaves the descriptor's position alone, so the content is
    // read from its start whatever was read through the descriptor before. For an empty file
    // `take` is not called at all.
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        if (!take(buf, static_cast<size_t>(n)))
            return false;
        at += n;
    }
}

// Copies what `from` holds into `to`, from its start.
bool CopyFile(int from, int to)
{
    return ReadPieces(from, [to](const char *p, size_t n) { return WriteAll(to, p, n); });
}

// A name ".BASE.qn-tmp-XXXXXX" that `make` can take: it is called with fresh
// names until it succeeds or fails with anything but EEXIST. False with errno
// set.
template <class Make>
bool TakeFreshName(const std::string &base, Make make)
{
    // `make` has to leave errno set when it returns false: EEXIST asks for another name, anything
    // else ends the search.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (make("." + base + kTemporaryMark + RandomSuffix()))
            return true;
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

// Waits until the lock is free; a signal only restarts the wait. RemoveStale tests this lock to
// tell a live writer's file from an abandoned one.
void LockExclusive(int fd)
{
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// Gives the open file a name in the folder; never replaces what is there.
bool LinkOpenFile(int fd, int dirFd, const std::string &name)
{
    // The open file itself, whatever its name has become meanwhile.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // The /proc entry is itself a symbolic link, so AT_SYMLINK_FOLLOW is needed to link the open
    // file behind it. A taken name gives EEXIST, which callers use to try another.
    return ::linkat(AT_FDCWD, self.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// A temporary file of a writer, locked while it lives; its name, while it
// has one, goes with it.
class Temporary {
public:
    // The folder descriptor is borrowed and has to stay open until the destructor has run, so
    // callers declare the folder before the Temporary.
    explicit Temporary(int dirFd) : m_dirFd(dirFd) {}
    // Runs before m_fd is destroyed, so a file that still carries its temporary name is unlinked
    // while its descriptor is open.
    ~Temporary()
    {
        if (!m_name.empty())
            ::unlinkat(m_dirFd, m_name.c_str(), 0);
    }
    // Not copyable, because two objects would both unlink the same name.
    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;

    // Without a name where the file system allows it, else as
    // ".BASE.qn-tmp-XXXXXX" where no file is. False with errno set.
    bool Make(const std::string &base)
    {
        // O_TMPFILE makes a file without a directory entry; leaving out O_EXCL is what lets
        // LinkOpenFile name it later.
        m_fd.Reset(::openat(m_dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (m_fd.Valid()) {
            LockExclusive(m_fd.Get());
            return true;
        }
        // These errors can mean that the kernel or file system has no O_TMPFILE, so a named file
        // is tried instead. Others, such as a folder that may not be written, are final.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return false;
        return TakeFreshName(base, [this](const std::string &name) {
            m_fd.Reset(::openat(m_dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!m_fd.Valid())
                return false;
            m_name = name;
            LockExclusive(m_fd.Get());
            // A tidier may have taken it for a stale one before it was locked.
            struct stat st {};
            if (::fstat(m_fd.Get(), &st) == 0 && st.st_nlink > 0)
                return true;
            // The file made under this name is gone, so the destructor must not unlink whatever
            // takes the name next.
            m_name.clear();
            errno = EEXIST; // another name, then
            return false;
        });
    }

    // Gives a nameless file a temporary name. False with errno set.
    bool Name(const std::string &base)
    {
        // A file made by the fallback in Make has its name already and keeps it. Otherwise m_name
        // is set only once the link exists, so a failed attempt leaves nothing to unlink.
        if (!m_name.empty())
            return true;
        return TakeFreshName(base, [this](const std::string &name) {
            if (!LinkOpenFile(m_fd.Get(), m_dirFd, name))
                return false;
            m_name = name;
            return true;
        });
    }

    int Fd() const { return m_fd.Get(); }
    const std::string &NameInFolder() const { return m_name; }
    // The name now belongs to the file it was renamed to.
    void Renamed() { m_name.clear(); }

private:
    int m_dirFd;
    qnw32::Fd m_fd;
    std::string m_name;
};

void RemoveStale(int dirFd, const std::string &base)
{
    // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
    // used and the caller's dirFd stays open.
    const int listed = ::dup(dirFd);
    DIR *d = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!d) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    // Names are collected first and removed afterwards, so this function does not change the
    // folder while readdir is walking it.
    std::vector<std::string> names;
    while (const dirent *e = ::readdir(d))
        if (qnw32::IsTemporaryNameOf(e->d_name, base))
            names.emplace_back(e->d_name);
    ::closedir(d);
    for (const std::string &name : names) {
        struct stat st {};
        // Checked before opening, so that a pipe, a link or another user's file bearing such a
        // name is left alone.
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        qnw32::Fd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        // Its writer holds it while it lives.
        if (!fd.Valid() || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // Between listing and locking, the name may have passed to another file. It is unlinked
        // only while it still names the locked one, judged by device and inode together, since
        // inode numbers repeat across devices.
        struct stat held {
        }, now{};
        if (::fstat(fd.Get(), &held) == 0 && ::fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            held.st_dev == now.st_dev && held.st_ino == now.st_ino)
            ::unlinkat(dirFd, name.c_str(), 0);
    }
}

std::string KeptPath(const std::string &dir, const std::string &base, int n)
{
    return dir + "/" + base + ".damaged" + (n == 0 ? std::string() : "." + std::to_string(n));
}

// NAME.damaged, NAME.damaged.1, ...: never one that exists.
constexpr int kMaxKept = 1000;

// Gives the open file the first kept name that does not exist; no name that
// exists, a link among them, is replaced. False with errno set.
bool LinkUnderKeptName(const std::string &dir, const std::string &base, int fd, std::string &kept,
                       std::vector<std::string> *linksMet)
{
    for (int n = 0; n < kMaxKept; ++n) {
        kept = KeptPath(dir, base, n);
        if (LinkOpenFile(fd, AT_FDCWD, kept))
            return true;
        if (errno != EEXIST)
            return false;
        // Only the first and last candidates are examined, so a caller that passes linksMet hears
        // of links at NAME.damaged and NAME.damaged.999, not of those between.
        if (linksMet && (n == 0 || n == kMaxKept - 1)) {
            struct stat st {};
            if (::lstat(kept.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
                linksMet->push_back(kept);
        }
    }
    errno = EEXIST;
    return false;
}

// The kept name that names this very file already (kept before, and
// nothing replaced it since); empty when none does.
std::string KeptBefore(const std::string &dir, const std::string &base, const struct stat &st)
{
    // A copy kept by hard link shares device and inode with the original, which is how it is
    // recognised here. One kept by copying the bytes has an inode of its own and is not found.
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return {};
    std::string found;
    while (const dirent *e = ::readdir(d)) {
        struct stat kept {};
        if (qnw32::IsKeptNameOf(e->d_name, base) && ::fstatat(::dirfd(d), e->d_name, &kept, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(kept.st_mode) && kept.st_dev == st.st_dev && kept.st_ino == st.st_ino) {
            found = dir + "/" + e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// Told problems, and whom to tell.
struct Problems {
    std::mutex mutex;
    std::function<void(const std::string &)> handler;
    // Nothing removes entries from this set, which is what keeps a text from being told twice.
    std::set<std::string> told;
    std::vector<std::string> waiting;
};

Problems &P()
{
    static Problems *p = new Problems; // stand-in threads may tell at exit
    return *p;
}

constexpr size_t kMaxWaiting = 16;

} // namespace

namespace qnw32 {

// Checks the path by name, opens it and checks the descriptor again, because the path can come to
// name something else in between. On success st describes the opened file, not the one seen first;
// on failure the returned Fd is not valid, and errno and reason say why.
Fd OpenToRead(const std::string &path, bool followLinks, struct stat &st, std::string &reason)
{
    auto fail = [&](int err, std::string why) {
        reason = std::move(why);
        errno = err;
        return Fd();
    };
    // Nothing but a regular file is opened: a pipe would block, a device could act.
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return fail(errno, errno == ELOOP ? QnFileKindText(S_IFLNK) : SystemMessage(errno));
    if (!S_ISREG(st.st_mode))
        return fail(KindErrno(st.st_mode), QnFileKindText(st.st_mode));
    // O_NONBLOCK keeps this from waiting should a pipe have taken the file's place since the
    // check. When links are not followed, O_NOFOLLOW makes one put there fail with ELOOP.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW)));
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0)
        return fail(errno, errno == ELOOP ? QnFileKindText(S_IFLNK) : SystemMessage(errno));
    if (!S_ISREG(st.st_mode))
        return fail(KindErrno(st.st_mode), QnFileKindText(st.st_mode));
    return fd;
}

bool ReadAll(int fd, std::string &out, size_t maxSize)
{
    out.clear();
    return ReadPieces(fd, [&](const char *p, size_t n) {
        // Checked before appending, so out does not grow past maxSize: with a bound of 100 and 90
        // bytes held, a piece of 20 is refused. The earlier pieces stay in out, and QnReadFile
        // clears them.
        if (out.size() + n > maxSize) {
            errno = EFBIG;
            return false;
        }
        out.append(p, n);
        return true;
    });
}

bool IsTemporaryNameOf(std::string_view name, std::string_view base)
{
    const std::string_view mark = kTemporaryMark;
    // For base "key" the length must be 1 + 3 + 8 + 6 = 18, as in ".key.qn-tmp-a1B2c3". Testing it
    // first also keeps the cuts below within the name.
    if (name.size() != 1 + base.size() + mark.size() + kSuffixLength || name[0] != '.')
        return false;
    name.remove_prefix(1);
    if (name.substr(0, base.size()) != base || name.substr(base.size(), mark.size()) != mark)
        return false;
    for (char c : name.substr(base.size() + mark.size()))
        if (!IsNameChar(c))
            return false;
    return true;
}

bool IsKeptNameOf(std::string_view name, std::string_view base)
{
    const std::string kept = std::string(base) + ".damaged";
    if (name.substr(0, kept.size()) != kept)
        return false;
    name.remove_prefix(kept.size());
    if (name.empty())
        return true;
    // "key.damaged" and "key.damaged.12" are kept names of "key"; "key.damaged." and
    // "key.damaged.old" are not.
    if (name.size() < 2 || name.front() != '.')
        return false;
    for (char c : name.substr(1))
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Prefers a second hard link to the damaged file, which copies no data, and falls back to a copy,
// written from data when that is given and from fd otherwise. st must describe the file open as
// fd. The original name stays in place, so removing it is the caller's step.
std::string KeepDamagedCopy(const std::string &dir, const std::string &base, int fd, const struct stat &st,
                            const std::string *data, std::string &failure, std::vector<std::string> *linksMet)
{
    const std::string tooMany = "there are " + std::to_string(kMaxKept) + " kept copies already";
    // Only a file with more than one link can have been kept by link already, so the folder is
    // searched just then. A repeated call thus returns the earlier name instead of using up
    // another.
    std::string kept = st.st_nlink > 1 ? KeptBefore(dir, base, st) : std::string();
    if (!kept.empty())
        return kept;
    // The file itself under a second name when nothing else names it and it
    // is ours (so its mode can change without changing anything elsewhere).
    if (st.st_nlink == 1 && st.st_uid == ::geteuid() && ((st.st_mode & 07777) == 0600 || ::fchmod(fd, 0600) == 0)) {
        if (LinkUnderKeptName(dir, base, fd, kept, linksMet))
            return kept;
        // Running out of names ends the call, since a copy would need one of the same names. Other
        // link errors go on to the copy.
        if (errno == EEXIST) {
            failure = tooMany;
            return {};
        }
    }
    // Else a copy.
    qnw32::Fd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.Valid()) {
        failure = SystemMessage(errno);
        return {};
    }
    // The copy is flushed before it gets a kept name, so that name does not appear on half-written
    // data. If the Temporary had a name of its own, its destructor removes that one and the kept
    // link remains.
    Temporary copy(folder.Get());
    const bool ok = copy.Make(base) &&
                    (data ? WriteAll(copy.Fd(), data->data(), data->size()) : CopyFile(fd, copy.Fd())) &&
                    ::fsync(copy.Fd()) == 0 && LinkUnderKeptName(dir, base, copy.Fd(), kept, linksMet);
    if (ok)
        return kept;
    failure = errno == EEXIST ? tooMany : SystemMessage(errno);
    return {};
}

} // namespace qnw32

std::string QnOneLine(std::string text)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and count
    // as control characters, which would spoil UTF-8 names.
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return text;
}

std::string QnFileKindText(mode_t mode)
{
    if (S_ISLNK(mode))
        return "it is a symbolic link, which is left alone";
    if (S_ISDIR(mode))
        return "it is a folder";
    if (S_ISFIFO(mode))
        return "it is a named pipe (FIFO)";
    if (S_ISSOCK(mode))
        return "it is a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device";
    return "it is no regular file";
}

std::string QnReadFailureText(const std::string &path, int err)
{
    // stat follows links, so for a link the answer is about its target. err arrives by value, so a
    // change of errno here does not alter the text.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return QnFileKindText(st.st_mode);
    return SystemMessage(err);
}

QnFileError QnLastFileError()
{
    return t_lastError;
}

void QnSetLastFileError(std::string path, std::string reason)
{
    t_lastError = {std::move(path), std::move(reason)};
}

void QnClearLastFileError()
{
    t_lastError = {};
}

bool QnReadFile(const std::string &path, std::string &out, const QnReadOptions &options, struct stat *stOut)
{
    out.clear();
    struct stat st {};
    std::string reason;
    const qnw32::Fd fd = qnw32::OpenToRead(path, options.followLinks, st, reason);
    if (!fd.Valid())
        return Fail(path, errno, reason);
    // The size found at opening refuses an oversized file without reading it. ReadAll applies the
    // bound again, because a file can grow meanwhile or hold more than its reported size.
    if (static_cast<unsigned long long>(st.st_size) > options.maxSize ||
        !qnw32::ReadAll(fd.Get(), out, options.maxSize)) {
        // When the size check refused the file, ReadAll did not run and errno says nothing about
        // it, so EFBIG is chosen here.
        const int err = static_cast<unsigned long long>(st.st_size) > options.maxSize ? EFBIG : errno;
        out.clear();
        return Fail(path, err, err == EFBIG ? "it is larger than " + SizeText(options.maxSize) : SystemMessage(err));
    }
    if (stOut)
        *stOut = st;
    return true;
}

int QnOpenFileToRead(const std::string &path, bool followLinks)
{
    struct stat st {};
    std::string reason;
    qnw32::Fd fd = qnw32::OpenToRead(path, followLinks, st, reason);
    if (!fd.Valid())
        Fail(path, errno, reason);
    // The descriptor passes to the caller, who has to close it.
    return fd.Release();
}

bool QnCanReadFile(const std::string &path)
{
    struct stat st {};
    std::string reason;
    const qnw32::Fd fd = qnw32::OpenToRead(path, true, st, reason);
    if (!fd.Valid())
        Fail(path, errno, reason);
    return fd.Valid();
}

// Works relative to one open folder descriptor, so the checks, the temporary file and the final
// step concern the same folder even if its path is renamed meanwhile. A new file is linked into
// place where possible; an existing one is replaced by rename, since a link cannot replace.
bool QnWriteFile(const std::string &path, std::string_view data, const QnWriteOptions &options)
{
    const auto [dir, name] = SplitPath(path);
    if (name.empty() || name == "." || name == "..")
        return Fail(path, EISDIR, QnFileKindText(S_IFDIR));
    qnw32::Fd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.Valid())
        return FailErrno(path, errno);

    struct stat old {};
    // A link is seen as itself here, not as its target, and so is refused below. Only ENOENT
    // counts as no file; other errors stop the write.
    const bool existed = ::fstatat(folder.Get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!existed && errno != ENOENT)
        return FailErrno(path, errno);
    if (existed && !S_ISREG(old.st_mode))
        return Fail(path, KindErrno(old.st_mode), QnFileKindText(old.st_mode));
    if (existed && !options.replace)
        return FailErrno(path, EEXIST);
    if (options.tidy)
        RemoveStale(folder.Get(), name);

    Temporary temp(folder.Get());
    auto failed = [&] { return FailErrno(path, errno); };
    if (!temp.Make(name))
        return failed();
    mode_t mode = options.mode & 07777;
    // With an old file of mode 0644 and options.mode 0600, keepMode gives 0644. The mask drops the
    // file type bits from st_mode.
    if (existed && options.keepMode) {
        mode = old.st_mode & 07777;
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
            (void)!::fchown(temp.Fd(), old.st_uid, old.st_gid); // where this process may
    }
    // The mode is set after fchown, because a change of owner can clear the set-user-ID and
    // set-group-ID bits. The flush comes before the final name is given, so that name does not
    // stand for unwritten content.
    if (::fchmod(temp.Fd(), mode) != 0 || !WriteAll(temp.Fd(), data.data(), data.size()) || ::fsync(temp.Fd()) != 0)
        return failed();

    if (temp.NameInFolder().empty() && !existed) {
        if (LinkOpenFile(temp.Fd(), folder.Get(), name)) {
            ::fsync(folder.Get());
            return true;
        }
        // Made by another writer meanwhile: replaced below, or refused.
        if (errno != EEXIST || !options.replace)
            return failed();
    }
    // renameat needs a source name, so a file that is still nameless gets one here.
    if (!temp.Name(name))
        return failed();
    // Reached only with a file that Make had to name, as the nameless case has returned above.
    // linkat refuses a name that exists, where renameat would replace it; the destructor then
    // removes the temporary name.
    if (!options.replace) {
        if (::linkat(folder.Get(), temp.NameInFolder().c_str(), folder.Get(), name.c_str(), 0) != 0)
            return failed();
        ::fsync(folder.Get());
        return true;
    }
    // A link or a folder put in the file's place meanwhile is not replaced.
    struct stat now {};
    if (::fstatat(folder.Get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(now.st_mode))
        return Fail(path, KindErrno(now.st_mode), QnFileKindText(now.st_mode));
    if (::renameat(folder.Get(), temp.NameInFolder().c_str(), folder.Get(), name.c_str()) != 0)
        return failed();
    // Without this the destructor would try to unlink the old temporary name, which another writer
    // may have taken by then.
    temp.Renamed();
    // The rename itself must survive a crash.
    ::fsync(folder.Get());
    return true;
}

void QnRemoveStaleTemporaries(const std::string &path)
{
    const auto [dir, name] = SplitPath(path);
    qnw32::Fd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Valid() && !name.empty())
        RemoveStale(folder.Get(), name);
}

std::string QnSetDamagedFileAside(const std::string &path, std::string &failure)
{
    const auto [dir, name] = SplitPath(path);
    struct stat st {};
    const qnw32::Fd fd = qnw32::OpenToRead(path, false, st, failure);
    if (!fd.Valid())
        return {};
    const std::string kept = qnw32::KeepDamagedCopy(dir, name, fd.Get(), st, nullptr, failure, nullptr);
    if (kept.empty())
        return {};
    // Device and inode are compared with those of the file that was kept, so a successor written
    // under this path meanwhile is not unlinked.
    struct stat now {};
    if (::lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
        ::unlink(path.c_str());
    return kept;
}

std::string QnKeepDamagedFile(const std::string &path, std::string &failure)
{
    const auto [dir, name] = SplitPath(path);
    struct stat st {};
    const qnw32::Fd fd = qnw32::OpenToRead(path, false, st, failure);
    if (!fd.Valid())
        return {};
    return qnw32::KeepDamagedCopy(dir, name, fd.Get(), st, nullptr, failure, nullptr);
}

void QnTellFileProblem(const std::string &text)
{
    std::function<void(const std::string &)> handler;
    {
        std::lock_guard<std::mutex> lock(P().mutex);
        // The text is recorded before it is known whether a handler exists, so a repeat of a
        // waiting text is dropped too.
        if (!P().told.insert(text).second)
            return;
        if (!P().handler) {
            if (P().waiting.size() < kMaxWaiting)
                P().waiting.push_back(text);
            return;
        }
        // Copied so that it can be called after the lock is released; a handler that itself tells
        // a problem would otherwise block on the mutex.
        handler = P().handler;
    }
    handler(text);
}

void QnSetFileProblemHandler(std::function<void(const std::string &text)> handler)
{
    std::vector<std::string> waiting;
    {
        std::lock_guard<std::mutex> lock(P().mutex);
        P().handler = handler;
        // An empty handler takes nothing, so waiting texts stay for a later one. The swap empties
        // the store under the lock, so two threads setting handlers do not both deliver a text.
        if (handler)
            waiting.swap(P().waiting);
    }
    for (const std::string &text : waiting)
        handler(text);
}

// Each round reads the key file and, when it is missing or too short, tries to make one without
// replacing. Losing that race to another process gives EEXIST, and the next round reads the
// winner's key, so both use the same one. key needs room for size bytes and is written only on
// success.
bool QnUserKey(const char *name, unsigned char *key, size_t size, bool create)
{
    std::string wanted;
    int error = 0;
    const std::string dir = QnConfigDir(&wanted, &error);
    if (dir.empty()) {
        error = error ? error : ENOENT;
        return Fail(wanted.empty() ? std::string("the configuration folder") : wanted, error, SystemMessage(error));
    }
    const std::string path = dir + "/" + name;
    // Another process may make the key meanwhile: then its key is the one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string held;
        struct stat st {};
        std::string told;
        if (QnReadFile(path, held, {64 * 1024, false}, &st)) {
            if (st.st_uid != ::geteuid())
                return Fail(path, EPERM, "it belongs to another user");
            // The mask covers group and others: mode 0600 passes, while 0640 leaves 040 and is
            // refused.
            if (st.st_mode & 077)
                return Fail(path, EACCES, "other users may read it");
            if (held.size() >= size) {
                std::memcpy(key, held.data(), size);
                std::fill(held.begin(), held.end(), '\0');
                return true;
            }
            // Nothing could ever be read from it as a key, so nothing was
            // sealed with it: it is made again.
            std::fill(held.begin(), held.end(), '\0');
            const std::string what = held.empty() ? std::string("is empty")
                                                  : "holds only " + std::to_string(held.size()) + " of the " +
                                                        std::to_string(size) + " bytes of a key";
            if (!create)
                return Fail(path, EINVAL, "it " + what);
            // substr(5) cuts "holds" from the text, so "holds only 5 of the 32 bytes of a key"
            // becomes " held only 5 of the 32 bytes of a key".
            told = "The key file " + path + (held.empty() ? std::string(" was empty") : " held" + what.substr(5)) +
                   ", so nothing had been sealed with it: ";
            if (held.empty()) {
                // Another process may have put a whole key here since the read, so the path is
                // looked at again and unlinked only if it is the same file and still empty.
                struct stat now {};
                if (::lstat(path.c_str(), &now) == 0 && now.st_ino == st.st_ino && now.st_dev == st.st_dev &&
                    now.st_size == 0)
                    ::unlink(path.c_str());
                told += "a new key was made.";
            } else {
                std::string failure;
                const std::string kept = QnSetDamagedFileAside(path, failure);
                if (kept.empty())
                    return Fail(path, EINVAL, "it " + what + ", and it could not be kept aside (" + failure + ")");
                told += "it was kept as " + kept + ", and a new key was made.";
            }
        } else if (errno != ENOENT) {
            // QnReadFile has already recorded the path and the reason.
            return false;
        } else if (!create) {
            return Fail(path, ENOENT, "there is no key yet");
        }
        std::vector<unsigned char> fresh(size);
        if (!QnGenRandom(fresh.data(), size))
            return Fail(path, EIO, "no random numbers can be had");
        QnWriteOptions made;
        // An existing key must not be overwritten, since data may already be sealed with it.
        made.replace = false;
        made.tidy = true;
        const bool written =
            QnWriteFile(path, std::string_view(reinterpret_cast<const char *>(fresh.data()), size), made);
        if (written) {
            std::memcpy(key, fresh.data(), size);
            std::fill(fresh.begin(), fresh.end(), 0);
            // Told only after the write, because the text says that a new key was made.
            if (!told.empty())
                QnTellFileProblem(told);
            return true;
        }
        std::fill(fresh.begin(), fresh.end(), 0);
        // Errors other than a lost race are final, and QnWriteFile has recorded them.
        if (errno != EEXIST)
            return false;
    }
    return Fail(path, EAGAIN, "it keeps changing");
}
