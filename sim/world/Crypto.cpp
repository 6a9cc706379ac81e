#include "sim/world/Crypto.h"

#include "platform/win32/Module.h"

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
        // Beside the world's own library; stays loaded, as OpenSSL keeps its
        // set-up until the process ends.
        if (void *entry =
                QnModuleEntryBeside(reinterpret_cast<const void *>(&Get), kModuleName, QN_SIM_CRYPTO_ENTRY, "qnsim"))
            module = reinterpret_cast<decltype(&QnSimCryptoModule)>(entry)();
    });
    return module;
}

} // namespace sim::crypto
