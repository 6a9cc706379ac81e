#include "core/WiFiDisplayCheck.h"

#include "platform/win32/Files.h"
#include "platform/win32/Paths.h"

#include <string>

namespace {

bool CanOpenForReading(const std::string &path)
{
    // A folder of that name is no library, and a pipe is never waited on.
    return QnCanReadFile(QnNativePath(path));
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
