/*
 * Reads and edits INI files as lists of classified lines, where each line keeps its original text
 * so that an edit leaves the other lines byte for byte as they were. Readers go through Load,
 * which returns a shared, read-only parse taken from a small cache or from disk, and then search
 * it by section and key. The writer skips that cache: under a process-wide mutex and a folder lock
 * it reads the file afresh, changes the line list, and replaces the file only if the resulting
 * text differs. The cache, its inotify descriptor and its event counter are shared state guarded
 * by one mutex, which is not held during file reads or parsing.
 */
#include "Ini.h"

#include "Errors.h"
#include "Files.h"
#include "Internal.h"
#include "Paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace qnw32 {

// Classify derives every field but text from text, so code that changes text must call Classify
// again; Serialize looks at text alone.
struct IniLine {
    enum Kind { Other, Section, Key };
    std::string text; // as in the file, without '\n' (a CR stays)
    Kind kind = Other;
    std::string name;    // trimmed section or key name
    std::string value;   // trimmed, one pair of quotes removed
    std::string written; // trimmed, quotes kept
};

struct IniFile {
    std::vector<IniLine> lines;
    // Tells "a=1\n" from "a=1", which both parse to one line, so that Serialize can give back the
    // same bytes.
    bool finalNewline = false;
    // Taken from the first line only; it decides the ending of lines added by a write, while
    // existing lines keep their own.
    bool crlf = false;
};

} // namespace qnw32

namespace {

using qnw32::IniFile;
using qnw32::IniLine;

constexpr size_t kMaxIniSize = 64u << 20;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Blanks inside the quotes survive because nothing trims after this: "' x '" yields " x ". A lone
// quote character is kept, since a pair needs at least two characters.
std::string_view Unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Sets kind and the derived fields from text alone. They are cleared first, so a line whose text
// was replaced carries nothing over from its former content.
void Classify(IniLine &line)
{
    std::string_view t = line.text;
    if (!t.empty() && t.back() == '\r')
        t.remove_suffix(1);
    t = Trim(t);
    line.kind = IniLine::Other;
    line.name.clear();
    line.value.clear();
    line.written.clear();
    if (t.empty() || t.front() == ';')
        return;
    if (t.front() == '[') {
        // Text after the first ']' is ignored, and without a ']' the rest of the line is the name:
        // "[ Main ] x" and "[Main" both name the section "Main".
        size_t close = t.find(']');
        std::string_view name = close == std::string_view::npos ? t.substr(1) : t.substr(1, close - 1);
        line.kind = IniLine::Section;
        line.name = Trim(name);
        return;
    }
    // The first '=' splits the line, so "a = b=c" has the name "a" and the value "b=c". A ';'
    // further along the line is part of the value.
    size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return; // a line without '=' holds no value
    line.kind = IniLine::Key;
    line.name = Trim(t.substr(0, eq));
    line.written = Trim(t.substr(eq + 1));
    line.value = Unquote(line.written);
}

// Splits first and classifies in a second pass. Serialize on the unmodified result reproduces the
// input exactly, which the writer relies on to detect that nothing changed.
IniFile Parse(std::string_view data)
{
    IniFile f;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t nl = data.find('\n', pos);
        IniLine line;
        if (nl == std::string_view::npos) {
            line.text = data.substr(pos);
            pos = data.size();
        } else {
            line.text = data.substr(pos, nl - pos);
            pos = nl + 1;
            // A newline at the very end sets the flag instead of adding an empty line: "a\nb\n"
            // gives two lines, and "a\n\n" gives "a" and one empty line.
            if (pos == data.size())
                f.finalNewline = true;
        }
        f.lines.push_back(std::move(line));
    }
    for (size_t i = 0; i < f.lines.size(); ++i) {
        IniLine &line = f.lines[i];
        // A byte-order mark stays in the text, so a rewrite keeps it.
        if (i == 0 && line.text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            // Classified through a copy without the three mark bytes; otherwise a leading "[Main]"
            // would not start with '[' and its section would go unfound.
            IniLine copy;
            copy.text = line.text.substr(3);
            Classify(copy);
            line.kind = copy.kind;
            line.name = std::move(copy.name);
            line.value = std::move(copy.value);
            line.written = std::move(copy.written);
        } else {
            Classify(line);
        }
    }
    f.crlf = !f.lines.empty() && !f.lines[0].text.empty() && f.lines[0].text.back() == '\r';
    return f;
}

