#include "sim/world/Crypto.h"

#include "platform/win32/Paths.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

namespace sim::crypto {
namespace {

constexpr char kModuleName[] = "libqnsimcrypto.so";

} // namespace

const Module *Get()
{
    static std::once_flag once;
    static const Module *module = nullptr;
    std::call_once(once, [] {
        // Beside the world's own library.
        const std::string path = QnCodeFolder(reinterpret_cast<const void *>(&Get)) + kModuleName;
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
