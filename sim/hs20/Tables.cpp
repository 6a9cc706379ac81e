// HS20.dll's entry points: the credential and profile lists, their
// priorities, the hand-over file and the connected parameters. The lists
// live in the world while Hotspot 2.0 is on; HS20_Init starts them empty
// (the program gives back what the hand-over file kept), and the world's
// network selection uses them (sim/world/Hotspot.h).
#include "sdk/QnWLAPIExports.h"
#include "sim/world/Hotspot.h"
#include "sim/world/Journal.h"
#include "sim/world/Profiles.h"
#include "sim/world/World.h"

#include "platform/win32/Files.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace J = sim::Journal;

namespace {

// A fixed-size array may be filled to its last byte with no terminator, so the length is bounded
// by size: 8 characters in an 8-byte array give all 8, while "ab" and a zero give 2.
std::string Field(const char *text, size_t size)
{
    return std::string(text, strnlen(text, size));
}

// The password goes through J::Secret where the other texts go through J::Text; a new secret
// member belongs on the same path.
std::string Summary(const HS20_CREDENTIAL &c)
{
    return "{name=" + J::Text(c.Name, sizeof c.Name) + ", type=" + std::to_string(c.CredenType) +
           ", user=" + J::Text(c.UserName, sizeof c.UserName) +
           ", password=" + J::Secret(Field(c.Password, sizeof c.Password)) +
           ", realm=" + J::Text(c.Realm, sizeof c.Realm) + ", weight=" + std::to_string(c.Weight) +
           ", prefer=" + std::to_string(c.Prefer) + "}";
}

std::string Summary(const HS20_PROFILE &p)
{
    return "{name=" + J::Text(p.Name, sizeof p.Name) + ", ssid=" + J::Text(p.Ssid, sizeof p.Ssid) +
           ", psk=" + std::to_string(p.IsPSK) + ", password=" + J::Secret(Field(p.Password, sizeof p.Password)) +
           ", passphrase=" + J::Secret(Field(p.PassPhrase, sizeof p.PassPhrase)) +
           ", weight=" + std::to_string(p.Weight) + ", prefer=" + std::to_string(p.Prefer) + "}";
}

std::string Summary(const HS20_WEIGHT_TABLE &t)
{
    std::string out;
    // The separator depends on what is already in out, so two entries read "{1,0,2,5} {0,0,0,0}"
    // with no space in front of the first.
    for (const HS20_WEIGHT_ENTRY &e : t.Entry)
        out += (out.empty() ? "" : " ") + ("{" + std::to_string(e.bValid) + "," + std::to_string(e.ucType) + "," +
                                           std::to_string(e.ucIndex) + "," + std::to_string(e.ucWeight) + "}");
    return out;
}

// Lets the templates below serve both kinds of entry with one body. The general form has no
// definition, so only the two specialisations can be used. The reference points into the shared
// state: use it only while the world's lock is held.
template <typename T>
std::vector<T> &ListOf(sim::Hs20State &h);
template <>
std::vector<HS20_CREDENTIAL> &ListOf(sim::Hs20State &h)
{
    return h.credentials;
}
template <>
std::vector<HS20_PROFILE> &ListOf(sim::Hs20State &h)
{
    return h.profiles;
}
// The tag that goes with an entry's C++ type, in the same values HS20_Set_Prefer stores in
// preferType, so that Delete can tell whether the preference concerns its list.
template <typename T>
constexpr UCHAR kTypeOf = std::is_same_v<T, HS20_CREDENTIAL> ? HS20_ENTRY_CREDENTIAL : HS20_ENTRY_PROFILE;

// Credentials and profiles share the ten places of the weight table.
template <typename T>
int Add(const T &entry)
{
    sim::World &w = sim::World::Instance();
    auto s = w.Lock();
    sim::Hs20State &h = s->hs20;
    // The limit is on the sum of both lists: with six credentials and four profiles, a further
    // entry of either kind is refused.
    if (!h.on || h.credentials.size() + h.profiles.size() >= HS20_MAX_ENTRIES)
        return QNWL_ERROR_FAILURE;
    // Appending leaves the indexes of the present entries as they are, so the preference needs no
    // correction here, unlike in Delete.
    ListOf<T>(h).push_back(entry);
    sim::hs20::Changed(w, *s);
    return QNWL_ERROR_SUCCESS;
}

// Entries behind the deleted one move down by one, so an index the caller kept for them now names
// another entry.
template <typename T>
int Delete(ULONG index)
{
    sim::World &w = sim::World::Instance();
    auto s = w.Lock();
    sim::Hs20State &h = s->hs20;
    std::vector<T> &list = ListOf<T>(h);
    // The index is unsigned, so one comparison covers the whole range, and an empty list refuses
    // every index.
    if (!h.on || index >= list.size())
        return QNWL_ERROR_FAILURE;
    list.erase(list.begin() + index);
    // The preference follows its entry, not its position. With index 3 preferred, deleting 1 makes
    // it 2, deleting 3 clears it and deleting 5 leaves it. Deleting from the other list does not
    // touch it.
    if (h.preferred && h.preferType == kTypeOf<T>) {
        if (h.preferIndex == index)
            h.preferred = false;
        else if (h.preferIndex > index)
            --h.preferIndex;
    }
    sim::hs20::Changed(w, *s);
    return QNWL_ERROR_SUCCESS;
}

// Replaces the entry in place: its index stays, and a preference set on that index now applies to
// the new content.
template <typename T>
int Modify(const T &entry, ULONG index)
{
    sim::World &w = sim::World::Instance();
    auto s = w.Lock();
    std::vector<T> &list = ListOf<T>(s->hs20);
    if (!s->hs20.on || index >= list.size())
        return QNWL_ERROR_FAILURE;
    list[index] = entry;
    sim::hs20::Changed(w, *s);
    return QNWL_ERROR_SUCCESS;
}

// Copies the entry out under the lock, so the caller holds a snapshot that later changes do not
// reach. On failure the caller's structure is left as it was.
template <typename T>
int Get(T *out, ULONG index)
{
    auto s = sim::World::Instance().Lock();
    const std::vector<T> &list = ListOf<T>(s->hs20);
    if (!s->hs20.on || !out || index >= list.size())
        return QNWL_ERROR_FAILURE;
    *out = list[index];
    return QNWL_ERROR_SUCCESS;
}

} // namespace