std::string Serialize(const IniFile &f)
{
    std::string out;
    for (size_t i = 0; i < f.lines.size(); ++i) {
        out += f.lines[i].text;
        // The separator goes between lines, and after the last one only if finalNewline is set. An
        // empty line list gives an empty string even when the flag is set.
        if (i + 1 < f.lines.size() || f.finalNewline)
            out += '\n';
    }
    return out;
}

// Parsed files are kept while the file on disk stays the same. Each file's
// folder is watched, so a file nothing has touched since it was read (or
// found missing) is answered without a look at the disk; without a watch the
// file's stamp is compared on every read.
struct CacheEntry {
    std::string path;
    std::string folder, name; // the path split at its last '/'
    bool watched = false;     // true while no event has named it since it was read
    // These stamp fields are filled in only for an entry that has a file, so they may be compared
    // only after checking that file is not null.
    dev_t dev;
    ino_t ino;
    off_t size;
    struct timespec mtime;
    // The parse is const and shared: a reader goes on using its copy without the lock after the
    // entry has been replaced or dropped.
    std::shared_ptr<const IniFile> file; // null: missing or not a regular file
    int error = ENOENT;                  // why file is null
};

struct Cache {
    std::mutex mutex;
    std::list<CacheEntry> entries;
    // Held by a writer for its whole read, change and replace sequence. It is separate from mutex,
    // so cached reads need not wait for a write.
    std::mutex writeMutex;
    qnw32::Fd notify;
    // Makes the setup of inotify a single attempt; after a failure every later Watch returns false
    // and Load falls back on comparing stamps.
    bool notifyTried = false;
    std::unordered_map<std::string, int> watches; // folder to watch
    uint64_t events = 0;                          // events drained so far
};

Cache &C()
{
    static Cache *c = new Cache; // outlives threads still reading at exit
    return *c;
}
// The list is ordered by last use: hits move an entry to the front and Remember drops the one at
// the back.
constexpr size_t kCacheEntries = 16;
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                   IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

