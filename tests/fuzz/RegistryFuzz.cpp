// The registry store file: every key and value of any file is enumerated and
// read with the size protocol, a value is written and must read back.
#include "FuzzSupport.h"

#include "platform/win32/Paths.h"
#include "platform/win32/Registry.h"

#include <cstring>
#include <vector>

namespace {

// Writes the input as the store file that the registry functions read, walks the three root keys,
// then writes a number under HKEY_CURRENT_USER and reads it back. The walk recurses through the
// sub keys and shares this counter, which is set to 256 again for each root, so a file with a
// great many keys cannot make one input run long.
int g_keysLeft = 0;

void Walk(HKEY key, int depth)
{
    // Both the depth (0 to 7) and the shared count bound the descent; a key reached at depth 8
    // still has its values read below.
    for (DWORD i = 0; depth < 8 && g_keysLeft > 0; ++i) {
        char name[256];
        DWORD nameSize = sizeof name;
        if (RegEnumKeyExA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        --g_keysLeft;
        HKEY sub = nullptr;
        if (RegOpenKeyExA(key, name, 0, KEY_READ, &sub) == ERROR_SUCCESS) {
            Walk(sub, depth + 1);
            RegCloseKey(sub);
        }
    }
    for (DWORD i = 0; i < 64; ++i) {
        char name[256];
        DWORD nameSize = sizeof name, type = 0, dataSize = 0;
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, nullptr, &dataSize) != ERROR_SUCCESS)
            break;
        // The enumeration gave only the size. The extra byte keeps data() a real buffer when the
        // value is empty.
        std::vector<BYTE> value(dataSize + 1);
        DWORD size = dataSize;
        RegQueryValueExA(key, name, nullptr, &type, value.data(), &size);
        // One byte is offered whatever the value's size, so a longer value must be refused without
        // a write past it.
        DWORD small = 1;
        BYTE one[1];
        RegQueryValueExA(key, name, nullptr, &type, one, &small);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Folder();
    const std::string dir = QnConfigDir();
    if (dir.empty())
        std::abort();
    fuzz::WriteFile(dir + "/registry", fuzz::Bytes(data, size));

    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT}) {
        g_keysLeft = 256;
        Walk(root, 0);
    }

    // A value written is read back, whatever else the file held.
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Fuzz", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        const DWORD written = 0x12345678;
        if (RegSetValueExA(key, "Written", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&written), sizeof written) ==
            ERROR_SUCCESS) {
            DWORD back = 0, type = 0, backSize = sizeof back;
            if (RegQueryValueExA(key, "Written", nullptr, &type, reinterpret_cast<BYTE *>(&back), &backSize) !=
                    ERROR_SUCCESS ||
                type != REG_DWORD || back != written)
                std::abort();
        }
        RegCloseKey(key);
    }
    return 0;
}
