#include "sim/world/Crypto.h"

#include "platform/win32/Paths.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <mutex>

namespace sim::crypto {
namespace {

constexpr char kModuleName[] = "libqnsimcrypto.so";

// The folder of the world's own library, links resolved.
std::string WorldFolder()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void *>(&WorldFolder), &info) && info.dli_fname &&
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

} // namespace

const Module *Get()
{
    static std::once_flag once;
    static const Module *module = nullptr;
    std::call_once(once, [] {
        const std::string path = WorldFolder() + kModuleName;
        // Stays loaded: OpenSSL keeps its set-up until the process ends.
        void *handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        auto entry =
            handle ? reinterpret_cast<decltype(&QnSimCryptoModule)>(::dlsym(handle, QN_SIM_CRYPTO_ENTRY)) : nullptr;
        if (entry)
            module = entry();
        else
            std::fprintf(stderr, "qnsim: %s cannot be loaded: %s\n", path.c_str(),
                         handle ? "no entry point" : ::dlerror());
    });
    return module;
}

} // namespace sim::crypto