bool SameStamp(const CacheEntry &e, const struct stat &st)
{
    return e.dev == st.st_dev && e.ino == st.st_ino && e.size == st.st_size && e.mtime.tv_sec == st.st_mtim.tv_sec &&
           e.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

// Under the cache's lock: every entry an event names (all of a folder when the
// event names no file, all when events were lost) is looked at again.
void DrainEvents(Cache &c)
{
    if (!c.notify.Valid())
        return;
    alignas(struct inotify_event) char buf[8192];
    for (;;) {
        const ssize_t n = ::read(c.notify.Get(), buf, sizeof buf);
        // The descriptor is non-blocking, so an empty queue ends the loop here with an error
        // instead of waiting.
        if (n <= 0)
            return;
        // Counts successful reads, each of which may bring several events. Callers only test
        // whether the number has changed since they noted it.
        ++c.events;
        for (ssize_t off = 0; off < n;) {
            const auto *ev = reinterpret_cast<const struct inotify_event *>(buf + off);
            // Records vary in length: a fixed header followed by len bytes of name, padding
            // included. The step must add both to land on the next header.
            off += static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
            const std::string_view name = ev->len ? std::string_view(ev->name) : std::string_view();
            const bool all = (ev->mask & IN_Q_OVERFLOW) != 0;
            const bool gone = (ev->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) != 0;
            std::string folder;
            for (auto it = c.watches.begin(); it != c.watches.end(); ++it) {
                if (it->second == ev->wd) {
                    // The name is copied before the erase below, because the entry loop still
                    // needs it to match entries of a folder that is gone.
                    folder = it->first;
                    if (gone) {
                        (void)::inotify_rm_watch(c.notify.Get(), it->second);
                        // Forgetting the watch lets a later Watch call set up a new one if the
                        // folder exists again. The erase invalidates the iterator, so the loop
                        // must end right after it.
                        c.watches.erase(it);
                    }
                    break;
                }
            }
            for (CacheEntry &e : c.entries)
                if (all || (e.folder == folder && (name.empty() || gone || e.name == name)))
                    e.watched = false;
        }
    }
}

// Under the cache's lock: true when changes in the folder will be reported.
bool Watch(Cache &c, const std::string &folder)
{
    if (!c.notifyTried) {
        c.notifyTried = true;
        c.notify.Reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    }
    if (!c.notify.Valid())
        return false;
    if (c.watches.count(folder))
        return true;
    // IN_ONLYDIR makes the call fail when the path is not a directory. A failure is not recorded,
    // so the next read from that folder tries again.
    const int wd = ::inotify_add_watch(c.notify.Get(), folder.c_str(), kFolderEvents | IN_ONLYDIR);
    if (wd < 0)
        return false;
    c.watches.emplace(folder, wd);
    return true;
}

// An entry read while another thread drained events may have missed its own.
void Remember(Cache &c, CacheEntry entry, uint64_t eventsBefore)
{
    // Catches events that arrived while the file was being read without the lock. If any batch was
    // drained since eventsBefore was taken, by this thread or another, the entry is stored
    // unwatched and the next Load checks the disk.
    DrainEvents(c);
    if (c.events != eventsBefore)
        entry.watched = false;
    // The older entry for the path goes first, which keeps at most one entry per path; the two
    // searches in Load stop at the first match.
    c.entries.remove_if([&](const CacheEntry &e) { return e.path == entry.path; });
    c.entries.push_front(std::move(entry));
    if (c.entries.size() > kCacheEntries)
        c.entries.pop_back();
}

// Null when the file cannot be read (missing or otherwise): it reads as
// empty, and `error` gets the reason (an errno value).
std::shared_ptr<const IniFile> Load(const char *fileName, int *error = nullptr)
{
    int unused = 0;
    int &err = error ? *error : unused;
    // The reason is preset, so an empty or null file name reports ENOENT without touching the
    // disk.
    err = ENOENT;
    if (!fileName || !*fileName)
        return nullptr;
    std::string path = QnNativePath(fileName);
    const size_t slash = path.rfind('/');
    CacheEntry entry;
    entry.path = path;
    // The root keeps its slash: "/a.ini" gives the folder "/" and the name "a.ini". A path without
    // a slash is watched through ".".
    entry.folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    entry.name = slash == std::string::npos ? path : path.substr(slash + 1);
    Cache &c = C();
    uint64_t eventsBefore = 0;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        // Pending events must be applied before the search, or an entry whose file has just
        // changed would still count as watched and be returned.
        DrainEvents(c);
        for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
            if (it->path == path && it->watched) {
                // Splicing moves the list node without copying it, so the iterator stays valid for
                // the two lines that follow.
                c.entries.splice(c.entries.begin(), c.entries, it);
                err = it->file ? 0 : it->error;
                return it->file;
            }
        }
        // Watched before the file is looked at, so a change from here on is reported.
        entry.watched = Watch(c, entry.folder);
        // Noted under the same lock as the watch, so that a later difference means events were
        // drained after this point and the result may be out of date.
        eventsBefore = c.events;
    }
    // A write through a link changes a file in another folder.
    struct stat st {};
    // Uses lstat to see the link itself; the stat below follows it and overwrites st. A linked
    // file can still be cached, but its stamp is compared on each read.
    if (entry.watched && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        entry.watched = false;
    const bool found = ::stat(path.c_str(), &st) == 0;
    if (!found || !S_ISREG(st.st_mode)) {
        err = !found ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        entry.error = err;
        // A missing file has no stamp to compare, so its absence is remembered only while a watch
        // can report that it has appeared.
        if (entry.watched) {
            std::lock_guard<std::mutex> lock(c.mutex);
            Remember(c, std::move(entry), eventsBefore);
        }
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        DrainEvents(c);
        for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
            if (it->path == path && it->file && SameStamp(*it, st)) {
                // A matching stamp saves the parse. The entry becomes watched again only if no
                // events were drained meanwhile; otherwise the next read compares the stamp once
                // more.
                it->watched = entry.watched && c.events == eventsBefore;
                c.entries.splice(c.entries.begin(), c.entries, it);
                err = 0;
                return it->file;
            }
        }
    }
    std::string data;
    if (!QnReadFile(path, data, {kMaxIniSize, true})) {
        err = errno;
        return nullptr;
    }
    err = 0;
    auto parsed = std::make_shared<const IniFile>(Parse(data));
    struct stat after {};
    // The parse is cached only if inode and size match the first stat and the size equals the
    // bytes read. Otherwise the caller still gets this parse, but the next read starts over.
    if (::stat(path.c_str(), &after) == 0 && after.st_ino == st.st_ino && after.st_size == st.st_size &&
        static_cast<size_t>(after.st_size) == data.size()) {
        entry.dev = after.st_dev;
        entry.ino = after.st_ino;
        entry.size = after.st_size;
        entry.mtime = after.st_mtim;
        entry.file = parsed;
        std::lock_guard<std::mutex> lock(c.mutex);
        Remember(c, std::move(entry), eventsBefore);
    }
    return parsed;
}

