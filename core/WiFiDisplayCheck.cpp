#include "core/WiFiDisplayCheck.h"

#include "platform/win32/Paths.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

bool CanOpenForReading(const std::string &path)
{
    std::string native = QnNativePath(path);
    std::error_code ec;
    // A folder of that name opens on Linux but is no library.
    if (!std::filesystem::is_regular_file(native, ec))
        return false;
    std::ifstream in(native, std::ios::in | std::ios::binary);
    return in.is_open();
}

} // namespace

BOOL IsWiFiDisplayLibraryPresentIn(std::string_view folder)
{
    if (folder.empty())
        return 0;
    std::string dir(folder);
    if (dir.back() != '/' && dir.back() != '\\')
        dir += '/';
    BOOL present = 1;
    if (!CanOpenForReading(dir + kWDPAPILibraryName))
        present = 0;
    if (!CanOpenForReading(dir + kWFDSourceLibraryName))
        present = 0;
    return present;
}

BOOL IsWiFiDisplayLibraryPresent()
{
    return IsWiFiDisplayLibraryPresentIn(QnExeDir());
}
