// The INI reader and writer over any file: every section, key and value is
// read, a value is written and must read back.
#include "FuzzSupport.h"

#include "platform/win32/Ini.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = fuzz::Folder() + "/input.ini";
    fuzz::WriteFile(path, fuzz::Bytes(data, size));
    const char *file = path.c_str();

    char sections[4096];
    GetPrivateProfileSectionNamesA(sections, sizeof sections, file);
    for (const char *section = sections; *section; section += std::strlen(section) + 1) {
        char keys[4096];
        GetPrivateProfileStringA(section, nullptr, "", keys, sizeof keys, file);
        for (const char *key = keys; *key; key += std::strlen(key) + 1) {
            char value[64];
            GetPrivateProfileStringA(section, key, "default", value, sizeof value, file);
            GetPrivateProfileIntA(section, key, 7, file);
        }
        char lines[1024];
        GetPrivateProfileSectionA(section, lines, sizeof lines, file);
    }

    // A write keeps the other lines, and is read back.
    if (WritePrivateProfileStringA("Fuzz", "Written", "value", file)) {
        char back[16];
        GetPrivateProfileStringA("Fuzz", "Written", "", back, sizeof back, file);
        if (std::strcmp(back, "value") != 0)
            std::abort();
    }
    return 0;
}