// Returns a pointer into f, so the caller must hold on to the file while using it. The search runs
// on through later sections of the same name: with "[A] x=1 [B] [a] y=2" on separate lines, y is
// found in A.
const IniLine *FindKey(const IniFile &f, std::string_view section, std::string_view key)
{
    section = Trim(section);
    key = Trim(key);
    bool inSection = false;
    for (const IniLine &line : f.lines) {
        if (line.kind == IniLine::Section)
            inSection = qnw32::EqualsFolded(line.name, section);
        else if (inSection && line.kind == IniLine::Key && qnw32::EqualsFolded(line.name, key))
            return &line;
    }
    return nullptr;
}

// Writes zero-terminated items and the closing zero; a list that does not fit
// is cut (never inside a character) and ends with two zeros, and size-2 is
// returned.
DWORD PutList(const std::vector<std::string> &items, char *buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    std::string list;
    for (const std::string &item : items) {
        list += item;
        list += '\0';
    }
    // The one extra byte is the closing zero, which the returned count leaves out. An empty list
    // needs just that byte and returns 0.
    if (list.size() + 1 <= size) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        return static_cast<DWORD>(list.size());
    }
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    // With "abc" and "def" the list takes 8 bytes plus the closing zero. For size 8 it is cut to
    // the 6 bytes "abc\0de", two zeros follow, and 6 is returned. If the cut falls inside a
    // character, fewer bytes are copied and zeros fill the gap, while the result stays size-2.
    size_t n = qnw32::Utf8SafeLength(list.data(), size - 2);
    std::memcpy(buffer, list.data(), n);
    std::memset(buffer + n, 0, size - n);
    return size - 2;
}

// Keeps the spelling and position of the first occurrence; names that differ only by letter case
// count as repeats.
void AddUnique(std::vector<std::string> &items, const std::string &name)
{
    for (const std::string &i : items)
        if (qnw32::EqualsFolded(i, name))
            return;
    items.push_back(name);
}

bool HasAny(std::string_view s, const char *chars)
{
    return s.find_first_of(chars) != std::string_view::npos;
}

// Serializes writers of one folder, also across processes.
class FolderLock {
public:
    explicit FolderLock(const std::string &filePath)
    {
        std::string dir(QnPathFolder(filePath));
        if (dir.empty())
            dir = ".";
        // The folder is locked rather than the file because a write replaces the file, and a lock
        // on the old one would not hold back a writer that opens the new one. The lock lasts as
        // long as this descriptor stays open.
        m_fd.Reset(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (m_fd.Valid())
            while (::flock(m_fd.Get(), LOCK_EX) != 0 && errno == EINTR) {
            }
    }

private:
    qnw32::Fd m_fd;
};

} // namespace

