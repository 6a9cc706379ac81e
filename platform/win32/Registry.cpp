#include "Registry.h"

#include "Files.h"
#include "Internal.h"
#include "Paths.h"
#include "Random.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kMaxStoreSize = 256u << 20;
constexpr const char *kHeader = "QNREG 1";

struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::string data; // REG_SZ: the text without its zero
};

struct Key {
    std::string name;
    std::map<std::string, std::unique_ptr<Key>> subkeys; // by folded name
    std::vector<Value> values;

    Value *FindValue(std::string_view n)
    {
        for (Value &v : values)
            if (qnw32::EqualsFolded(v.name, n))
                return &v;
        return nullptr;
    }
    Key *FindSub(std::string_view n)
    {
        auto it = subkeys.find(qnw32::Fold(n));
        return it == subkeys.end() ? nullptr : it->second.get();
    }
};

constexpr int kRoots = 3;
const char *const kRootTokens[kRoots] = {"HKCR", "HKCU", "HKLM"};

struct Store {
    Key roots[kRoots];
    void Clear()
    {
        for (Key &r : roots) {
            r.subkeys.clear();
            r.values.clear();
        }
    }
};

// ---- text form ----

const char kHex[] = "0123456789abcdef";

void Escape(std::string &out, std::string_view s, const char *extra)
{
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '%' || std::strchr(extra, ch)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool Unescape(std::string_view s, std::string &out)
{
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size())
            return false;
        int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// Binary data as hex pairs, with runs of zero bytes as "(count)": records
// are mostly zeros, and every change writes the whole store.
constexpr size_t kMinZeroRun = 4;
constexpr size_t kMaxValueSize = 16u << 20;

void WriteBytes(std::string &out, std::string_view data)
{
    char buf[512];
    size_t n = 0;
    for (size_t i = 0; i < data.size();) {
        if (n > sizeof buf - 24) {
            out.append(buf, n);
            n = 0;
        }
        size_t run = 0;
        while (i + run < data.size() && data[i + run] == '\0')
            ++run;
        if (run >= kMinZeroRun) {
            n += static_cast<size_t>(std::snprintf(buf + n, sizeof buf - n, "(%zu)", run));
            i += run;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(data[i++]);
        buf[n++] = kHex[c >> 4];
        buf[n++] = kHex[c & 15];
    }
    out.append(buf, n);
}

bool ReadBytes(std::string_view payload, std::string &out)
{
    out.clear();
    for (size_t i = 0; i < payload.size();) {
        if (payload[i] == '(') {
            const size_t close = payload.find(')', i);
            if (close == std::string_view::npos || close == i + 1 || close - i > 10)
                return false;
            size_t run = 0;
            for (size_t j = i + 1; j < close; ++j) {
                if (payload[j] < '0' || payload[j] > '9')
                    return false;
                run = run * 10 + static_cast<size_t>(payload[j] - '0');
            }
            if (run > kMaxValueSize - out.size())
                return false;
            out.append(run, '\0');
            i = close + 1;
            continue;
        }
        if (i + 1 >= payload.size() || out.size() >= kMaxValueSize)
            return false;
        const int hi = HexDigit(payload[i]), lo = HexDigit(payload[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

const char kNameExtra[] = "=@[";
const char kPathExtra[] = "[]\\";

void WriteKey(std::string &out, const Key &key, const std::string &path)
{
    out += '[';
    out += path;
    out += "]\n";
    for (const Value &v : key.values) {
        if (v.name.empty())
            out += '@';
        else
            Escape(out, v.name, kNameExtra);
        out += '=';
        if (v.type == REG_SZ) {
            out += "sz:";
            Escape(out, v.data, "");
        } else if (v.type == REG_DWORD && v.data.size() == 4) {
            DWORD d;
            std::memcpy(&d, v.data.data(), 4);
            char buf[16];
            std::snprintf(buf, sizeof buf, "dword:%08x", d);
            out += buf;
        } else {
            out += "hex(" + std::to_string(v.type) + "):";
            WriteBytes(out, v.data);
        }
        out += '\n';
    }
    for (const auto &[folded, sub] : key.subkeys) {
        std::string subPath = path + "\\";
        Escape(subPath, sub->name, kPathExtra);
        WriteKey(out, *sub, subPath);
    }
}

// The header carries a fresh token per write, so a reader tells two writes
// apart even when the file's size, inode and time stamp come out the same,
// and the length of what follows it, so a reader tells a file cut short.
// Files without the length are read as before.
constexpr size_t kLengthDigits = 16;

std::string Serialize(const Store &store, size_t sizeHint)
{
    uint64_t token = 0;
    QnGenRandom(&token, sizeof token);
    char buf[64];
    std::snprintf(buf, sizeof buf, " %016llx %0*x\n", static_cast<unsigned long long>(token),
                  static_cast<int>(kLengthDigits), 0u);
    std::string out;
    out.reserve(sizeHint + sizeHint / 8 + 4096);
    out = kHeader;
    out += buf;
    const size_t headerSize = out.size();
    for (int r = 0; r < kRoots; ++r)
        WriteKey(out, store.roots[r], kRootTokens[r]);
    std::snprintf(buf, sizeof buf, "%0*llx", static_cast<int>(kLengthDigits),
                  static_cast<unsigned long long>(out.size() - headerSize));
    out.replace(headerSize - 1 - kLengthDigits, kLengthDigits, buf);
    return out;
}

// The length the header gives for the rest of the file; false when it gives none.
bool DeclaredLength(std::string_view header, size_t &length)
{
    // "QNREG 1 <token> <length>"
    const size_t blank = header.rfind(' ');
    if (header.size() != std::strlen(kHeader) + 2 + 16 + kLengthDigits || blank != header.size() - kLengthDigits - 1)
        return false;
    length = 0;
    for (char c : header.substr(blank + 1)) {
        const int x = HexDigit(c);
        if (x < 0)
            return false;
        length = length * 16 + static_cast<size_t>(x);
    }
    return true;
}

Key *MakePath(Store &store, int root, const std::vector<std::string> &parts)
{
    Key *k = &store.roots[root];
    for (const std::string &p : parts) {
        auto &slot = k->subkeys[qnw32::Fold(p)];
        if (!slot) {
            slot = std::make_unique<Key>();
            slot->name = p;
        }
        k = slot.get();
    }
    return k;
}

// One line of the store, under the key `current`; false when it cannot be read.
bool ParseLine(std::string_view line, Store &store, Key *&current)
{
    if (line.front() == '[') {
        current = nullptr;
        if (line.back() != ']')
            return false;
        std::string_view body = line.substr(1, line.size() - 2);
        std::vector<std::string> parts;
        int root = -1;
        size_t start = 0;
        bool ok = true;
        for (;;) {
            size_t sep = body.find('\\', start);
            std::string_view part =
                body.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
            if (root < 0) {
                for (int r = 0; r < kRoots; ++r)
                    if (part == kRootTokens[r])
                        root = r;
                if (root < 0) {
                    ok = false;
                    break;
                }
            } else {
                std::string name;
                if (part.empty() || !Unescape(part, name)) {
                    ok = false;
                    break;
                }
                parts.push_back(std::move(name));
            }
            if (sep == std::string_view::npos)
                break;
            start = sep + 1;
        }
        if (!ok)
            return false;
        current = MakePath(store, root, parts);
        return true;
    }
    if (!current)
        return false;
    size_t eq = line.find('=');
    size_t colon = eq == std::string_view::npos ? eq : line.find(':', eq);
    if (colon == std::string_view::npos)
        return false;
    Value v;
    std::string_view name = line.substr(0, eq);
    std::string_view kind = line.substr(eq + 1, colon - eq - 1);
    std::string_view payload = line.substr(colon + 1);
    if (name != "@" && (name.empty() || !Unescape(name, v.name)))
        return false;
    if (kind == "sz") {
        v.type = REG_SZ;
        if (!Unescape(payload, v.data))
            return false;
    } else if (kind == "dword") {
        if (payload.size() != 8)
            return false;
        DWORD d = 0;
        bool ok = true;
        for (char c : payload) {
            int x = HexDigit(c);
            ok = ok && x >= 0;
            d = d * 16 + static_cast<DWORD>(x < 0 ? 0 : x);
        }
        if (!ok)
            return false;
        v.type = REG_DWORD;
        v.data.assign(reinterpret_cast<const char *>(&d), 4);
    } else if (kind.size() > 5 && kind.substr(0, 4) == "hex(" && kind.back() == ')') {
        std::string_view num = kind.substr(4, kind.size() - 5);
        unsigned long long t = 0;
        bool ok = !num.empty() && num.size() <= 10;
        for (char c : num) {
            ok = ok && c >= '0' && c <= '9';
            t = t * 10 + static_cast<unsigned>(c - '0');
        }
        ok = ok && t <= 0xFFFFFFFFull && ReadBytes(payload, v.data);
        if (!ok)
            return false;
        v.type = static_cast<DWORD>(t);
    } else {
        return false;
    }
    if (Value *old = current->FindValue(v.name))
        *old = std::move(v);
    else
        current->values.push_back(std::move(v));
    return true;
}

struct ParseOutcome {
    bool header = false; // the file begins with the store's header
    bool whole = true;   // it is as long as its header says, or ends with a line end
    size_t skipped = 0;  // lines that could not be read
};

// Lines that cannot be read are skipped; the rest of the store still loads.
// The unfinished last line of a file cut short is dropped: its value may be
// cut too.
ParseOutcome Parse(std::string_view data, Store &store)
{
    store.Clear();
    ParseOutcome outcome;
    const size_t firstEnd = data.find('\n');
    const std::string_view first = data.substr(0, firstEnd);
    outcome.header = first.substr(0, std::strlen(kHeader)) == kHeader;
    size_t declared = 0;
    if (outcome.header && firstEnd != std::string_view::npos && DeclaredLength(first, declared))
        outcome.whole = data.size() - firstEnd - 1 == declared;
    else
        outcome.whole = !data.empty() && data.back() == '\n';
    if (!outcome.whole && !data.empty() && data.back() != '\n') {
        const size_t lastEnd = data.rfind('\n');
        data = lastEnd == std::string_view::npos ? std::string_view() : data.substr(0, lastEnd + 1);
    }
    Key *current = nullptr;
    size_t pos = outcome.header ? std::min(data.size(), firstEnd + 1) : 0;
    while (pos < data.size()) {
        size_t nl = data.find('\n', pos);
        std::string_view line = data.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? data.size() : nl + 1;
        if (line.empty())
            continue;
        if (!ParseLine(line, store, current))
            ++outcome.skipped;
    }
    return outcome;
}

// ---- the store file, shared with other processes ----
//
// Beside the store lies "registry.lock": writers lock it, and it holds a
// change counter that every process maps into memory. A writer bumps the
// counter once its new file is in place, so a reader learns that another
// process changed the store from one word of memory, and reads the file
// again only then. Readers take no lock: a file is replaced by a rename, so
// a reader sees a whole old or a whole new store. Every file the store
// writes (a new store's temporary file, a kept copy) is made under the lock.

std::string SystemMessage(int err)
{
    return std::strerror(err);
}

// Why a file could not be opened, in words: a link met by O_NOFOLLOW is said as one.
std::string OpenFailure(int err)
{
    return err == ELOOP ? QnFileKindText(S_IFLNK) : SystemMessage(err);
}

class SharedCounter {
public:
    ~SharedCounter() { Close(); }

    // False with `reason` when the lock file cannot be used.
    bool Open(const std::string &dir, std::string &reason)
    {
        Close();
        const std::string path = dir + "/registry.lock";
        struct stat st {};
        // Only a regular file is opened: nothing in its place is followed or touched.
        if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            reason = QnFileKindText(st.st_mode);
            return false;
        }
        m_fd.Reset(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600));
        if (!m_fd.Valid()) {
            reason = OpenFailure(errno);
            return false;
        }
        if (::fstat(m_fd.Get(), &st) != 0) {
            reason = SystemMessage(errno);
            m_fd.Reset();
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            reason = QnFileKindText(st.st_mode);
            m_fd.Reset();
            return false;
        }
        // The counter's space is given before it is mapped: a page with no
        // space behind it (a full disk) raises SIGBUS when touched. Giving
        // space never changes a counter another process has put there.
        bool spaced = ::fallocate(m_fd.Get(), 0, 0, sizeof(uint64_t)) == 0;
        const int err = spaced ? 0 : errno;
        if (!spaced && ::fstat(m_fd.Get(), &st) == 0)
            spaced = st.st_size >= static_cast<off_t>(sizeof(uint64_t)) && st.st_blocks > 0;
        // A disk without room for one page has none for the store either.
        if (!spaced && (err == ENOSPC || err == EDQUOT)) {
            reason = SystemMessage(err);
            m_fd.Reset();
            return false;
        }
        // Where space cannot be given ahead (a file system without the
        // call), the counter is read from the file on every call.
        void *p =
            spaced ? ::mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, m_fd.Get(), 0) : MAP_FAILED;
        m_word = p == MAP_FAILED ? nullptr : static_cast<uint64_t *>(p);
        return true;
    }
    void Close()
    {
        if (m_word)
            ::munmap(m_word, sizeof(uint64_t));
        m_word = nullptr;
        m_fd.Reset();
        m_held = false;
    }
    bool Valid() const { return m_fd.Valid(); }

    // False when the counter cannot be read; the store is then read afresh.
    bool Load(uint64_t &value) const
    {
        if (m_word) {
            value = std::atomic_ref<uint64_t>(*m_word).load(std::memory_order_acquire);
            return true;
        }
        return m_fd.Valid() && ::pread(m_fd.Get(), &value, sizeof value, 0) == static_cast<ssize_t>(sizeof value);
    }
    // Under the exclusive lock. Returns the new value.
    uint64_t Bump()
    {
        uint64_t value = 0;
        Load(value);
        ++value;
        if (m_word)
            std::atomic_ref<uint64_t>(*m_word).store(value, std::memory_order_release);
        else
            (void)!::pwrite(m_fd.Get(), &value, sizeof value, 0);
        return value;
    }

    // The lock is held by this process (the caller holds the registry's mutex).
    bool Held() const { return m_held; }
    bool Lock()
    {
        while (::flock(m_fd.Get(), LOCK_EX) != 0)
            if (errno != EINTR)
                return false;
        m_held = true;
        return true;
    }
    // False at once when another process holds the lock.
    bool TryLock()
    {
        while (::flock(m_fd.Get(), LOCK_EX | LOCK_NB) != 0)
            if (errno != EINTR)
                return false;
        m_held = true;
        return true;
    }
    void Unlock()
    {
        ::flock(m_fd.Get(), LOCK_UN);
        m_held = false;
    }

private:
    qnw32::Fd m_fd;
    uint64_t *m_word = nullptr;
    bool m_held = false;
};

struct KeyHandle {
    int root;
    std::vector<std::string> path;
    REGSAM access;
};

struct State {
    // One writer, or one open batch, at a time in this process. Taken
    // before `mutex`; the thread holding it may take it again.
    std::recursive_mutex writer;
    std::mutex mutex; // guards everything below
    Store store;
    std::string dir; // the folder of the store in memory, also one that cannot be used
    SharedCounter counter;
    bool loaded = false;
    uint64_t loadedCount = 0;
    size_t lastSize = 0; // of the last file written or read, to size the next
    // The store in memory is all there is: the file is neither read nor
    // written again while the store stays in this folder.
    bool detached = false;

    // Trouble already told about for this folder (a bit per kind, and the
    // links by name), and trouble not yet handed to the handler.
    unsigned told = 0;
    std::set<std::string> toldLinks;
    std::vector<QnRegStoreProblem> pending;
    std::function<void(const QnRegStoreProblem &)> handler;

    std::map<uintptr_t, KeyHandle> handles;
    uintptr_t next = 0x2000;
    // The open batch, changed only by the thread that holds `writer`.
    int batchDepth = 0;
    bool batchLocked = false;
    bool batchDirty = false;
};

// Never destroyed: threads of the simulated libraries may still write at exit.
State &R()
{
    static State *s = new State;
    return *s;
}

// Set while R().pending holds something, so that the calls look at the
// list only then.
std::atomic<bool> g_pending{false};

// ---- trouble with the file ----

// Caller holds the mutex.
void Tell(QnRegStoreProblem problem)
{
    if (problem.kind == QnRegStoreProblem::LinkLeftAlone) {
        if (!R().toldLinks.insert(problem.path).second)
            return;
    } else {
        const unsigned bit = 1u << problem.kind;
        if (R().told & bit)
            return;
        R().told |= bit;
    }
    R().pending.push_back(std::move(problem));
    g_pending = true;
}

// From here on the store lives in memory only. Caller holds the mutex.
void Detach(const std::string &path, const std::string &reason)
{
    R().detached = true;
    Tell({QnRegStoreProblem::NotSaved, path, reason, {}, {}});
}

// The file in the store's place cannot be read at all: the store lives in
// memory, and what was there is left as it is. Caller holds the mutex.
void NotRead(const std::string &path, const std::string &reason)
{
    R().detached = true;
    Tell({QnRegStoreProblem::NotRead, path, reason, {}, {}});
    // This problem says so already.
    R().told |= 1u << QnRegStoreProblem::NotSaved;
}

// Hands what was found to the handler once the call that found it has let
// go of the store's locks: at the top of every entry point.
struct TellOnReturn {
    TellOnReturn() = default;
    TellOnReturn(const TellOnReturn &) = delete;
    TellOnReturn &operator=(const TellOnReturn &) = delete;
    ~TellOnReturn()
    {
        if (!g_pending.load())
            return;
        std::vector<QnRegStoreProblem> problems;
        std::function<void(const QnRegStoreProblem &)> handler;
        {
            std::lock_guard<std::mutex> lock(R().mutex);
            if (!R().handler)
                return;
            problems.swap(R().pending);
            g_pending = false;
            handler = R().handler;
        }
        for (const QnRegStoreProblem &p : problems)
            handler(p);
    }
};

// Holds the store's file lock for a scope, unless this process holds it
// already. Caller holds the mutex.
class FileLock {
public:
    explicit FileLock(bool wait = true)
    {
        if (!R().counter.Valid() || R().counter.Held())
            return;
        m_taken = wait ? R().counter.Lock() : R().counter.TryLock();
        m_error = m_taken ? 0 : errno;
    }
    ~FileLock()
    {
        if (m_taken)
            R().counter.Unlock();
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    bool Held() const { return R().counter.Held(); }
    int Error() const { return m_error; } // why it could not be taken

private:
    bool m_taken = false;
    int m_error = 0;
};

// ---- the folder's own names ----

constexpr const char kStoreName[] = "registry";

// ".registry.qn-tmp-XXXXXX": the temporary file of a save or of a copy being
// kept.
bool IsTemporaryName(std::string_view name)
{
    return qnw32::IsTemporaryNameOf(name, kStoreName);
}

bool IsKeptName(std::string_view name)
{
    return qnw32::IsKeptNameOf(name, kStoreName);
}

// At the first use of a folder: the temporary files of saves no process is
// making are removed. Every such file is written under the lock, so while
// the lock is free none is being written; while another process holds it,
// a save may be under way and the next start tidies. A link among the
// folder's own names is said and left alone. Caller holds the mutex.
void Tidy(const std::string &dir)
{
    const FileLock lock(false);
    qnw32::Fd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    DIR *d = folder.Valid() ? ::fdopendir(::dup(folder.Get())) : nullptr;
    if (!d)
        return;
    std::vector<std::string> names;
    while (const dirent *e = ::readdir(d))
        if (IsTemporaryName(e->d_name) || IsKeptName(e->d_name))
            names.emplace_back(e->d_name);
    ::closedir(d);
    for (const std::string &name : names) {
        struct stat st {};
        if (::fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISLNK(st.st_mode))
            Tell({QnRegStoreProblem::LinkLeftAlone, dir + "/" + name, QnFileKindText(S_IFLNK), {}, {}});
        else if (lock.Held() && IsTemporaryName(name) && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlinkat(folder.Get(), name.c_str(), 0);
    }
}

// The file could not be read in full: the original is kept before anything
// may replace it; when it cannot be, nothing is written to the store. A
// store that is never written again is left as it is. Caller holds the
// mutex and the lock.
void Damaged(QnRegStoreProblem::Kind kind, const std::string &reason, int fd, const struct stat &st,
             const std::string *data)
{
    QnRegStoreProblem problem{kind, R().dir + "/" + kStoreName, reason, {}, {}};
    if (!R().detached) {
        std::vector<std::string> links;
        problem.keptAs = qnw32::KeepDamagedCopy(R().dir, kStoreName, fd, st, data, problem.keepFailure, &links);
        for (const std::string &link : links)
            Tell({QnRegStoreProblem::LinkLeftAlone, link, QnFileKindText(S_IFLNK), {}, {}});
        if (problem.keptAs.empty()) {
            R().detached = true;
            // This problem says so already.
            R().told |= 1u << QnRegStoreProblem::NotSaved;
        }
    }
    Tell(std::move(problem));
}

// A store replaced by another process while it was read is read again.
constexpr int kReadAttempts = 3;

void Commit();

// Reads the store file into memory. A missing file is an empty store; one
// that cannot be read in full is kept aside, said, and replaced at once by
// what could be read of it (so nothing but the kept name holds it); one
// that cannot be read at all (a link, a folder or a pipe in its place, no
// right to read it) is left alone, and the store lives in memory. True when
// the store was written. Caller holds the mutex.
bool ReadStoreFile()
{
    const std::string path = R().dir + "/" + kStoreName;
    for (int attempt = 1;; ++attempt) {
        struct stat st {};
        std::string refused;
        const qnw32::Fd fd = qnw32::OpenToRead(path, false, st, refused);
        if (!fd.Valid()) {
            if (errno != ENOENT) {
                NotRead(path, refused);
                return false;
            }
            R().store.Clear();
            R().lastSize = 0;
            return false;
        }
        std::string data;
        bool tooLarge = static_cast<unsigned long long>(st.st_size) > kMaxStoreSize;
        if (!tooLarge && !qnw32::ReadAll(fd.Get(), data, kMaxStoreSize)) {
            if (errno != EFBIG) {
                NotRead(path, SystemMessage(errno));
                return false;
            }
            tooLarge = true;
            data.clear();
        }

        Store parsed;
        QnRegStoreProblem::Kind kind = QnRegStoreProblem::Unreadable;
        std::string reason;
        if (tooLarge) {
            reason = "it is larger than 256 MiB";
        } else {
            const ParseOutcome outcome = Parse(data, parsed);
            if (data.empty()) {
                reason = "it is empty";
            } else if (!outcome.header) {
                parsed.Clear();
                reason = "it holds no stored settings";
            } else if (!outcome.whole) {
                kind = QnRegStoreProblem::Partial;
                reason = "it ends early";
            } else if (outcome.skipped > 0) {
                kind = QnRegStoreProblem::Partial;
                reason = std::to_string(outcome.skipped) + " of its lines could not be read";
            }
        }
        if (reason.empty()) {
            R().store = std::move(parsed);
            R().lastSize = data.size();
            return false;
        }
        const FileLock lock;
        if (!R().detached && !lock.Held()) {
            Detach(R().dir + "/registry.lock", SystemMessage(lock.Error()));
        } else if (!R().detached) {
            // Another process may have kept and replaced it meanwhile.
            struct stat now {};
            const bool same = ::lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
            if (!same && attempt < kReadAttempts)
                continue;
        }
        Damaged(kind, reason, fd.Get(), st, tooLarge ? nullptr : &data);
        R().store = std::move(parsed);
        R().lastSize = data.size();
        if (R().detached)
            return false;
        Commit();
        return !R().detached;
    }
}

// Brings the store in memory up to date: the file is read again only when
// another process has changed it. With `sameFolder` (the lock is held, or a
// batch is open) the folder is not looked up again. A folder that cannot be
// used, a store that cannot be locked or one that cannot be read leaves the
// store in memory. Caller holds the mutex.
void Sync(bool sameFolder = false)
{
    int error = 0;
    std::string dir = R().dir;
    if (!sameFolder && R().batchDepth == 0 && QnConfigDir(&dir, &error).empty() && error == 0)
        error = ENOENT;
    if (dir != R().dir) {
        R().store.Clear();
        R().loaded = false;
        R().detached = false;
        R().told = 0;
        R().toldLinks.clear();
        R().pending.clear(); // of a store no longer used
        g_pending = false;
        R().dir = dir;
        R().counter.Close();
    }
    if (R().detached)
        return;
    if (error != 0) {
        Detach(dir.empty() ? std::string("the configuration folder") : dir, SystemMessage(error));
        return;
    }
    if (!R().counter.Valid()) {
        std::string reason;
        if (!R().counter.Open(dir, reason)) {
            // What is there is read once; nothing can be written (or kept) without the lock.
            Detach(dir + "/registry.lock", reason);
            ReadStoreFile();
            return;
        }
        Tidy(dir);
    }
    uint64_t now = 0;
    const bool known = R().counter.Load(now);
    if (R().loaded && known && now == R().loadedCount)
        return;
    if (ReadStoreFile())
        return; // the counter of its own write is the one known
    R().loaded = known;
    R().loadedCount = now;
}

void SyncFolder(const std::string &dir)
{
    qnw32::Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Valid())
        ::fsync(fd.Get());
}

// Writes the store in memory as the new file, under the exclusive lock. A
// store that cannot be written stays in memory (said once): the change that
// called stands. Caller holds the mutex.
void Commit()
{
    if (R().detached)
        return;
    const std::string path = R().dir + "/" + kStoreName;
    // A link put in the store's place meanwhile is not replaced.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        Detach(path, QnFileKindText(S_IFLNK));
        return;
    }
    const std::string text = Serialize(R().store, R().lastSize);
    R().lastSize = text.size();
    bool written = QnWriteFile(path, text);
    if (!written && errno == ENOENT) {
        // The folder went away: it is made again and the store written there.
        qnw32::ForgetConfigDir();
        std::string unused;
        if (QnConfigDir() == R().dir && R().counter.Open(R().dir, unused) && R().counter.Lock())
            written = QnWriteFile(path, text);
    }
    if (!written) {
        Detach(path, SystemMessage(errno));
        return;
    }
    SyncFolder(R().dir); // the rename itself must survive a crash
    R().loadedCount = R().counter.Bump();
    R().loaded = true;
}

// Runs a change on the newest store and writes the store when the change
// changed something. Inside a batch of this thread the write waits for the
// batch's end. `change` sets its argument when it changed the store.
template <class Change>
LONG Modify(Change change)
{
    std::lock_guard<std::recursive_mutex> writer(R().writer);
    std::lock_guard<std::mutex> lock(R().mutex);
    if (R().batchDepth > 0) {
        bool changed = false;
        const LONG rc = change(changed);
        R().batchDirty = R().batchDirty || changed;
        return rc;
    }
    Sync();
    bool locked = false;
    if (!R().detached) {
        locked = R().counter.Lock();
        if (locked)
            Sync(true); // another process may have written before the lock was ours
        else
            Detach(R().dir + "/registry.lock", SystemMessage(errno));
    }
    bool changed = false;
    const LONG rc = change(changed);
    if (rc == static_cast<LONG>(ERROR_SUCCESS) && changed)
        Commit();
    if (locked)
        R().counter.Unlock();
    return rc;
}

// ---- handles ----

int RootIndex(HKEY key)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(key);
    if (v == 0x80000000u)
        return 0;
    if (v == 0x80000001u)
        return 1;
    if (v == 0x80000002u)
        return 2;
    return -1;
}

bool ResolveHandle(HKEY key, KeyHandle &out)
{
    int root = RootIndex(key);
    if (root >= 0) {
        out = {root, {}, KEY_ALL_ACCESS};
        return true;
    }
    auto it = R().handles.find(reinterpret_cast<uintptr_t>(key));
    if (it == R().handles.end())
        return false;
    out = it->second;
    return true;
}

void Split(const char *subKey, std::vector<std::string> &parts)
{
    if (!subKey)
        return;
    std::string_view s = subKey;
    size_t start = 0;
    while (start <= s.size()) {
        size_t sep = s.find('\\', start);
        std::string_view p = s.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
        if (!p.empty())
            parts.emplace_back(p);
        if (sep == std::string_view::npos)
            break;
        start = sep + 1;
    }
}

Key *Walk(int root, const std::vector<std::string> &parts)
{
    Key *k = &R().store.roots[root];
    for (const std::string &p : parts) {
        k = k->FindSub(p);
        if (!k)
            return nullptr;
    }
    return k;
}

HKEY NewHandle(int root, std::vector<std::string> path, REGSAM access)
{
    uintptr_t id = R().next;
    R().next += 4;
    R().handles.emplace(id, KeyHandle{root, std::move(path), access & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY)});
    return reinterpret_cast<HKEY>(id);
}

LONG Err(DWORD e)
{
    return static_cast<LONG>(e);
}

// The key behind an open handle whose rights include `access`, as the
// store stands. Caller holds the registry mutex.
LONG HandleKey(HKEY key, REGSAM access, Key *&out)
{
    KeyHandle h;
    if (!ResolveHandle(key, h))
        return ERROR_INVALID_HANDLE;
    if (!(h.access & access))
        return ERROR_ACCESS_DENIED;
    out = Walk(h.root, h.path);
    return out ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// The same for a read, fresh from the shared file.
LONG ReadableKey(HKEY key, REGSAM access, Key *&out)
{
    Sync();
    return HandleKey(key, access, out);
}

// Copies a value by the size protocol.
LONG PutData(const Value &v, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    if (type)
        *type = v.type;
    DWORD need = static_cast<DWORD>(v.data.size() + (v.type == REG_SZ ? 1 : 0));
    if (!data) {
        if (dataSize)
            *dataSize = need;
        return Err(ERROR_SUCCESS);
    }
    if (!dataSize)
        return Err(ERROR_INVALID_PARAMETER);
    if (*dataSize < need) {
        *dataSize = need;
        return Err(ERROR_MORE_DATA);
    }
    std::memcpy(data, v.data.data(), v.data.size());
    if (v.type == REG_SZ)
        data[v.data.size()] = 0;
    *dataSize = need;
    return Err(ERROR_SUCCESS);
}

} // namespace

LONG RegOpenKeyExA(HKEY key, const char *subKey, DWORD, REGSAM desired, PHKEY result)
{
    const TellOnReturn tell;
    if (!result)
        return Err(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    std::lock_guard<std::mutex> lock(R().mutex);
    KeyHandle h;
    if (!ResolveHandle(key, h))
        return Err(ERROR_INVALID_HANDLE);
    Split(subKey, h.path);
    Sync();
    if (!Walk(h.root, h.path))
        return Err(ERROR_FILE_NOT_FOUND);
    *result = NewHandle(h.root, std::move(h.path), desired);
    return Err(ERROR_SUCCESS);
}

LONG RegCreateKeyExA(HKEY key, const char *subKey, DWORD, char *, DWORD, REGSAM desired, const SECURITY_ATTRIBUTES *,
                     PHKEY result, LPDWORD disposition)
{
    const TellOnReturn tell;
    if (!result)
        return Err(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    // The key that exists is opened without taking the writer's lock.
    {
        std::lock_guard<std::mutex> lock(R().mutex);
        KeyHandle h;
        if (!ResolveHandle(key, h))
            return Err(ERROR_INVALID_HANDLE);
        std::vector<std::string> parts = h.path;
        Split(subKey, parts);
        Sync();
        if (!Walk(h.root, h.path))
            return Err(ERROR_KEY_DELETED);
        if (Walk(h.root, parts)) {
            if (disposition)
                *disposition = REG_OPENED_EXISTING_KEY;
            *result = NewHandle(h.root, std::move(parts), desired);
            return Err(ERROR_SUCCESS);
        }
        if (!(h.access & KEY_CREATE_SUB_KEY))
            return Err(ERROR_ACCESS_DENIED);
    }
    return Modify([&](bool &changed) {
        KeyHandle h;
        if (!ResolveHandle(key, h))
            return Err(ERROR_INVALID_HANDLE);
        if (!Walk(h.root, h.path))
            return Err(ERROR_KEY_DELETED);
        std::vector<std::string> parts = h.path;
        Split(subKey, parts);
        changed = !Walk(h.root, parts);
        if (changed)
            MakePath(R().store, h.root, parts);
        if (disposition)
            *disposition = changed ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        *result = NewHandle(h.root, std::move(parts), desired);
        return Err(ERROR_SUCCESS);
    });
}

LONG RegCloseKey(HKEY key)
{
    if (RootIndex(key) >= 0)
        return Err(ERROR_SUCCESS);
    std::lock_guard<std::mutex> lock(R().mutex);
    return R().handles.erase(reinterpret_cast<uintptr_t>(key)) ? Err(ERROR_SUCCESS) : Err(ERROR_INVALID_HANDLE);
}

LONG RegQueryValueExA(HKEY key, const char *valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    const TellOnReturn tell;
    std::lock_guard<std::mutex> lock(R().mutex);
    Key *k = nullptr;
    if (const LONG e = ReadableKey(key, KEY_QUERY_VALUE, k); e != ERROR_SUCCESS)
        return Err(e);
    Value *v = k->FindValue(valueName ? valueName : "");
    if (!v)
        return Err(ERROR_FILE_NOT_FOUND);
    return PutData(*v, type, data, dataSize);
}

LONG RegSetValueExA(HKEY key, const char *valueName, DWORD, DWORD type, const BYTE *data, DWORD dataSize)
{
    const TellOnReturn tell;
    if (!data && dataSize > 0)
        return Err(ERROR_INVALID_PARAMETER);
    Value nv;
    nv.name = valueName ? valueName : "";
    nv.type = type;
    const char *bytes = reinterpret_cast<const char *>(data);
    if (type == REG_SZ) {
        size_t n = 0;
        while (n < dataSize && bytes[n] != '\0')
            ++n;
        nv.data.assign(bytes ? bytes : "", n);
    } else if (type == REG_DWORD) {
        if (dataSize != 4)
            return Err(ERROR_INVALID_PARAMETER);
        nv.data.assign(bytes, 4);
    } else {
        nv.data.assign(bytes ? bytes : "", dataSize);
    }
    return Modify([&](bool &changed) {
        Key *k = nullptr;
        if (const LONG error = HandleKey(key, KEY_SET_VALUE, k); error != ERROR_SUCCESS)
            return error;
        Value *old = k->FindValue(nv.name);
        if (!old) {
            k->values.push_back(std::move(nv));
            changed = true;
        } else if (old->type != nv.type || old->data != nv.data) {
            old->type = nv.type;
            old->data = std::move(nv.data);
            changed = true;
        }
        return Err(ERROR_SUCCESS);
    });
}

LONG RegDeleteValueA(HKEY key, const char *valueName)
{
    const TellOnReturn tell;
    std::string name = valueName ? valueName : "";
    return Modify([&](bool &changed) {
        Key *k = nullptr;
        if (const LONG error = HandleKey(key, KEY_SET_VALUE, k); error != ERROR_SUCCESS)
            return error;
        for (auto it = k->values.begin(); it != k->values.end(); ++it) {
            if (qnw32::EqualsFolded(it->name, name)) {
                k->values.erase(it);
                changed = true;
                return Err(ERROR_SUCCESS);
            }
        }
        return Err(ERROR_FILE_NOT_FOUND);
    });
}

LONG RegDeleteKeyA(HKEY key, const char *subKey)
{
    const TellOnReturn tell;
    return Modify([&](bool &changed) {
        KeyHandle h;
        if (!ResolveHandle(key, h))
            return Err(ERROR_INVALID_HANDLE);
        std::vector<std::string> parts = h.path;
        Split(subKey, parts);
        if (parts.empty())
            return Err(ERROR_ACCESS_DENIED); // a root cannot go
        std::vector<std::string> parentPath(parts.begin(), parts.end() - 1);
        Key *parent = Walk(h.root, parentPath);
        Key *k = parent ? parent->FindSub(parts.back()) : nullptr;
        if (!k)
            return Err(ERROR_FILE_NOT_FOUND);
        if (!k->subkeys.empty())
            return Err(ERROR_ACCESS_DENIED);
        parent->subkeys.erase(qnw32::Fold(parts.back()));
        changed = true;
        return Err(ERROR_SUCCESS);
    });
}

LONG RegEnumKeyExA(HKEY key, DWORD index, char *name, LPDWORD nameSize, LPDWORD, char *className, LPDWORD classSize,
                   FILETIME *lastWriteTime)
{
    const TellOnReturn tell;
    if (!name || !nameSize)
        return Err(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> lock(R().mutex);
    Key *k = nullptr;
    if (const LONG e = ReadableKey(key, KEY_ENUMERATE_SUB_KEYS, k); e != ERROR_SUCCESS)
        return Err(e);
    if (index >= k->subkeys.size())
        return Err(ERROR_NO_MORE_ITEMS);
    auto it = k->subkeys.begin();
    std::advance(it, index);
    const std::string &n = it->second->name;
    if (*nameSize <= n.size())
        return Err(ERROR_MORE_DATA);
    std::memcpy(name, n.c_str(), n.size() + 1);
    *nameSize = static_cast<DWORD>(n.size());
    if (className && classSize && *classSize > 0)
        className[0] = '\0';
    if (classSize)
        *classSize = 0;
    if (lastWriteTime)
        *lastWriteTime = FILETIME{0, 0};
    return Err(ERROR_SUCCESS);
}

LONG RegEnumValueA(HKEY key, DWORD index, char *valueName, LPDWORD valueNameSize, LPDWORD, LPDWORD type, LPBYTE data,
                   LPDWORD dataSize)
{
    const TellOnReturn tell;
    if (!valueName || !valueNameSize)
        return Err(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> lock(R().mutex);
    Key *k = nullptr;
    if (const LONG e = ReadableKey(key, KEY_QUERY_VALUE, k); e != ERROR_SUCCESS)
        return Err(e);
    if (index >= k->values.size())
        return Err(ERROR_NO_MORE_ITEMS);
    const Value &v = k->values[index];
    if (*valueNameSize <= v.name.size())
        return Err(ERROR_MORE_DATA);
    std::memcpy(valueName, v.name.c_str(), v.name.size() + 1);
    *valueNameSize = static_cast<DWORD>(v.name.size());
    return PutData(v, type, data, dataSize);
}

QnRegBatch::QnRegBatch()
{
    const TellOnReturn tell;
    R().writer.lock();
    std::lock_guard<std::mutex> lock(R().mutex);
    if (R().batchDepth > 0) {
        ++R().batchDepth;
        return;
    }
    R().batchDirty = false;
    Sync();
    R().batchLocked = !R().detached && R().counter.Lock();
    if (!R().detached && !R().batchLocked)
        Detach(R().dir + "/registry.lock", SystemMessage(errno));
    R().batchDepth = 1;
    if (R().batchLocked)
        Sync(true); // another process may have written before the lock was ours
}

QnRegBatch::~QnRegBatch()
{
    const TellOnReturn tell;
    {
        std::lock_guard<std::mutex> lock(R().mutex);
        if (--R().batchDepth == 0) {
            if (R().batchDirty)
                Commit();
            if (R().batchLocked)
                R().counter.Unlock();
            R().batchLocked = false;
        }
    }
    R().writer.unlock();
}

bool QnRegSaveNow()
{
    const TellOnReturn tell;
    Modify([](bool &changed) {
        changed = true;
        return Err(ERROR_SUCCESS);
    });
    std::lock_guard<std::mutex> lock(R().mutex);
    return !R().detached;
}

void QnRegSetProblemHandler(std::function<void(const QnRegStoreProblem &)> handler)
{
    const TellOnReturn tell;
    std::lock_guard<std::mutex> lock(R().mutex);
    R().handler = std::move(handler);
    Sync();
}
