// Imported ".prof" files. The input is the file without its trailing CRC,
// which is added here, so the fuzzer reaches past the check; the user's data
// key is a fixed one, so sealed seeds open.
#include "FuzzSupport.h"

#include "platform/win32/Paths.h"
#include "sim/world/Profiles.h"

#include <fcntl.h>
#include <zlib.h>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::Folder();
    const std::string key = QnConfigDir() + "/qnwlapi.key";
    const int fd = ::open(key.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::string bytes(32, 'Q');
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != 32)
        std::abort();
    ::close(fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string file(fuzz::Bytes(data, size));
    const uLong crc = crc32(0, data, static_cast<uInt>(size));
    for (int i = 0; i < 4; ++i)
        file += static_cast<char>((crc >> (8 * i)) & 0xFF);
    const std::string path = fuzz::Folder() + "/input.prof";
    fuzz::WriteFile(path, file);
    sim::ImportError error = sim::ImportError::None;
    const std::vector<WLANPROFILE> profiles = sim::ImportProfiles(path, error);
    if (error != sim::ImportError::None && !profiles.empty())
        std::abort(); // a refused file brings nothing
    return 0;
}