DWORD GetPrivateProfileStringA(const char *section, const char *key, const char *defaultValue, char *buffer, DWORD size,
                               const char *fileName)
{
    if (!buffer || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto file = Load(fileName);
    SetLastError(file ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);

    // A null section takes precedence: section names are listed even if a key is given. Otherwise
    // the keys are gathered from every occurrence of the section.
    if (!section || !key) {
        std::vector<std::string> names;
        if (file) {
            bool inSection = false;
            for (const IniLine &line : file->lines) {
                if (line.kind == IniLine::Section) {
                    inSection = section && qnw32::EqualsFolded(line.name, Trim(section));
                    if (!section)
                        AddUnique(names, line.name);
                } else if (section && inSection && line.kind == IniLine::Key) {
                    AddUnique(names, line.name);
                }
            }
        }
        return PutList(names, buffer, size);
    }

    // The line points into the parse, which the local shared pointer keeps alive until the value
    // has been copied.
    const IniLine *line = file ? FindKey(*file, section, key) : nullptr;
    if (line)
        return static_cast<DWORD>(qnw32::CopyCut(buffer, size, line->value));
    std::string_view def = defaultValue ? defaultValue : "";
    while (!def.empty() && IsBlank(def.back()))
        def.remove_suffix(1);
    return static_cast<DWORD>(qnw32::CopyCut(buffer, size, def));
}

QnProfileSection::QnProfileSection(const char *section, const char *fileName)
{
    // With a null section the file is not read at all, and ReadError keeps its initial ENOENT.
    auto file = section ? Load(fileName, &m_readError) : nullptr;
    if (file)
        Take(section, *file);
}

QnProfileSection QnProfileSection::FromText(const char *section, std::string_view text)
{
    QnProfileSection out;
    if (section) {
        out.m_readError = 0;
        out.Take(section, Parse(text));
    }
    return out;
}

bool QnProfileSection::Has(const char *key) const
{
    return key && m_values.count(qnw32::Fold(Trim(key))) > 0;
}

void QnProfileSection::Take(const char *section, const IniFile &file)
{
    // The status flags describe the whole file, so they are also set when the section is absent;
    // only m_found and m_values depend on the name.
    m_fileEmpty = file.lines.empty();
    const std::string_view wanted = Trim(section);
    bool inSection = false;
    for (const IniLine &line : file.lines) {
        if (!m_hasText) {
            std::string_view t = line.text;
            if (!t.empty() && t.back() == '\r')
                t.remove_suffix(1);
            t = Trim(t);
            m_hasText = !t.empty() && t.front() != ';';
        }
        if (line.kind == IniLine::Section) {
            inSection = qnw32::EqualsFolded(line.name, wanted);
            m_found = m_found || inSection;
        } else if (inSection && line.kind == IniLine::Key) {
            // Emplace leaves an existing key alone, also across repeated sections, which gives the
            // same winner as FindKey. Get and Has fold their key the same way to match.
            m_values.emplace(qnw32::Fold(line.name), line.value); // a later repeat does not replace
        }
    }
}

std::string QnProfileSection::Get(const char *key, const char *defaultValue, DWORD size) const
{
    // Returning early also keeps size - 1 below from wrapping around to a huge unsigned value.
    if (size == 0)
        return {};
    auto it = key ? m_values.find(qnw32::Fold(Trim(key))) : m_values.end();
    std::string_view text;
    if (it != m_values.end()) {
        text = it->second;
    } else {
        text = defaultValue ? defaultValue : "";
        while (!text.empty() && IsBlank(text.back()))
            text.remove_suffix(1);
    }
    // Cut as CopyCut cuts into a buffer of that size.
    if (text.size() > size - 1)
        text = text.substr(0, qnw32::Utf8SafeLength(text.data(), size - 1));
    return std::string(text);
}

void QnForEachProfileKey(
    std::string_view text,
    const std::function<void(const std::string &section, const std::string &key, std::string_view written)> &visit)
{
    const IniFile file = Parse(text);
    // Keys ahead of the first section header are reported with an empty section name, whereas
    // FindKey does not find them.
    std::string section;
    for (const IniLine &line : file.lines) {
        if (line.kind == IniLine::Section)
            section = line.name;
        else if (line.kind == IniLine::Key)
            visit(section, line.name, line.written);
    }
}

UINT GetPrivateProfileIntA(const char *section, const char *key, INT defaultValue, const char *fileName)
{
    if (!section || !key)
        return static_cast<UINT>(defaultValue);
    auto file = Load(fileName);
    const IniLine *line = file ? FindKey(*file, section, key) : nullptr;
    if (!line)
        return static_cast<UINT>(defaultValue);
    std::string_view v = line->value;
    bool negative = false;
    size_t i = 0;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) {
        negative = v[i] == '-';
        ++i;
    }
    long long n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
        // Capping after every digit keeps n from overflowing however long the number is. The cap
        // is one above INT_MAX so that "-2147483648" can still be reached; a positive number is
        // lowered to INT_MAX afterwards.
        n = n * 10 + (v[i] - '0');
        if (n > static_cast<long long>(INT_MAX) + 1)
            n = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        n = -n;
    if (n > INT_MAX)
        n = INT_MAX;
    // "-12ab" stops at 'a' with n = 12, becomes -12 and is returned as 4294967284.
    return static_cast<UINT>(static_cast<INT>(n));
}

