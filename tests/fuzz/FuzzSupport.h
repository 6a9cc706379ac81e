#pragma once
// What the fuzz targets share: a private folder for the files they hand to
// the parsers, which mostly read files by name.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fuzz {

// A folder of this process's own, removed at exit; the per-user folders
// (configuration, runtime) point into it. In memory where the machine has
// such a folder: the parsers' writers flush every file they replace.
inline const std::string &Folder()
{
    static const std::string dir = [] {
        std::string tmpl = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/qnfuzz-XXXXXX" : "/tmp/qnfuzz-XXXXXX";
        const char *made = ::mkdtemp(tmpl.data());
        if (!made) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::string d = made;
        std::filesystem::create_directory(d + "/run");
        std::filesystem::permissions(d + "/run", std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", (d + "/run").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (d + "/config").c_str(), 1);
        static std::string removeAtExit = d;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removeAtExit, ec);
        });
        return d;
    }();
    return dir;
}

// Replaces the file by one holding data, as a new file (a new inode), so a
// reader's cache keyed on the file's identity never answers from the last
// input.
inline void WriteFile(const std::string &path, std::string_view data)
{
    const std::string tmp = path + ".new";
    FILE *f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        std::abort();
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), f) != data.size())
        std::abort();
    std::fclose(f);
    if (std::rename(tmp.c_str(), path.c_str()) != 0)
        std::abort();
}

inline std::string_view Bytes(const uint8_t *data, size_t size)
{
    return {reinterpret_cast<const char *>(data), size};
}

} // namespace fuzz