int HS20_Init(HS20_ADAPTER_ID AdapterId)
{
    std::string guid;
    // Reads at most 64 units whatever Length says, and stops early at a zero. Units outside ASCII
    // become '?'.
    for (size_t i = 0; i < std::min<size_t>(AdapterId.Length, 64) && AdapterId.Guid[i]; ++i)
        guid += AdapterId.Guid[i] < 0x80 ? static_cast<char>(AdapterId.Guid[i]) : '?';
    J::Write("HS20_Init", J::Text(guid.c_str(), 64));
    sim::World &w = sim::World::Instance();
    auto s = w.Lock();
    bool known = false;
    for (const sim::AdapterState &a : s->adapters)
        known = known || (a.present && a.enabled && a.conf.guid == guid);
    // A repeated call while Hotspot 2.0 is on succeeds without starting again, so the entries
    // added since the first call stay.
    if (known && !s->hs20.on)
        sim::hs20::Start(w, *s);
    return J::Result(__func__, known ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE);
}

int HS20_Deinit(void)
{
    J::Write("HS20_Deinit", "");
    sim::World &w = sim::World::Instance();
    auto s = w.Lock();
    // Kept before Stop runs, because the result tells whether there was anything to stop: a second
    // call in a row fails.
    const bool was = s->hs20.on;
    if (was)
        sim::hs20::Stop(w, *s);
    return J::Result(__func__, was ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE);
}

int HS20_Add_Credential(HS20_CREDENTIAL Credential)
{
    J::Write("HS20_Add_Credential", Summary(Credential));
    // The argument's type selects the list. The call is journalled before it is tried, so a
    // refused entry shows there too.
    return J::Result(__func__, Add(Credential));
}

int HS20_Add_Profile(HS20_PROFILE Profile)
{
    J::Write("HS20_Add_Profile", Summary(Profile));
    return J::Result(__func__, Add(Profile));
}

int HS20_Del_Credential(ULONG ulIndex)
{
    J::Write("HS20_Del_Credential", std::to_string(ulIndex));
    // An index says nothing about the kind of entry, so the list has to be named explicitly here.
    return J::Result(__func__, Delete<HS20_CREDENTIAL>(ulIndex));
}

int HS20_Del_Profile(ULONG ulIndex)
{
    J::Write("HS20_Del_Profile", std::to_string(ulIndex));
    return J::Result(__func__, Delete<HS20_PROFILE>(ulIndex));
}