DWORD GetPrivateProfileSectionA(const char *section, char *buffer, DWORD size, const char *fileName)
{
    if (!buffer || size == 0 || !section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto file = Load(fileName);
    std::vector<std::string> items;
    if (file) {
        bool inSection = false;
        for (const IniLine &line : file->lines) {
            // Repeated sections are joined in file order and repeated keys are all listed, unlike
            // in the key name list. Values appear without their enclosing quotes.
            if (line.kind == IniLine::Section)
                inSection = qnw32::EqualsFolded(line.name, Trim(section));
            else if (inSection && line.kind == IniLine::Key)
                items.push_back(line.name + "=" + line.value);
        }
    }
    return PutList(items, buffer, size);
}

DWORD GetPrivateProfileSectionNamesA(char *buffer, DWORD size, const char *fileName)
{
    return GetPrivateProfileStringA(nullptr, nullptr, nullptr, buffer, size, fileName);
}

BOOL WritePrivateProfileStringA(const char *section, const char *key, const char *value, const char *fileName)
{
    if (!section && !key && !value)
        return TRUE; // nothing is cached for writing
    if (!section || !fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string_view sec = Trim(section);
    std::string_view k = key ? Trim(key) : std::string_view{};
    // The order of the tests matters: k.empty() is checked before k[0] is read. A value may hold
    // anything but line breaks, since the reader splits at the first '='.
    if (sec.empty() || HasAny(sec, "]\r\n") ||
        (key && (k.empty() || HasAny(k, "=\r\n") || k[0] == '[' || k[0] == ';')) || (value && HasAny(value, "\r\n"))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }

    // Nothing is written through a link: one in the file's place is refused
    // and left alone, and so is the file it points to.
    const std::string path = QnNativePath(fileName);

    // Both locks are held until the function returns, so no other writer that takes them can
    // change the file between the read below and the replacement.
    std::lock_guard<std::mutex> guard(C().writeMutex);
    FolderLock folderLock(path);

    std::string data;
    // A missing file counts as empty text, which is how a first write creates it. Other read
    // failures stop here, before an unreadable file could be replaced by one holding just the new
    // key.
    if (!QnReadFile(path, data, {kMaxIniSize, false}) && errno != ENOENT) {
        SetLastError(qnw32::ErrnoToWin32(errno));
        return FALSE;
    }
    IniFile f = Parse(data);
    const std::string cr = f.crlf ? "\r" : "";

    auto makeLine = [&](std::string text) {
        IniLine line;
        line.text = std::move(text) + cr;
        Classify(line);
        return line;
    };

    if (!key) {
        // Delete every occurrence of the section with its lines.
        std::vector<IniLine> kept;
        // Lines before the first section header are kept, because the flag starts out false.
        // Comments and blank lines inside the section go with it.
        bool inSection = false;
        for (IniLine &line : f.lines) {
            if (line.kind == IniLine::Section)
                inSection = qnw32::EqualsFolded(line.name, sec);
            if (!inSection)
                kept.push_back(std::move(line));
        }
        f.lines = std::move(kept);
    } else if (!value) {
        // Removes the key from every occurrence of the section; if only the first were removed, a
        // later repeat would become the value that is read.
        std::vector<IniLine> kept;
        bool inSection = false;
        for (IniLine &line : f.lines) {
            if (line.kind == IniLine::Section)
                inSection = qnw32::EqualsFolded(line.name, sec);
            if (!(inSection && line.kind == IniLine::Key && qnw32::EqualsFolded(line.name, k)))
                kept.push_back(std::move(line));
        }
        f.lines = std::move(kept);
    } else {
        auto isBlankLine = [](const IniLine &line) {
            std::string_view t = line.text;
            if (!t.empty() && t.back() == '\r')
                t.remove_suffix(1);
            return Trim(t).empty();
        };
        // The first occurrence of the key wins, as when reading.
        IniLine *existing = nullptr;
        // The first occurrence of the section as a half-open line range, -1 meaning not found yet.
        // The scan goes on past it because the key may stand in a later occurrence.
        long firstStart = -1, firstEnd = -1;
        bool inSection = false;
        for (size_t i = 0; i < f.lines.size(); ++i) {
            IniLine &line = f.lines[i];
            if (line.kind == IniLine::Section) {
                if (inSection && firstEnd < 0)
                    firstEnd = static_cast<long>(i);
                inSection = qnw32::EqualsFolded(line.name, sec);
                if (inSection && firstStart < 0)
                    firstStart = static_cast<long>(i);
            } else if (inSection && line.kind == IniLine::Key && qnw32::EqualsFolded(line.name, k)) {
                existing = &line;
                break;
            }
        }
        if (firstStart >= 0 && firstEnd < 0)
            firstEnd = static_cast<long>(f.lines.size());
        if (existing) {
            bool hadCr = !existing->text.empty() && existing->text.back() == '\r';
            // Keeps the name as spelled in the file and the line's own ending: writing "lang" over
            // "Lang = de" gives "Lang=" and the new value. Blanks around '=' are not kept.
            existing->text = existing->name + "=" + value + (hadCr ? "\r" : "");
            Classify(*existing);
        } else if (firstStart >= 0) {
            // After the section's last line that is not blank.
            long at = firstStart + 1;
            // For "[A]", "x=1", "", "[B]" the range is 0 to 3 and at ends as 2, so the new key
            // lands before the blank line that separates the sections.
            for (long j = firstStart + 1; j < firstEnd; ++j)
                if (!isBlankLine(f.lines[static_cast<size_t>(j)]))
                    at = j + 1;
            f.lines.insert(f.lines.begin() + at, makeLine(std::string(k) + "=" + value));
            // A key that has become the last line gets a newline after it, even if the file had
            // none at its end.
            if (static_cast<size_t>(at) + 1 == f.lines.size())
                f.finalNewline = true;
        } else {
            // Puts one blank line before the new section, unless the file is empty or already ends
            // with a blank line.
            if (!f.lines.empty() && !isBlankLine(f.lines.back()))
                f.lines.push_back(makeLine(""));
            f.lines.push_back(makeLine("[" + std::string(sec) + "]"));
            f.lines.push_back(makeLine(std::string(k) + "=" + value));
            f.finalNewline = true;
        }
    }

    std::string out = Serialize(f);
    // Deleting something absent or setting an identical line succeeds without touching the disk,
    // so deleting from a missing file does not create it.
    if (out == data) {
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    QnWriteOptions how;
    how.keepMode = true;
    how.tidy = true; // the temporary files of earlier writes that were killed
    if (!QnWriteFile(path, out, how)) {
        SetLastError(qnw32::ErrnoToWin32(errno));
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
