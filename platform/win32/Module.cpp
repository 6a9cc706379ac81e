#include "Module.h"

#include "Internal.h"
#include "Paths.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

struct Loaded {
    std::mutex mutex;
    struct Library {
        int refs = 0; // loads not yet freed
        // Where the library lies in memory: a symbol is its own when its
        // address falls there (a library binds hundreds of entries, and asking
        // the loader which object holds an address scans symbol tables).
        std::vector<std::pair<uintptr_t, uintptr_t>> segments;
    };
    // Handles handed out and not yet freed, so a stray handle is refused
    // instead of being given to the dynamic loader.
    std::map<void *, Library> libraries;
};

Loaded &M()
{
    static Loaded *m = new Loaded; // outlives threads still binding at exit
    return *m;
}

bool IsLoaded(void *h)
{
    std::lock_guard<std::mutex> lock(M().mutex);
    return M().libraries.count(h) > 0;
}

struct link_map *LinkMapOf(void *handle)
{
    struct link_map *map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0)
        return nullptr;
    return map;
}

// The loaded segments of the library behind a handle.
std::vector<std::pair<uintptr_t, uintptr_t>> SegmentsOf(void *handle)
{
    struct Search {
        const struct link_map *map;
        std::vector<std::pair<uintptr_t, uintptr_t>> found;
    } search{LinkMapOf(handle), {}};
    if (!search.map)
        return {};
    ::dl_iterate_phdr(
        [](struct dl_phdr_info *info, size_t, void *data) {
            auto *s = static_cast<Search *>(data);
            if (info->dlpi_addr != s->map->l_addr || !info->dlpi_name || !s->map->l_name ||
                std::strcmp(info->dlpi_name, s->map->l_name) != 0)
                return 0;
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr) &ph = info->dlpi_phdr[i];
                if (ph.p_type == PT_LOAD && ph.p_memsz > 0)
                    s->found.emplace_back(info->dlpi_addr + ph.p_vaddr, info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
            }
            return 1;
        },
        &search);
    return search.found;
}

// The symbol's own address, only when the library itself defines it.
void *OwnSymbol(void *handle, const char *name)
{
    void *sym = ::dlsym(handle, name);
    if (!sym)
        return nullptr;
    const auto at = reinterpret_cast<uintptr_t>(sym);
    std::lock_guard<std::mutex> lock(M().mutex);
    auto it = M().libraries.find(handle);
    if (it == M().libraries.end())
        return nullptr;
    for (const auto &[begin, end] : it->second.segments)
        if (at >= begin && at < end)
            return sym;
    return nullptr;
}

bool DeclaredAbsent(void *handle, const char *name)
{
    void *fn = OwnSymbol(handle, "QnAbsentExports");
    if (!fn)
        return false;
    auto list = reinterpret_cast<QnAbsentExportsFn>(fn)();
    for (size_t i = 0; list && list[i] && i < 100000; ++i)
        if (std::strcmp(list[i], name) == 0)
            return true;
    return false;
}

} // namespace

namespace qnw32 {

std::string ModuleFilePath(HMODULE module)
{
    void *h = reinterpret_cast<void *>(module);
    if (!IsLoaded(h))
        return {};
    struct link_map *map = LinkMapOf(h);
    return map && map->l_name ? std::string(map->l_name) : std::string();
}

} // namespace qnw32

HMODULE LoadLibraryA(const char *fileName)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string path = QnNativePath(fileName);
    if (path[0] != '/') {
        std::string dir = QnExeDir();
        if (dir.empty()) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        path = dir + path;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // The path has a '/', so dlopen takes it as it is and searches nothing.
    void *h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    auto segments = SegmentsOf(h);
    {
        std::lock_guard<std::mutex> lock(M().mutex);
        Loaded::Library &library = M().libraries[h];
        ++library.refs;
        library.segments = std::move(segments);
    }
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<HMODULE>(h);
}

FARPROC GetProcAddress(HMODULE module, const char *procName)
{
    void *h = reinterpret_cast<void *>(module);
    if (!module || !IsLoaded(h)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (reinterpret_cast<uintptr_t>(procName) < 0x10000 || !*procName) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void *sym = OwnSymbol(h, procName);
    if (!sym || DeclaredAbsent(h, procName)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<FARPROC>(sym);
}

BOOL FreeLibrary(HMODULE module)
{
    void *h = reinterpret_cast<void *>(module);
    {
        std::lock_guard<std::mutex> lock(M().mutex);
        auto it = M().libraries.find(h);
        if (!module || it == M().libraries.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // The loader may hand the same handle to another library later.
        if (--it->second.refs == 0)
            M().libraries.erase(it);
    }
    if (::dlclose(h) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

void *QnModuleEntryBeside(const void *address, const char *fileName, const char *entry, const char *who)
{
    const std::string path = QnCodeFolder(address) + fileName;
    void *handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    void *fn = handle ? ::dlsym(handle, entry) : nullptr;
    if (!fn)
        std::fprintf(stderr, "%s: %s cannot be loaded: %s\n", who, path.c_str(),
                     handle ? "no entry point" : ::dlerror());
    return fn;
}
