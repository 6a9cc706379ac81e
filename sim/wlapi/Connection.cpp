// Profiles, connection, credentials, certificates and single sign-on of
// QnWLAPI.dll.
#include "sim/wlapi/Call.h"

#include "sim/world/P2p.h"

#include "sim/world/Certificates.h"
#include "sim/world/Radio.h"

#include "platform/win32/Files.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <mutex>
#include <set>

using namespace sim;
using namespace simwl;

namespace {

// Bounds the PAC list in both directions: QNWL_WritePACList refuses a longer list, and
// QNWL_ReadPACList takes a stored count above it as no list. The check comes before the count
// sizes a buffer or is multiplied by sizeof(PAC_ENTRY).
constexpr ULONG kMaxPacEntries = 64;

// For the journal only. Lookups go through NameFrom, which also rejects names the store cannot use
// as a key.
std::string NameArg(const char *name)
{
    return J::Text(name, 128);
}

// A name from a caller's 128-byte buffer; empty when unusable.
std::string NameFrom(const char *name)
{
    // A null pointer and an invalid name both come back as an empty string, so callers need a
    // single name.empty() test to refuse either.
    if (!name)
        return {};
    const std::string n = FieldText(name, 128);
    return ValidProfileName(n) ? n : std::string();
}

// Why a profile file was refused, for the journal.
void JournalFileError(const char *entryPoint)
{
    // Export and import clear the last file error on entry, so an error found here belongs to the
    // current call. An empty path means no file was at fault, and nothing is written.
    const QnFileError e = QnLastFileError();
    if (!e.path.empty())
        J::WriteLine(std::string(entryPoint) + " refused: " + e.path + ": " + e.reason);
}

// Stored names are matched without regard to letter case.
bool EqualNames(const std::string &a, const std::string &b)
{
    // The size test comes first because the three-iterator std::equal would otherwise read past
    // the end of a shorter b. The casts matter too: std::tolower is undefined for the negative
    // values a plain char can hold.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The system's own wireless profiles and those the library made for it.
std::vector<std::string> WindowsProfiles(World::State &s, const char *value)
{
    // The first call copies the scenario's list into the store and sets a flag, whichever of the
    // two lists was asked for. From then on the stored list rules, so one that was emptied later
    // is not filled again from the scenario.
    DWORD seeded = 0;
    if (!Store::GetDword("WindowsProfilesSeeded", seeded) || !seeded) {
        Store::SetString("WindowsProfiles", JoinLines(s.sc.windowsProfiles));
        Store::SetDword("WindowsProfilesSeeded", 1);
    }
    std::string text;
    Store::GetString(value, text);
    return SplitLines(text);
}

// Notes the network under its SSID, not under the profile's own name. Systems before Vista and
// profiles without an SSID leave the list as it is.
void RememberQuenorWindowsProfile(World::State &s, const WLANPROFILE &p)
{
    if (s.sc.winOS < QNWL_WINOS_VISTA || p.SSID.SsidLength == 0)
        return;
    const std::string name(reinterpret_cast<const char *>(p.SSID.Ssid), std::min<ULONG>(p.SSID.SsidLength, 32));
    std::vector<std::string> ours = WindowsProfiles(s, "QuenorWindowsProfiles");
    // Compared byte for byte, unlike profile names: the SSIDs "Home" and "home" are two networks
    // and get two entries. Joining the same network again adds nothing.
    if (std::find(ours.begin(), ours.end(), name) == ours.end()) {
        ours.push_back(name);
        Store::SetString("QuenorWindowsProfiles", JoinLines(ours));
    }
}

// The common last step of the calls that start a connection. False means the adapter was not
// usable and neither the link nor the list of names was touched. True means only that the request
// was handed to the world, not that the link is up.
bool ConnectWith(World &world, World::State &s, const WLANPROFILE &p)
{
    if (!world.AdapterUsable(s))
        return false;
    world.Connect(s, p);
    RememberQuenorWindowsProfile(s, p);
    return true;
}

// The folder of a store: the user's or the machine's "MY", or "ROOT"
// (trusted roots are the machine's and seen by every user). Other stores
// are empty.
std::string StoreFolder(const World::State &s, const std::string &store, bool machine)
{
    if (EqualNames(store, "ROOT"))
        return s.sc.certStores.root;
    if (EqualNames(store, "MY"))
        return machine ? s.sc.certStores.machineMy : s.sc.certStores.userMy;
    return {};
}

// The identifying blob of a certificate is its SHA-1 thumbprint. The bytes
// the caller receives stay valid for the life of the process, beyond
// QNWL_FreeCertArray.
const std::string &InternedBlob(const std::string &thumbprint)
{
    // A std::set never moves its elements on insertion, so the references and data pointers given
    // out stay good while other thumbprints are added. The same thumbprint yields the same pointer
    // each time, and nothing is erased. The mutex covers concurrent insertions.
    static std::mutex mutex;
    static std::set<std::string> blobs;
    std::lock_guard<std::mutex> lock(mutex);
    return *blobs.insert(thumbprint).first;
}

// Works in two calls: the first learns the size, the second fills the array. With three
// certificates and *count at 2, nothing is written to the array, *count becomes 3 and the result
// is QNWL_ERROR_BUFFER_TOO_SMALL. A null store name means "MY".
int EnumCerts(World::State &s, const char *store, bool machine, CERT_INFO *out, ULONG *count)
{
    if (!count)
        return QNWL_ERROR_FAILURE;
    const std::string storeName = store ? FieldText(store, 64) : std::string("MY");
    const std::vector<certs::Certificate> found = certs::ReadFolder(StoreFolder(s, storeName, machine));
    if (!out || *count < found.size()) {
        *count = static_cast<ULONG>(found.size());
        // A null array gets QNWL_ERROR_BUFFER_TOO_SMALL even when the store is empty, with a count
        // of 0. A caller that passes an array for an empty store does not come here: it falls
        // through to success with a count of 0.
        return found.empty() && out ? QNWL_ERROR_SUCCESS : QNWL_ERROR_BUFFER_TOO_SMALL;
    }
    for (size_t i = 0; i < found.size(); ++i) {
        CERT_INFO &ci = out[i];
        std::memset(&ci, 0, sizeof ci);
        PutText(ci.IssuedTo, sizeof ci.IssuedTo, found[i].issuedTo);
        PutText(ci.IssuedBy, sizeof ci.IssuedBy, found[i].issuedBy);
        PutText(ci.ExpirationDate, sizeof ci.ExpirationDate, found[i].expiration);
        PutText(ci.FriendlyName, sizeof ci.FriendlyName, found[i].friendlyName);
        // The pointer stored below must outlive this function, so it is taken from the interned
        // copy and not from the temporary that ThumbprintBytes returns.
        const std::string &blob = InternedBlob(certs::ThumbprintBytes(found[i]));
        ci.BlobLength = static_cast<ULONG>(blob.size());
        ci.pBlob = reinterpret_cast<const UCHAR *>(blob.data());
    }
    *count = static_cast<ULONG>(found.size());
    return QNWL_ERROR_SUCCESS;
}

// Builds the name of a stored value, such as "PACCount.Home" for the prefix "PACCount" and the
// profile "Home". The second part is a profile name, an identity or an AID, depending on the
// prefix.
std::string PacValue(const char *prefix, const std::string &name)
{
    return std::string(prefix) + "." + name;
}

} // namespace

// ---------------------------------------------------------------------------
// Profile store

int QNWL_ReadProfileList(WLANPROFILE *pProfiles, ULONG *pulCount)
{
    QNSIM_ENTER(QNWL_ReadProfileList, J::Args({J::Out(pProfiles), pulCount ? Num(*pulCount) : "null"}));
    if (!pulCount)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // One snapshot serves both the count and the copy, so the two cannot disagree within a call.
    const std::vector<WLANPROFILE> all = StoredProfiles();
    const ULONG n = static_cast<ULONG>(all.size());
    if (!pProfiles) {
        *pulCount = n;
        // Unlike most calls here, this one returns the number of profiles on success, both for a
        // size query with a null array and after a full copy.
        return J::Result(__func__, static_cast<int>(n));
    }
    // No partial list is given: with five profiles and room for three, the array stays untouched
    // and the caller reads the needed 5 from *pulCount.
    if (*pulCount < n) {
        *pulCount = n;
        return J::Result(__func__, QNWL_ERROR_BUFFER_TOO_SMALL);
    }
    std::copy(all.begin(), all.end(), pProfiles);
    *pulCount = n;
    return J::Result(__func__, static_cast<int>(n));
}

int QNWL_ReadProfileData(WLANPROFILE *pProfile, const char *pszName)
{
    QNSIM_ENTER(QNWL_ReadProfileData, J::Args({J::Out(pProfile), NameArg(pszName)}));
    const std::string name = NameFrom(pszName);
    // The lookup fills a local record, so the caller's one is left alone when the name is unknown
    // or unusable.
    WLANPROFILE p{};
    if (!pProfile || name.empty() || !ReadStoredProfile(name, p))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *pProfile = p;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_WriteProfile(const char *pszName, const WLANPROFILE *pProfile)
{
    QNSIM_ENTER(QNWL_WriteProfile, J::Args({NameArg(pszName), J::Profile(pProfile)}));
    const std::string key = NameFrom(pszName);
    if (!pProfile || key.empty())
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The caller's record is const, so the name, lengths and ID are settled on a copy. The ID
    // finally chosen is not reported back; the caller has to read the profile again to see it.
    WLANPROFILE p = *pProfile;
    // The key is the name the profile was stored under; a different name in
    // the record renames it. A record without a name keeps the key's; one
    // whose name cannot be a key is refused.
    std::string name = FieldText(p.strProfileName, sizeof p.strProfileName);
    if (name.empty())
        name = key;
    else if (!ValidProfileName(name))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    SetFieldText(p.strProfileName, sizeof p.strProfileName, name);
    // Both lengths are capped before storing, so that a reader copying by length stays inside the
    // arrays. An SsidLength of 40, for instance, is stored as 32.
    p.SSID.SsidLength = std::min<ULONG>(p.SSID.SsidLength, 32);
    p.dwLenEapFastConfigBlob = std::min<DWORD>(p.dwLenEapFastConfigBlob, WLANPROFILE_EAP_FAST_BLOB_MAX);
    // A change of letter case alone is not a rename. If "Home" to "HOME" counted as one, the clash
    // test could find the profile itself, and the deletion further down could remove the record
    // just written.
    const bool rename = !EqualNames(name, key);
    WLANPROFILE old{}, clash{};
    const bool hadKey = ReadStoredProfile(key, old);
    if (rename && ReadStoredProfile(name, clash))
        return J::Result(__func__, QNWL_ERROR_FAILURE); // another profile has that name
    // The ID belongs to the stored profile and survives overwriting and renaming: if the key is
    // stored with ID 7 and the record carries 3, the result has 7. For a new profile a positive ID
    // is kept, and zero or less draws the next one.
    if (hadKey && old.nProfileID > 0)
        p.nProfileID = old.nProfileID;
    else if (p.nProfileID <= 0)
        p.nProfileID = NextProfileId();
    // The new record is written before the old one is deleted, so a failed write leaves the
    // profile under its old name.
    if (!WriteStoredProfile(name, p))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    if (rename && hadKey) {
        // The old name goes only now that the new record exists. If the old name was the active
        // one, the active name follows the rename, since it would otherwise point to a profile
        // that is gone.
        DeleteStoredProfile(key);
        if (EqualNames(ActiveProfileName(), key))
            SetActiveProfileName(name);
    }
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_DeleteProfile(const char *pszName, BOOL bConnected)
{
    // The world and s used below are not declared in the body: they come from this macro, so it
    // has to stand before any code that touches the simulated state.
    QNSIM_ENTER(QNWL_DeleteProfile, J::Args({NameArg(pszName), Num(bConnected)}));
    const std::string name = NameFrom(pszName);
    // The store is changed first, and a missing profile ends the call here, before the link or the
    // active name is touched.
    if (name.empty() || !DeleteStoredProfile(name))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The link runs on its own copy of the profile, so deleting the stored one does not end it. A
    // nonzero bConnected disconnects whatever profile is in use; otherwise the link must be wanted
    // and carry the deleted name.
    const std::string linked = FieldText(s->link.profile.strProfileName, sizeof s->link.profile.strProfileName);
    if (bConnected || (s->link.wanted && linked == name))
        world.Disconnect(*s, true);
    if (EqualNames(ActiveProfileName(), name))
        SetActiveProfileName("");
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ExportProfile(const char *pszName, const char *pszPath)
{
    QNSIM_ENTER(QNWL_ExportProfile, J::Args({NameArg(pszName), J::Text(pszPath, 1024)}));
    // Cleared before any check, so that a caller looking at the last file error after a refused
    // argument does not find the cause of an earlier failure.
    QnClearLastFileError();
    const std::string name = NameFrom(pszName);
    WLANPROFILE p{};
    // The null and empty tests must precede strnlen, which reads the text. A path with no
    // terminator within 4096 bytes is refused before it is used as a string.
    if (name.empty() || !pszPath || !*pszPath || strnlen(pszPath, 4096) >= 4096 || !ReadStoredProfile(name, p))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    if (!ExportProfiles({p}, pszPath)) {
        // The caller learns the cause from the thread's last file error.
        JournalFileError(__func__);
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    }
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ImportProfile(const char *pszPath)
{
    QNSIM_ENTER(QNWL_ImportProfile, J::Text(pszPath, 1024));
    QnClearLastFileError();
    if (!pszPath || !*pszPath || strnlen(pszPath, 4096) >= 4096)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    ImportError error = ImportError::None;
    std::vector<WLANPROFILE> found = ImportProfiles(pszPath, error);
    // A file that cannot be read, is damaged or was sealed for another user
    // holds no profile this user can take.
    if (found.empty()) {
        JournalFileError(__func__);
        return J::Result(__func__, QNWL_ERROR_PROFILE_NOT_FOUND);
    }
    // Import takes a single profile. When the file holds several, none is stored and no choice is
    // made for the caller.
    if (found.size() > 1)
        return J::Result(__func__, QNWL_ERROR_PROFILE_MORE_THAN_ONE);
    WLANPROFILE p = found.front();
    const std::string name = FieldText(p.strProfileName, sizeof p.strProfileName);
    // The name comes from the file and not from an argument, so it has not passed NameFrom and is
    // checked here before it becomes a key.
    if (!ValidProfileName(name)) {
        J::WriteLine(std::string(__func__) + " refused: the profile's name cannot be a key of the store");
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    }
    WLANPROFILE existing{};
    // An import does not overwrite: a stored profile of the same name is kept and the caller is
    // told of the clash.
    if (ReadStoredProfile(name, existing))
        return J::Result(__func__, QNWL_ERROR_PROFILE_EXIST);
    // The ID in the file is dropped, because it was given elsewhere and could equal that of a
    // profile already in this store.
    p.nProfileID = NextProfileId();
    return J::Result(__func__, WriteStoredProfile(name, p) ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE);
}

int QNWL_CheckDuplicatedProfileName(const char *pszName)
{
    QNSIM_ENTER(QNWL_CheckDuplicatedProfileName, NameArg(pszName));
    const std::string name = NameFrom(pszName);
    // An unusable name is reported as a failure, so that the caller does not take it for a free
    // one.
    if (name.empty())
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    WLANPROFILE p{};
    return J::Result(__func__, ReadStoredProfile(name, p) ? QNWL_ERROR_PROFILE_EXIST : QNWL_ERROR_SUCCESS);
}

int QNWL_GetNextProfileID(char *pszId)
{
    QNSIM_ENTER(QNWL_GetNextProfileID, J::Out(pszId));
    if (!pszId)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The number is handed over as decimal text, and the caller's buffer must have room for 128
    // bytes.
    PutText(pszId, 128, std::to_string(NextProfileId()));
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ReadActiveProfileName(char *pszName)
{
    QNSIM_ENTER(QNWL_ReadActiveProfileName, J::Out(pszName));
    if (!pszName)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The text is empty when no profile is active, for instance after the active one was deleted.
    // The buffer must have room for 128 bytes.
    PutText(pszName, 128, ActiveProfileName());
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_CopyProfileToCurrentSetting(const char *pszName)
{
    QNSIM_ENTER(QNWL_CopyProfileToCurrentSetting, NameArg(pszName));
    const std::string name = NameFrom(pszName);
    WLANPROFILE p{};
    if (name.empty() || !ReadStoredProfile(name, p))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The active name changes in any phase, but the link's working profile is replaced only while
    // it is idle or has failed. In other phases the working profile describes the connection under
    // way, and swapping it would leave the two at odds.
    SetActiveProfileName(name);
    if (s->link.phase == Phase::Idle || s->link.phase == Phase::Failed)
        s->link.profile = p;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// ---------------------------------------------------------------------------
// Connection

int QNWL_SetWLANProfile(const WLANPROFILE *pProfile)
{
    QNSIM_ENTER(QNWL_SetWLANProfile, J::Profile(pProfile));
    if (!pProfile || !ConnectWith(world, *s, *pProfile))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // A profile need not be stored to be connected with. Only when its name is found in the store
    // does it become the active one; otherwise the previous active name stays.
    const std::string name = FieldText(pProfile->strProfileName, sizeof pProfile->strProfileName);
    WLANPROFILE stored{};
    if (ValidProfileName(name) && ReadStoredProfile(name, stored))
        SetActiveProfileName(name);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_SetSSID(NDIS_802_11_SSID Ssid)
{
    // Built ahead of the entry macro because the journal line needs it. The length has not been
    // checked yet, hence the cap at 32; an oversized one is refused only after the call has been
    // journalled.
    const std::string ssid(reinterpret_cast<const char *>(Ssid.Ssid), std::min<ULONG>(Ssid.SsidLength, 32));
    QNSIM_ENTER(QNWL_SetSSID, J::Text(ssid.c_str(), 32));
    if (Ssid.SsidLength > 32)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // Starts from the link's current profile, so authentication, cipher and keys carry over to the
    // new network. The BSSID flag is cleared because an access point chosen for the previous
    // network would otherwise still restrict the new one.
    WLANPROFILE p = s->link.profile;
    p.SSID = Ssid;
    p.bBssid = FALSE;
    return J::Result(__func__, ConnectWith(world, *s, p) ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE);
}

int QNWL_SetBSSID(const UCHAR *pBssid)
{
    QNSIM_ENTER(QNWL_SetBSSID, J::Mac(pBssid));
    if (!pBssid)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The reverse of QNWL_SetSSID: the SSID and security settings stay, and the connection is tied
    // to one access point by its six-byte address.
    WLANPROFILE p = s->link.profile;
    std::memcpy(p.BSSID, pBssid, 6);
    p.bBssid = TRUE;
    return J::Result(__func__, ConnectWith(world, *s, p) ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE);
}

int QNWL_SetWEPKey(const WLANPROFILE *pProfile)
{
    QNSIM_ENTER(QNWL_SetWEPKey, J::Profile(pProfile));
    if (!pProfile || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The keys go straight to the world without ConnectWith, so this call itself requests no new
    // connection and leaves the active profile name alone.
    world.ApplyWepKeys(*s, *pProfile);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_SetAuthMode(ULONG ulAuthMode)
{
    QNSIM_ENTER(QNWL_SetAuthMode, Num(ulAuthMode));
    if (ulAuthMode > static_cast<ULONG>(Ndis802_11AuthModeCCKM) || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // Changes the working profile without requesting a connection. QNWL_SetSSID and QNWL_SetBSSID
    // copy that profile, so a later call to either carries the new mode.
    s->link.profile.enumAuthenMode = static_cast<LONG>(ulAuthMode);
    if (ulAuthMode == 0)
        world.StopWps(*s, true);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_Disconnect(void)
{
    QNSIM_ENTER(QNWL_Disconnect, "");
    world.Disconnect(*s, true);
    world.StopWps(*s, true);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ResetToDefaultConnecctionSetting(void)
{
    QNSIM_ENTER(QNWL_ResetToDefaultConnecctionSetting, "");
    world.Disconnect(*s, true);
    // Zeroing alone would not give the defaults: 0 stands for an ad hoc network and for WEP
    // switched on. The three fields set afterwards turn that into infrastructure without
    // encryption, with key index 1.
    s->link.profile = WLANPROFILE{};
    s->link.profile.enumNetworkType = Ndis802_11Infrastructure;
    s->link.profile.enumEncryStatus = Ndis802_11WEPDisabled;
    s->link.profile.wepDefaultKey = 1;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ReadPSMode(LONG *plPSMode)
{
    QNSIM_ENTER(QNWL_ReadPSMode, J::Out(plPSMode));
    if (!plPSMode)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *plPSMode = s->link.profile.enumPSMode;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_WriteIDnPasswd(const char *pszIdentity, const char *pszPassword)
{
    // Taken out before the entry macro so that the journal gets it through J::Secret. A null
    // password is refused below, while an empty one is passed on; a null identity becomes an empty
    // one.
    const std::string password = pszPassword ? FieldText(pszPassword, 128) : std::string();
    QNSIM_ENTER(QNWL_WriteIDnPasswd, J::Args({J::Text(pszIdentity, 128), J::Secret(password)}));
    if (!pszPassword)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    world.SubmitPassword(*s, pszIdentity ? FieldText(pszIdentity, 128) : std::string(), password);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// ---------------------------------------------------------------------------
// EAP-FAST credentials

int QNWL_ReadPACList(PAC_ENTRY *pEntries, ULONG *pulCount, const char *pszProfileName)
{
    QNSIM_ENTER(QNWL_ReadPACList,
                J::Args({J::Out(pEntries), pulCount ? Num(*pulCount) : "null", NameArg(pszProfileName)}));
    const std::string name = NameFrom(pszProfileName);
    if (!pulCount || name.empty())
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    std::vector<PAC_ENTRY> list;
    DWORD n = 0;
    // Count and entries are two separate stored values. A count that is missing, zero or above the
    // limit, or entries that cannot be read at that size, all end as an empty list and not as an
    // error.
    if (Store::GetDword(PacValue("PACCount", name).c_str(), n) && n > 0 && n <= kMaxPacEntries) {
        list.resize(n);
        if (!Store::GetBlob(PacValue("PACList", name).c_str(), list.data(), n * sizeof(PAC_ENTRY)))
            list.clear();
    }
    // An empty list gives success and a count of 0, even for a null array. A list of three gives
    // QNWL_ERROR_BUFFER_TOO_SMALL and a count of 3, both for a null array and for one with room
    // for two.
    if (!pEntries || *pulCount < list.size()) {
        *pulCount = static_cast<ULONG>(list.size());
        return J::Result(__func__, pEntries || list.empty()
                                       ? (list.empty() ? QNWL_ERROR_SUCCESS : QNWL_ERROR_BUFFER_TOO_SMALL)
                                       : QNWL_ERROR_BUFFER_TOO_SMALL);
    }
    // The entries were stored as the raw bytes some caller supplied, so both texts are terminated
    // before they are handed out.
    for (PAC_ENTRY &e : list) {
        e.PacName[sizeof e.PacName - 1] = '\0';
        e.PacFilePath[sizeof e.PacFilePath - 1] = '\0';
    }
    std::copy(list.begin(), list.end(), pEntries);
    *pulCount = static_cast<ULONG>(list.size());
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_WritePACList(const PAC_LIST *pList, const char *pszProfileName)
{
    QNSIM_ENTER(QNWL_WritePACList,
                J::Args({pList ? Num(pList->nPACCount) + " entries" : "null", NameArg(pszProfileName)}));
    const std::string name = NameFrom(pszProfileName);
    if (!pList || name.empty() || pList->nPACCount > kMaxPacEntries || (pList->nPACCount && !pList->pPACList))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // For an empty list only the count is written. Older entries may remain in the store, but a
    // count of 0 keeps QNWL_ReadPACList from looking at them.
    Store::SetDword(PacValue("PACCount", name).c_str(), pList->nPACCount);
    if (pList->nPACCount)
        Store::SetBlob(PacValue("PACList", name).c_str(), pList->pPACList, pList->nPACCount * sizeof(PAC_ENTRY));
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_FastPacLoad(char *pszPacFile, ULONG ulSize, const char *pszIdentity, ULONG ulOption)
{
    QNSIM_ENTER(QNWL_FastPacLoad, J::Args({J::Out(pszPacFile), Num(ulSize), J::Text(pszIdentity, 128), Num(ulOption)}));
    if (!pszPacFile || ulSize == 0)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The PAC provisioned for the identity, or the last one when none is named.
    const std::string identity = pszIdentity ? FieldText(pszIdentity, 128) : std::string();
    std::string aid;
    // Two steps: the identity leads to an AID, and the AID leads to the data. The last AID is used
    // when no identity is given and also when the given one has none recorded.
    if (identity.empty() || !Store::GetString(PacValue("PACAid", identity).c_str(), aid))
        Store::GetString("PACAidLast", aid);
    FAST_PAC_DATA pac{};
    // The data is read only to confirm that it is there; the caller receives a file name made from
    // the AID, such as "A1.pac" for "A1". On failure the buffer holds an empty text.
    const bool kept = !aid.empty() && Store::GetBlob(PacValue("PACData", aid).c_str(), &pac, sizeof pac);
    PutText(pszPacFile, ulSize, kept ? aid + ".pac" : std::string());
    return J::Result(__func__, kept ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE);
}

int QNWL_FastPacSave(const FAST_PAC_DATA *pPac, const char *pszPacFile, const char *pszPacAID)
{
    QNSIM_ENTER(QNWL_FastPacSave, J::Args({pPac ? "pac" : "null", J::Text(pszPacFile, 256), J::Text(pszPacAID, 128)}));
    if (!pPac || !pszPacAID)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    const std::string aid = FieldText(pszPacAID, 128);
    // The AID becomes the end of a stored value's name and, in QNWL_FastPacLoad, a file name,
    // where a backslash would act as a path separator. The file name passed to this call is only
    // journalled.
    if (aid.empty() || aid.find('\\') != std::string::npos)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    Store::SetBlob(PacValue("PACData", aid).c_str(), pPac, sizeof *pPac);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_StartEapHostPeerInvokeConfigUI(const char *pszProfileName, ULONG *pulBlobLength, UCHAR *pBlob)
{
    QNSIM_ENTER(QNWL_StartEapHostPeerInvokeConfigUI,
                J::Args({NameArg(pszProfileName), J::Out(pulBlobLength), J::Out(pBlob)}));
    if (!world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The configuration blob comes back only to a caller that gave room.
    WLANPROFILE p{};
    const std::string name = NameFrom(pszProfileName);
    ULONG n = 0;
    // The length is purely an output: the caller's incoming value is not read, so the buffer must
    // have room for WLANPROFILE_EAP_FAST_BLOB_MAX bytes. An unknown profile or a missing buffer
    // gives a length of 0, and the call still succeeds.
    if (pBlob && pulBlobLength && !name.empty() && ReadStoredProfile(name, p)) {
        n = std::min<ULONG>(p.dwLenEapFastConfigBlob, WLANPROFILE_EAP_FAST_BLOB_MAX);
        std::memcpy(pBlob, p.pEapFastConfigBlob, n);
    }
    if (pulBlobLength)
        *pulBlobLength = n;
    // The system's configuration screen closes at once here: the library
    // then enables the window and asks for the prepared connection.
    world.EmitMessage(*s, QNWL_MSG_UI_ENABLE, 1, 0);
    world.EmitMessage(*s, QNWL_MSG_CONNECT_REQUEST);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// ---------------------------------------------------------------------------
// Certificates

int QNWL_EnumCert(const char *pszStore, CERT_INFO *pCerts, ULONG *pulCount)
{
    QNSIM_ENTER(QNWL_EnumCert, J::Args({J::Text(pszStore, 64), J::Out(pCerts), pulCount ? Num(*pulCount) : "null"}));
    return J::Result(__func__, EnumCerts(*s, pszStore, false, pCerts, pulCount));
}

int QNWL_EnumMachineCert(const char *pszStore, CERT_INFO *pCerts, ULONG *pulCount)
{
    QNSIM_ENTER(QNWL_EnumMachineCert,
                J::Args({J::Text(pszStore, 64), J::Out(pCerts), pulCount ? Num(*pulCount) : "null"}));
    // The machine flag makes a difference for "MY" only; "ROOT" gives the same list as
    // QNWL_EnumCert.
    return J::Result(__func__, EnumCerts(*s, pszStore, true, pCerts, pulCount));
}

int QNWL_FreeCertArray(CERT_INFO *pCerts, ULONG *pulCount)
{
    QNSIM_ENTER(QNWL_FreeCertArray, J::Args({pCerts ? "certs" : "null", pulCount ? Num(*pulCount) : "null"}));
    if (!pCerts || !pulCount)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The cap keeps a count that was never set from driving the loop far through memory.
    const ULONG n = std::min<ULONG>(*pulCount, 1024);
    for (ULONG i = 0; i < n; ++i) {
        // Nothing is released: the blobs are the interned ones, shared by all callers, and the
        // array itself is the caller's. The entries are only detached from them.
        pCerts[i].pBlob = nullptr;
        pCerts[i].BlobLength = 0;
    }
    *pulCount = 0;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

BOOL QNWL_IsExportablePrivateKey(const QT_BLOB_KEY *pUserCert)
{
    QNSIM_ENTER_PLAIN(QNWL_IsExportablePrivateKey, pUserCert ? "cert" : "null");
    if (!pUserCert)
        return J::Result(__func__, FALSE);
    // The blob is the binary thumbprint handed out by the enumeration calls, so it is built from
    // pointer and length, as it may contain zero bytes. The length is capped at the size of the
    // field.
    const std::string blob(reinterpret_cast<const char *>(pUserCert->BlobData),
                           std::min<ULONG>(pUserCert->BlobLength, QT_BLOB_KEY_MAX));
    // A certificate of the user's or the machine's own store: the private
    // key is there, and exportable unless the scenario says otherwise.
    for (const std::string &folder : {s->sc.certStores.userMy, s->sc.certStores.machineMy})
        for (const certs::Certificate &c : certs::ReadFolder(folder))
            if (certs::ThumbprintBytes(c) == blob) {
                // The first match decides, with the user's store searched before the machine's.
                // The scenario lists its exceptions by certificate name, compared without regard
                // to case.
                const auto &no = s->sc.certStores.notExportable;
                return J::Result(__func__, std::none_of(no.begin(), no.end(),
                                                        [&](const std::string &n) { return EqualNames(n, c.name); })
                                               ? TRUE
                                               : FALSE);
            }
    return J::Result(__func__, FALSE);
}

// ---------------------------------------------------------------------------
// Single sign-on

int QNWL_ReadSSOStatus(SSO_SETTING *pSetting)
{
    QNSIM_ENTER(QNWL_ReadSSOStatus, J::Out(pSetting));
    if (!pSetting)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    SSO_SETTING st{};
    // With nothing stored, the setting is all zeros apart from the status text "0".
    if (!Store::GetBlob("SSO", &st, sizeof st))
        PutText(st.chStatus, sizeof st.chStatus, "0");
    // The description of the current adapter replaces the stored one on each read. The stored text
    // shows only when there is no adapter.
    if (const AdapterState *a = world.CurrentAdapter(*s))
        PutText(st.chDriverDesc, sizeof st.chDriverDesc, a->conf.description);
    st.chStatus[sizeof st.chStatus - 1] = '\0';
    st.chLogonDll[sizeof st.chLogonDll - 1] = '\0';
    st.chProfileName[sizeof st.chProfileName - 1] = '\0';
    *pSetting = st;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_WriteSSOSetting(SSO_SETTING Setting)
{
    QNSIM_ENTER(QNWL_WriteSSOSetting,
                J::Args({Num(Setting.bUseSSO), J::Text(Setting.chStatus, sizeof Setting.chStatus)}));
    // The structure is stored byte for byte, so its layout is also the stored format. Unterminated
    // texts are dealt with on reading, in QNWL_ReadSSOStatus.
    Store::SetBlob("SSO", &Setting, sizeof Setting);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_WriteSSOEnablePersConn(BOOL bEnable)
{
    QNSIM_ENTER(QNWL_WriteSSOEnablePersConn, Num(bEnable));
    // This and the next three settings are values of their own beside the "SSO" blob, so
    // QNWL_ReadSSOStatus does not show them.
    return J::Result(__func__, WriteStoredValue("SSOPersistentConnection", bEnable ? 1 : 0));
}

int QNWL_WriteSSOSavePassword(ULONG ulCredentialSource)
{
    QNSIM_ENTER(QNWL_WriteSSOSavePassword, Num(ulCredentialSource));
    return J::Result(__func__, WriteStoredValue("SSOCredentialSource", ulCredentialSource));
}

int QNWL_WriteSSOProfileAndFunc(const char *pszProfileName, ULONG ulFunction)
{
    QNSIM_ENTER(QNWL_WriteSSOProfileAndFunc, J::Args({NameArg(pszProfileName), Num(ulFunction)}));
    Store::SetString("SSOProfile", pszProfileName ? FieldText(pszProfileName, 128) : std::string());
    Store::SetDword("SSOFunction", ulFunction);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_WriteSSOReleaseSUP(void)
{
    QNSIM_ENTER(QNWL_WriteSSOReleaseSUP, "");
    return J::Result(__func__, WriteStoredValue("SSOReleaseSupplicant", 1));
}

int QNWL_ResetSSOFeature(void)
{
    QNSIM_ENTER(QNWL_ResetSSOFeature, "");
    // The list has to name each value the single sign-on calls above write; one left out would
    // survive the reset. Afterwards QNWL_ReadSSOStatus reports the status "0" again.
    for (const char *v :
         {"SSO", "SSOPersistentConnection", "SSOCredentialSource", "SSOProfile", "SSOFunction", "SSOReleaseSupplicant"})
        Store::Delete(v);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// ---------------------------------------------------------------------------
// Wi-Fi Direct credential

// A WPS run with a group owner ends in a WPA2-PSK credential for the group's
// network; the station joins that network with it.
int QNWL_ConnectWPSProfileWithWifiDirectWpse(UCHAR bIsPersistent, const WIFIDIRECT_WPS_DONE_CONTENT *pContent)
{
    // The journal text is put together before the arguments are checked, so it copes with a null
    // pointer and caps both lengths itself. The key is shown only through J::Secret.
    std::string shown = "null";
    if (pContent) {
        const std::string ssid(reinterpret_cast<const char *>(pContent->Ssid.Ssid),
                               std::min<ULONG>(pContent->Ssid.SsidLength, 32));
        const std::string key(pContent->Key, std::min<ULONG>(pContent->KeyLength, sizeof pContent->Key));
        shown = "{ssid=" + J::Text(ssid.c_str(), 32) + ", peer=" + J::Mac(pContent->PeerMac) +
                ", key=" + J::Secret(key) + "}";
    }
    QNSIM_ENTER(QNWL_ConnectWPSProfileWithWifiDirectWpse, J::Args({Num(bIsPersistent), shown}));
    if (!pContent || pContent->Ssid.SsidLength > 32 || pContent->KeyLength > sizeof pContent->Key)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The credential of a group the driver is forming joins that group.
    if (p2p::JoinWithCredential(world, *s, bIsPersistent, *pContent))
        return J::Result(__func__, QNWL_ERROR_SUCCESS);
    // Starts from an empty record and not from the link's profile, so that no BSSID or key of the
    // previous network is carried along. It has no name and is not stored.
    WLANPROFILE p{};
    p.enumNetworkType = Ndis802_11Infrastructure;
    p.SSID = pContent->Ssid;
    p.enumAuthenMode = Ndis802_11AuthModeWPA2PSK;
    p.enumEncryStatus = Ndis802_11Encryption3Enabled;
    std::memcpy(p.chPskKey, pContent->Key, pContent->KeyLength);
    p.nPskKeyLen = static_cast<LONG>(pContent->KeyLength);
    return J::Result(__func__, ConnectWith(world, *s, p) ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE);
}

// ---------------------------------------------------------------------------
// The Windows wireless service path

int QNWL_WlanConnect(const char *pszProfileName, ULONG ulNetworkType, NDIS_802_11_SSID Ssid, ULONG ulConnectMode,
                     ULONG ulAuthType, ULONG ulEncryptType)
{
    const std::string ssid(reinterpret_cast<const char *>(Ssid.Ssid), std::min<ULONG>(Ssid.SsidLength, 32));
    QNSIM_ENTER(QNWL_WlanConnect, J::Args({NameArg(pszProfileName), Num(ulNetworkType), J::Text(ssid.c_str(), 32),
                                           Num(ulConnectMode), Num(ulAuthType), Num(ulEncryptType)}));
    // The types come as the wireless service names them (what the three
    // conversions above give); the link runs on their NDIS values.
    static const std::map<ULONG, LONG> kAuth = {{1, 0}, {2, 1}, {3, 3},           {4, 4},           {5, 5},
                                                {6, 6}, {7, 7}, {0x80000001, 10}, {0x80000002, 11}, {0x80000003, 13}};
    // Several NDIS ciphers share one service value, so the way back yields the first of each
    // group: NDIS 7 converts to 4, and 4 comes back as 6. A change to these tables must be matched
    // in the conversions at the end.
    static const std::map<ULONG, LONG> kCipher = {{0x101, 0}, {0, 1}, {2, 4}, {4, 6}, {0x80000001, 9}};
    // The value 3, any network, has no counterpart of its own here and is run as infrastructure,
    // so NDIS 7 converts to 3 and returns as 1.
    static const std::map<ULONG, LONG> kNetwork = {{1, 1}, {2, 0}, {3, 1}};
    const auto auth = kAuth.find(ulAuthType);
    const auto cipher = kCipher.find(ulEncryptType);
    const auto network = kNetwork.find(ulNetworkType);
    // A type outside the tables is refused before the link is touched; find is used because
    // operator[] would not report a missing key.
    if (Ssid.SsidLength > 32 || auth == kAuth.end() || cipher == kCipher.end() || network == kNetwork.end())
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The record is built in layers: the current profile, then the stored one if it is named, then
    // the arguments. The stored profile thus supplies keys and credentials, while the SSID and the
    // three types always come from the caller. The connect mode is only journalled.
    WLANPROFILE p = s->link.profile;
    const std::string name = NameFrom(pszProfileName);
    if (!name.empty())
        ReadStoredProfile(name, p);
    p.SSID = Ssid;
    p.enumNetworkType = network->second;
    p.enumAuthenMode = auth->second;
    p.enumEncryStatus = cipher->second;
    return J::Result(__func__, ConnectWith(world, *s, p) ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE);
}

int QNWL_WlanDisconnect(void)
{
    QNSIM_ENTER(QNWL_WlanDisconnect, "");
    world.Disconnect(*s, true);
    world.StopWps(*s, true);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_WlanDisconnectEx(ULONG ulInterface)
{
    QNSIM_ENTER(QNWL_WlanDisconnectEx, Num(ulInterface));
    // Interface 1 is the Wi-Fi Direct one.
    if (ulInterface == 1) {
        p2p::LeaveQuietly(*s);
        return J::Result(__func__, QNWL_ERROR_SUCCESS);
    }
    if (ulInterface != 0)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // Only the link is ended here; a WPS run is left alone, unlike in QNWL_WlanDisconnect.
    world.Disconnect(*s, true);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_WlanDeleteAllWindowsProfiles(void)
{
    QNSIM_ENTER(QNWL_WlanDeleteAllWindowsProfiles, "");
    // Called for its side effect, with the result dropped: it makes sure the scenario's list has
    // been seeded. Otherwise, if nothing had read the lists before, the next read would seed them
    // and bring back the profiles deleted here.
    WindowsProfiles(*s, "WindowsProfiles");
    Store::SetString("WindowsProfiles", "");
    Store::SetString("QuenorWindowsProfiles", "");
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_WlanDeleteAllQuenorWindowsProfiles(void)
{
    QNSIM_ENTER(QNWL_WlanDeleteAllQuenorWindowsProfiles, "");
    // Only the names the library recorded go; the system's own list stays, and no seeding is
    // needed for that.
    Store::SetString("QuenorWindowsProfiles", "");
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_WlanNumOfAvailableWindowsProfile(void)
{
    QNSIM_ENTER(QNWL_WlanNumOfAvailableWindowsProfile, "");
    // The two lists are added up as they stand, so a network found in both counts twice.
    return J::Result(__func__, static_cast<int>(WindowsProfiles(*s, "WindowsProfiles").size() +
                                                WindowsProfiles(*s, "QuenorWindowsProfiles").size()));
}

BOOL QNWL_WlanIsWindowsProfileExist(const char *pszName)
{
    QNSIM_ENTER_PLAIN(QNWL_WlanIsWindowsProfileExist, J::Text(pszName, 64));
    if (!pszName)
        return J::Result(__func__, FALSE);
    const std::string name = FieldText(pszName, 64);
    for (const char *list : {"WindowsProfiles", "QuenorWindowsProfiles"}) {
        const std::vector<std::string> items = WindowsProfiles(*s, list);
        // The match is exact, including letter case, and either list will do.
        if (std::find(items.begin(), items.end(), name) != items.end())
            return J::Result(__func__, TRUE);
    }
    return J::Result(__func__, FALSE);
}

int QNWL_WlanIsAdhocSupportWPA2AES(void)
{
    QNSIM_ENTER(QNWL_WlanIsAdhocSupportWPA2AES, "");
    const AdapterState *a = world.CurrentAdapter(*s);
    // The result is the answer itself, 1 or 0, and not an error code. Without an adapter it is 0.
    return J::Result(__func__, a && a->conf.adhocWpa2Aes ? 1 : 0);
}

int QNWL_WlanConvertNdis2Dot11AuthType(ULONG ulNdis, ULONG *pulDot11)
{
    // The three conversions are plain lookups that need no simulated state, so they write their
    // journal line directly instead of using the entry macro.
    J::Write("QNWL_WlanConvertNdis2Dot11AuthType", J::Args({Num(ulNdis), J::Out(pulDot11)}));
    // DOT11_AUTH_ALGORITHM: open 1, shared 2, WPA 3, WPA-PSK 4, WPA-None 5,
    // RSNA 6, RSNA-PSK 7; WAPI and CCKM in the vendor range.
    static const std::map<ULONG, ULONG> kMap = {{0, 1}, {1, 2}, {3, 3},           {4, 4},           {5, 5},
                                                {6, 6}, {7, 7}, {10, 0x80000001}, {11, 0x80000002}, {13, 0x80000003}};
    // Values without an entry, such as 2 or 12, are refused and leave the caller's variable
    // unchanged. The table is the mirror of kAuth in QNWL_WlanConnect: 10 becomes 0x80000001 and
    // comes back as 10.
    const auto it = kMap.find(ulNdis);
    if (!pulDot11 || it == kMap.end())
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *pulDot11 = it->second;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_WlanConvertNdis2Dot11EncryptType(ULONG ulNdis, ULONG *pulDot11)
{
    J::Write("QNWL_WlanConvertNdis2Dot11EncryptType", J::Args({Num(ulNdis), J::Out(pulDot11)}));
    // DOT11_CIPHER_ALGORITHM: none 0, TKIP 2, CCMP 4, WEP 0x101; SMS4 vendor.
    // A cipher whose keys are absent is still that cipher.
    static const std::map<ULONG, ULONG> kMap = {{0, 0x101}, {1, 0}, {2, 0x101},      {4, 2},  {5, 2},
                                                {6, 4},     {7, 4}, {9, 0x80000001}, {10, 2}, {11, 4}};
    // Here several values meet in one: 0 and 2 both give 0x101, and 6, 7 and 11 all give 4. Values
    // such as 3 or 8 are refused.
    const auto it = kMap.find(ulNdis);
    if (!pulDot11 || it == kMap.end())
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *pulDot11 = it->second;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// Accepts three values only: 0 gives 2, 1 gives 1 and 7 gives 3. For anything else the call fails
// and the caller's variable keeps its content.
int QNWL_WlanConvertNdis2Dot11NetworkType(ULONG ulNdis, ULONG *pulDot11)
{
    J::Write("QNWL_WlanConvertNdis2Dot11NetworkType", J::Args({Num(ulNdis), J::Out(pulDot11)}));
    // DOT11_BSS_TYPE: infrastructure 1, independent 2, any 3.
    if (!pulDot11 || (ulNdis != 0 && ulNdis != 1 && ulNdis != 7))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *pulDot11 = ulNdis == 0 ? 2 : (ulNdis == 1 ? 1 : 3);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}
