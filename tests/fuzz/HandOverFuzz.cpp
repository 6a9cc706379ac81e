// The Hotspot 2.0 hand-over file's reader over any file: it takes ten
// entries of each kind at most, of known types, with texts inside their
// fields, or refuses the file whole with a reason.
#include "FuzzSupport.h"

#include "hotspot/HotSpotRecords.h"

#include <cstdlib>
#include <cstring>

namespace {

template <size_t N>
void CheckField(const char (&field)[N])
{
    if (hs20::FieldString(field).size() > N)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = fuzz::Folder() + "/HS20.ini";
    fuzz::WriteFile(path, fuzz::Bytes(data, size));
    hs20::HandOverEntries entries;
    std::string why;
    if (!hs20::ReadHandOverFile(path, entries, why)) {
        if (why.empty() || !entries.credentials.empty() || !entries.profiles.empty())
            std::abort();
        return 0;
    }
    if (entries.credentials.size() > 10 || entries.profiles.size() > 10)
        std::abort();
    for (const HS20_CREDENTIAL &c : entries.credentials) {
        if (c.CredenType > HS20_CRED_SIM || c.UserNameLen > sizeof c.UserName || c.PasswordLen > sizeof c.Password)
            std::abort();
        CheckField(c.Name);
        CheckField(c.Realm);
    }
    for (const HS20_PROFILE &p : entries.profiles) {
        if (p.IsPSK > 1 || p.SsidLen > sizeof p.Ssid || p.PassPhraseLen > sizeof p.PassPhrase)
            std::abort();
        CheckField(p.Name);
    }
    return 0;
}
