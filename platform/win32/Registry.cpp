#include "Registry.h"

#include "Internal.h"
#include "Paths.h"
#include "Random.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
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
// apart even when the file's size, inode and time stamp come out the same.
std::string Serialize(const Store &store, size_t sizeHint)
{
    uint64_t token = 0;
    QnGenRandom(&token, sizeof token);
    char buf[40];
    std::snprintf(buf, sizeof buf, " %016llx", static_cast<unsigned long long>(token));
    std::string out;
    out.reserve(sizeHint + sizeHint / 8 + 4096);
    out = kHeader;
    out += buf;
    out += '\n';
    for (int r = 0; r < kRoots; ++r)
        WriteKey(out, store.roots[r], kRootTokens[r]);
    return out;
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

// Lines that cannot be read are skipped; the rest of the store still loads.
void Parse(std::string_view data, Store &store)
{
    store.Clear();
    Key *current = nullptr;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t nl = data.find('\n', pos);
        std::string_view line = data.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? data.size() : nl + 1;
        if (line.empty() || line.substr(0, std::strlen(kHeader)) == kHeader)
            continue;
        if (line.front() == '[') {
            current = nullptr;
            if (line.back() != ']')
                continue;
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
            if (ok)
                current = MakePath(store, root, parts);
            continue;
        }
        if (!current)
            continue;
        size_t eq = line.find('=');
        size_t colon = eq == std::string_view::npos ? eq : line.find(':', eq);
        if (colon == std::string_view::npos)
            continue;
        Value v;
        std::string_view name = line.substr(0, eq);
        std::string_view kind = line.substr(eq + 1, colon - eq - 1);
        std::string_view payload = line.substr(colon + 1);
        if (name != "@" && (name.empty() || !Unescape(name, v.name)))
            continue;
        if (kind == "sz") {
            v.type = REG_SZ;
            if (!Unescape(payload, v.data))
                continue;
        } else if (kind == "dword") {
            if (payload.size() != 8)
                continue;
            DWORD d = 0;
            bool ok = true;
            for (char c : payload) {
                int x = HexDigit(c);
                ok = ok && x >= 0;
                d = d * 16 + static_cast<DWORD>(x < 0 ? 0 : x);
            }
            if (!ok)
                continue;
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
                continue;
            v.type = static_cast<DWORD>(t);
        } else {
            continue;
        }
        if (Value *old = current->FindValue(v.name))
            *old = std::move(v);
        else
            current->values.push_back(std::move(v));
    }
}

// ---- the store file, shared with other processes ----
//
// Beside the store lies "registry.lock": writers lock it, and it holds a
// change counter that every process maps into memory. A writer bumps the
// counter once its new file is in place, so a reader learns that another
// process changed the store from one word of memory, and reads the file
// again only then. Readers take no lock: a file is replaced by a rename, so
// a reader sees a whole old or a whole new store.

class SharedCounter {
public:
    ~SharedCounter() { Close(); }

    bool Open(const std::string &dir)
    {
        Close();
        m_fd.Reset(::open((dir + "/registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!m_fd.Valid())
            return false;
        struct stat st {};
        // Growing the file never changes a counter that another process has
        // already put there.
        if (::fstat(m_fd.Get(), &st) == 0 && st.st_size < static_cast<off_t>(sizeof(uint64_t)))
            (void)!::ftruncate(m_fd.Get(), sizeof(uint64_t));
        void *p = ::mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, m_fd.Get(), 0);
        m_word = p == MAP_FAILED ? nullptr : static_cast<uint64_t *>(p);
        return true;
    }
    void Close()
    {
        if (m_word)
            ::munmap(m_word, sizeof(uint64_t));
        m_word = nullptr;
        m_fd.Reset();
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

    bool Lock()
    {
        while (::flock(m_fd.Get(), LOCK_EX) != 0)
            if (errno != EINTR)
                return false;
        return true;
    }
    void Unlock() { ::flock(m_fd.Get(), LOCK_UN); }

private:
    qnw32::Fd m_fd;
    uint64_t *m_word = nullptr;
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
    std::string dir; // the folder of the store in memory
    SharedCounter counter;
    bool loaded = false;
    uint64_t loadedCount = 0;
    size_t lastSize = 0; // of the last file written or read, to size the next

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

// Brings the store in memory up to date: the file is read again only when
// another process has changed it. False when there is no store folder (the
// store then reads as empty). With `sameFolder` (the lock is held, or a
// batch is open) the folder is not looked up again. Caller holds the mutex.
bool Sync(bool sameFolder = false)
{
    std::string dir = sameFolder || R().batchDepth > 0 ? R().dir : QnConfigDir();
    if (dir != R().dir || !R().counter.Valid()) {
        R().store.Clear();
        R().loaded = false;
        R().dir = dir;
        R().counter.Close();
        if (dir.empty() || !R().counter.Open(dir))
            return false;
    }
    uint64_t now = 0;
    const bool known = R().counter.Load(now);
    if (R().loaded && known && now == R().loadedCount)
        return true;
    std::string data;
    if (!qnw32::ReadWholeFile(dir + "/registry", data, kMaxStoreSize))
        data.clear();
    Parse(data, R().store);
    R().lastSize = data.size();
    R().loaded = known;
    R().loadedCount = now;
    return true;
}

void SyncFolder(const std::string &dir)
{
    qnw32::Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Valid())
        ::fsync(fd.Get());
}

// Writes the store in memory as the new file, under the exclusive lock.
// Caller holds the mutex.
LONG Commit()
{
    const std::string text = Serialize(R().store, R().lastSize);
    R().lastSize = text.size();
    if (!qnw32::WriteFileAtomic(R().dir + "/registry", text, 0600, true)) {
        const int err = errno;
        R().loaded = false; // re-read what is on disk next time
        if (err == ENOENT)  // the folder went away: make it again next time
            qnw32::ForgetConfigDir();
        return static_cast<LONG>(qnw32::ErrnoToWin32(err));
    }
    SyncFolder(R().dir); // the rename itself must survive a crash
    R().loadedCount = R().counter.Bump();
    R().loaded = true;
    return static_cast<LONG>(ERROR_SUCCESS);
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
        if (!R().batchLocked)
            return static_cast<LONG>(ERROR_ACCESS_DENIED);
        bool changed = false;
        const LONG rc = change(changed);
        R().batchDirty = R().batchDirty || changed;
        return rc;
    }
    if (!Sync() || !R().counter.Lock())
        return static_cast<LONG>(ERROR_ACCESS_DENIED);
    Sync(true); // another process may have written before the lock was ours
    bool changed = false;
    LONG rc = change(changed);
    if (rc == static_cast<LONG>(ERROR_SUCCESS) && changed)
        rc = Commit();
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
    R().writer.lock();
    std::lock_guard<std::mutex> lock(R().mutex);
    if (R().batchDepth > 0) {
        ++R().batchDepth;
        return;
    }
    R().batchDirty = false;
    R().batchLocked = Sync() && R().counter.Lock();
    R().batchDepth = 1;
    if (R().batchLocked)
        Sync(true); // another process may have written before the lock was ours
}

QnRegBatch::~QnRegBatch()
{
    {
        std::lock_guard<std::mutex> lock(R().mutex);
        if (--R().batchDepth == 0 && R().batchLocked) {
            if (R().batchDirty)
                Commit();
            R().counter.Unlock();
            R().batchLocked = false;
        }
    }
    R().writer.unlock();
}