// Empties everything the caller has set but leaves Hotspot 2.0 on, so entries can be added again
// without another HS20_Init.
int HS20_Reset_Default(void)
{
    J::Write("HS20_Reset_Default", "");
    sim::World &w = sim::World::Instance();
    auto s = w.Lock();
    sim::Hs20State &h = s->hs20;
    if (!h.on)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    h.credentials.clear();
    h.profiles.clear();
    // The places refer to entries by type and index; with both lists empty, each one is marked
    // free.
    for (HS20_WEIGHT_ENTRY &e : h.weights.Entry)
        e = {0, HS20_ENTRY_FREE, HS20_ENTRY_FREE, 0};
    // Clearing the flag is enough for the code here: Delete and HS20_Set_Prefer compare preferType
    // and preferIndex only while it is set.
    h.preferred = false;
    h.domainName.clear();
    sim::hs20::Changed(w, *s);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int HS20_Set_Domain_Name(const char *pszDomainName)
{
    J::Write("HS20_Set_Domain_Name", J::Text(pszDomainName, 256));
    auto s = sim::World::Instance().Lock();
    // The null check has to come before Field, which reads through the pointer.
    if (!s->hs20.on || !pszDomainName)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // A name longer than 256 characters is cut, not refused.
    s->hs20.domainName = Field(pszDomainName, 256);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int HS20_Set_Weight(HS20_WEIGHT_TABLE Table)
{
    J::Write("HS20_Set_Weight", Summary(Table));
    sim::World &w = sim::World::Instance();
    auto s = w.Lock();
    if (!s->hs20.on)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The table is replaced as a whole, not merged, so the caller must also pass the entries it
    // wants to keep.
    s->hs20.weights = Table;
    sim::hs20::Changed(w, *s);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int HS20_Set_Prefer(ULONG ulPrefer)
{
    J::Write("HS20_Set_Prefer", J::Code(ulPrefer));
    // Three values are packed in one number: type in the lowest byte, index in the next, and the
    // switch in the third. With 0x010200 added to the type, index 2 becomes preferred; with
    // 0x000200 that preference is withdrawn. The top byte is ignored.
    const UCHAR type = static_cast<UCHAR>(ulPrefer & 0xFF);
    const UCHAR index = static_cast<UCHAR>((ulPrefer >> 8) & 0xFF);
    const bool prefer = ((ulPrefer >> 16) & 0xFF) != 0;
    sim::World &w = sim::World::Instance();
    auto s = w.Lock();
    sim::Hs20State &h = s->hs20;
    // An unknown type counts as an empty list, so the range check below refuses it with any index.
    const size_t count = type == HS20_ENTRY_CREDENTIAL ? h.credentials.size()
                         : type == HS20_ENTRY_PROFILE  ? h.profiles.size()
                                                       : 0;
    if (!h.on || index >= count)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // There is one preference for both lists together: preferring a profile replaces a preferred
    // credential.
    if (prefer) {
        h.preferred = true;
        h.preferType = type;
        h.preferIndex = index;
    } else if (h.preferred && h.preferType == type && h.preferIndex == index) {
        // Only the entry that holds the preference can give it up; for any other valid entry
        // nothing is withdrawn and the call still succeeds.
        h.preferred = false;
    }
    sim::hs20::Changed(w, *s);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int HS20_Write_IniFile(HS20_INI_PATH Path)
{
    const std::string given(Path.Path, strnlen(Path.Path, sizeof Path.Path));
    J::Write("HS20_Write_IniFile", J::Text(given.c_str(), sizeof Path.Path));
    auto s = sim::World::Instance().Lock();
    const std::string path = sim::hs20::IniPath(Path);
    // This reason stands when IniPath gives an empty path, since WriteIniFile, which receives why,
    // is then not called.
    std::string why = "not an absolute path of a .ini file";
    const bool written = s->hs20.on && !path.empty() && sim::hs20::WriteIniFile(*s, path, why);
    // While Hotspot 2.0 is off the call fails without a reason: no file was tried, so no file
    // error is recorded.
    if (!written && s->hs20.on) {
        J::Write("HS20_Write_IniFile", "refused: " + why);
        // The caller is told only of a failure: this says which file and why.
        QnSetLastFileError(path.empty() ? given : path, why);
    }
    return J::Result(__func__, written ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE);
}

int HS20_Modify_Credential(HS20_CREDENTIAL Credential, ULONG ulIndex)
{
    J::Write("HS20_Modify_Credential", Summary(Credential) + ", " + std::to_string(ulIndex));
    return J::Result(__func__, Modify(Credential, ulIndex));
}

int HS20_Modify_Profile(HS20_PROFILE Profile, ULONG ulIndex)
{
    J::Write("HS20_Modify_Profile", Summary(Profile) + ", " + std::to_string(ulIndex));
    return J::Result(__func__, Modify(Profile, ulIndex));
}

int HS20_Get_Credential(HS20_CREDENTIAL *pCredential, ULONG ulIndex)
{
    // Journalled before Get runs, so the line cannot show the entry that is about to be filled in.
    J::Write("HS20_Get_Credential", J::Out(pCredential) + ", " + std::to_string(ulIndex));
    return J::Result(__func__, Get(pCredential, ulIndex));
}

int HS20_Get_Profile(HS20_PROFILE *pProfile, ULONG ulIndex)
{
    J::Write("HS20_Get_Profile", J::Out(pProfile) + ", " + std::to_string(ulIndex));
    return J::Result(__func__, Get(pProfile, ulIndex));
}

int HS20_Get_Connected_Parameters(HS20_CONNECTED_PARAMETERS *pParameters)
{
    J::Write("HS20_Get_Connected_Parameters", J::Out(pParameters));
    auto s = sim::World::Instance().Lock();
    if (!pParameters)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    if (!s->hs20.on) {
        // The structure is zeroed although the call fails, so a caller that ignores the result
        // does not read values from an earlier call.
        std::memset(pParameters, 0, sizeof *pParameters);
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    }
    sim::hs20::FillConnected(*s, *pParameters);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int HS20_Del_Connected_Parameters(void)
{
    J::Write("HS20_Del_Connected_Parameters", "");
    auto s = sim::World::Instance().Lock();
    // ForgetConnected is reached only while Hotspot 2.0 is on, and its answer decides the result:
    // success means that something was forgotten.
    const bool forgotten = s->hs20.on && sim::hs20::ForgetConnected(*s);
    return J::Result(__func__, forgotten ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE);
}
