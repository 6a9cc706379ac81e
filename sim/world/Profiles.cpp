/*
 * Keeps WLAN profiles as fixed-size binary records in the registry, one subkey per profile name
 * under the user's hive, and moves them to and from a checksummed file. Reading, listing,
 * numbering and seeding all go through the same per-name record functions, so a name those refuse
 * never reaches the store. Scenario settings are turned into records and stored only while nothing
 * is stored and no seeding was noted. Export takes the passwords and keys out of each record and
 * seals them under a per-user key. Import checks the whole file first, then puts them back, and
 * returns its list without storing it.
 */
#include "sim/world/Profiles.h"

#include "platform/win32/Files.h"
#include "platform/win32/Paths.h"
#include "platform/win32/Random.h"
#include "platform/win32/Registry.h"
#include "sim/world/Crypto.h"
#include "sim/world/World.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sim {

namespace {

const std::string kProfilesKey = std::string(Store::kKey) + "\\Profiles";
// Eight raw bytes, the last an explicit zero. It must be written and compared by size, since
// string functions would stop before that zero.
constexpr char kMagic[8] = {'Q', 'N', 'P', 'R', 'O', 'F', '1', '\0'};
// ImportProfiles accepts exactly this number, so raising it turns files exported earlier into
// Damaged ones.
constexpr ULONG kVersion = 1;
constexpr ULONG kMaxFileProfiles = 64;
constexpr ULONG kFlagSealed = 1;
constexpr const char *kKeyFileName = "qnwlapi.key";
// Larger files are no export of ours.
constexpr size_t kMaxFileBytes = 2 * 1024 * 1024;

// The secret fields, in the order they are sealed.
struct SecretField {
    size_t offset;
    size_t size;
};
// Export joins the fields in this order and import cuts them apart by the same sizes. Only the
// total length is checked on import, so swapping two entries would put the secrets of older files
// into the wrong fields unnoticed.
constexpr SecretField kSecrets[] = {
    {offsetof(WLANPROFILE, WEPKey1), 64},     {offsetof(WLANPROFILE, WEPKey2), 64},
    {offsetof(WLANPROFILE, WEPKey3), 64},     {offsetof(WLANPROFILE, WEPKey4), 64},
    {offsetof(WLANPROFILE, chPassword), 128}, {offsetof(WLANPROFILE, chPskKey), 64},
    {offsetof(WLANPROFILE, chPin), 128},
};
// Must equal the sum of the sizes in kSecrets: five fields of 64 and two of 128 make 576. Export
// fills a buffer of this size without a further bound.
constexpr size_t kSecretBytes = 64 * 5 + 128 * 2;

std::string ProfileKeyPath(std::string_view name)
{
    return kProfilesKey + "\\" + std::string(name);
}

// Writes the low byte first whatever the machine's byte order: 0x0403 becomes 03 04 00 00.
void PutU32(std::string &out, ULONG v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Reads what PutU32 wrote and moves the position on only when it succeeds. Testing the size first
// keeps the subtraction from wrapping on inputs shorter than four bytes. The cast to unsigned char
// stops a byte such as 0xFF from being sign-extended over the higher bytes.
bool GetU32(const std::string &in, size_t &at, ULONG &v)
{
    if (in.size() < 4 || at > in.size() - 4)
        return false;
    v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<ULONG>(static_cast<unsigned char>(in[at + static_cast<size_t>(i)])) << (8 * i);
    at += 4;
    return true;
}

// The user's data key, made on first use.
bool DataKey(unsigned char key[32], bool create)
{
    return QnUserKey(kKeyFileName, key, 32, create);
}

// Each call draws its own random nonce, because all records share one user key. The nonce is not
// returned separately, so whatever unsealing needs besides the key has to be inside the sealed
// output. Without a crypto module nothing is sealed and the result is false.
bool Seal(const unsigned char key[32], const unsigned char *plain, size_t n, std::string &out)
{
    unsigned char nonce[crypto::kNonceSize];
    if (!QnGenRandom(nonce, sizeof nonce))
        return false;
    const crypto::Module *m = crypto::Get();
    return m && m->seal(key, nonce, plain, n, out);
}

// On failure the output is emptied, so a caller can't pick up partly opened data.
bool Unseal(const unsigned char key[32], const std::string &sealed, std::vector<unsigned char> &plain)
{
    const crypto::Module *m = crypto::Get();
    if (!m || !m->unseal(key, sealed, plain)) {
        plain.clear();
        return false;
    }
    return true;
}

} // namespace

// The name becomes a registry subkey, where a backslash would address a nested key. The cast
// matters where char is signed: a byte such as 0xC3 would otherwise be negative and count as a
// control character.
bool ValidProfileName(std::string_view name)
{
    return !name.empty() && name.size() <= 127 && name.find('\\') == std::string_view::npos &&
           std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Reads up to the first zero, or the full size when the field is filled to its end without one.
std::string FieldText(const char *field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

// Zeroes the whole field first, so no rest of a longer earlier text remains, and keeps the last
// byte zero: 70 characters into a 64-byte field leave 63. The size must be at least 1.
void SetFieldText(char *field, size_t size, std::string_view text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// Reads into a local record, so the caller's one is untouched on failure. A value of another type
// or of any size but the current WLANPROFILE is refused, so changing that structure's size makes
// the stored profiles unreadable.
bool ReadStoredProfile(std::string_view name, WLANPROFILE &out)
{
    if (!ValidProfileName(name))
        return false;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, ProfileKeyPath(name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    WLANPROFILE p{};
    DWORD type = 0, size = sizeof p;
    const LONG rc = RegQueryValueExA(key, "Record", nullptr, &type, reinterpret_cast<BYTE *>(&p), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_BINARY || size != sizeof p)
        return false;
    out = p;
    return true;
}

bool WriteStoredProfile(std::string_view name, const WLANPROFILE &profile)
{
    if (!ValidProfileName(name))
        return false;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, ProfileKeyPath(name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const LONG rc =
        RegSetValueExA(key, "Record", 0, REG_BINARY, reinterpret_cast<const BYTE *>(&profile), sizeof profile);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

// A name that isn't stored gives false. The value goes before the key, so once it is gone
// ReadStoredProfile refuses the name even if removing the key then fails. The active profile name
// is left as it is.
bool DeleteStoredProfile(std::string_view name)
{
    if (!ValidProfileName(name))
        return false;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, ProfileKeyPath(name).c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return false;
    RegDeleteValueA(key, "Record");
    RegCloseKey(key);
    HKEY parent = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kProfilesKey.c_str(), 0, KEY_ALL_ACCESS, &parent) != ERROR_SUCCESS)
        return false;
    const LONG rc = RegDeleteKeyA(parent, std::string(name).c_str());
    RegCloseKey(parent);
    return rc == ERROR_SUCCESS;
}

std::vector<WLANPROFILE> StoredProfiles()
{
    std::vector<WLANPROFILE> out;
    HKEY parent = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kProfilesKey.c_str(), 0, KEY_READ, &parent) != ERROR_SUCCESS)
        return out;
    for (DWORD i = 0;; ++i) {
        char name[256];
        // Set anew for each entry, because the call takes the buffer's size in it and gives back
        // the name's length.
        DWORD size = sizeof name;
        if (RegEnumKeyExA(parent, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        WLANPROFILE p{};
        // Subkeys without a usable record are left out and the listing goes on.
        if (ReadStoredProfile(std::string_view(name, size), p))
            out.push_back(p);
    }
    RegCloseKey(parent);
    // Registry order says nothing about age or rank, so the list is ordered by ID. Profiles with
    // the same ID keep the order they were enumerated in.
    std::stable_sort(out.begin(), out.end(),
                     [](const WLANPROFILE &a, const WLANPROFILE &b) { return a.nProfileID < b.nProfileID; });
    return out;
}

// One above the highest stored ID, and 1 for an empty store. Gaps aren't filled: 1, 2 and 5 give
// 6. Deleting the highest frees its number again.
LONG NextProfileId()
{
    LONG id = 0;
    for (const WLANPROFILE &p : StoredProfiles())
        id = std::max(id, p.nProfileID);
    return id + 1;
}

// Cut to the length ValidProfileName allows. Nothing checks that a profile of this name is still
// stored.
std::string ActiveProfileName()
{
    std::string name;
    Store::GetString("CurProfile", name);
    return name.substr(0, 127);
}

void SetActiveProfileName(std::string_view name)
{
    Store::SetString("CurProfile", name.substr(0, 127));
}

// Starts from a zeroed record, so fields not set here stay zero.
WLANPROFILE ProfileFromConf(const ProfileConf &conf, LONG id)
{
    WLANPROFILE p{};
    // The SSID is counted, not terminated: at most 32 bytes are taken and the length says how
    // many.
    p.SSID.SsidLength = static_cast<ULONG>(std::min<size_t>(conf.ssid.size(), 32));
    std::memcpy(p.SSID.Ssid, conf.ssid.data(), p.SSID.SsidLength);
    p.enumNetworkType = conf.adhoc ? Ndis802_11IBSS : Ndis802_11Infrastructure;
    p.enumPreamType = 2;
    p.lRtsThre = 2347;
    p.lFragThre = 2346;
    p.wepDefaultKey = 1;
    p.lFreq = 6;
    switch (conf.auth) {
    case ApAuth::Open: p.enumAuthenMode = Ndis802_11AuthModeOpen; break;
    case ApAuth::WepOpen:
    // 802.1X with WEP is recorded as open authentication; b8021X, set further down, tells it from
    // plain WEP.
    case ApAuth::Dot1xWep: p.enumAuthenMode = Ndis802_11AuthModeOpen; break;
    case ApAuth::WepShared: p.enumAuthenMode = Ndis802_11AuthModeShared; break;
    case ApAuth::WpaPsk: p.enumAuthenMode = Ndis802_11AuthModeWPAPSK; break;
    case ApAuth::Wpa2Psk: p.enumAuthenMode = Ndis802_11AuthModeWPA2PSK; break;
    case ApAuth::Wpa: p.enumAuthenMode = Ndis802_11AuthModeWPA; break;
    case ApAuth::Wpa2: p.enumAuthenMode = Ndis802_11AuthModeWPA2; break;
    case ApAuth::WpaNone: p.enumAuthenMode = Ndis802_11AuthModeWPANone; break;
    case ApAuth::WapiPsk: p.enumAuthenMode = Ndis802_11AuthModeWAPIPSK; break;
    case ApAuth::WapiCert: p.enumAuthenMode = Ndis802_11AuthModeWAPICert; break;
    }
    // An explicit cipher wins, and an open network keeps None. Otherwise the authentication
    // decides: Wpa2Psk without a cipher gives Aes, WpaPsk gives Tkip, WapiPsk gives Sms4.
    const Cipher c =
        conf.cipher != Cipher::None || conf.auth == ApAuth::Open
            ? conf.cipher
            : (conf.auth == ApAuth::WepOpen || conf.auth == ApAuth::WepShared || conf.auth == ApAuth::Dot1xWep
                   ? Cipher::Wep
                   : (conf.auth == ApAuth::WapiPsk || conf.auth == ApAuth::WapiCert
                          ? Cipher::Sms4
                          : (conf.auth == ApAuth::Wpa2Psk || conf.auth == ApAuth::Wpa2 ? Cipher::Aes : Cipher::Tkip)));
    // Indexed by the numeric value of Cipher, so the entries must follow that enumeration's order.
    static const LONG kEncry[] = {Ndis802_11WEPDisabled, Ndis802_11WEPEnabled, Ndis802_11Encryption2Enabled,
                                  Ndis802_11Encryption3Enabled, Ndis802_11EncryptionSMS4Enabled};
    p.enumEncryStatus = kEncry[static_cast<int>(c)];
    if (conf.auth == ApAuth::WepOpen || conf.auth == ApAuth::WepShared) {
        char *keys[] = {p.WEPKey1, p.WEPKey2, p.WEPKey3, p.WEPKey4};
        // keyIndex counts from 1 to 4: index 2 fills WEPKey2 and becomes the default key.
        SetFieldText(keys[conf.keyIndex - 1], 64, conf.key);
        p.wepDefaultKey = conf.keyIndex;
    } else if (!conf.key.empty()) {
        // A key of 64 characters fills the field with no zero after it, so nPskKeyLen has to be
        // used to read it.
        std::memcpy(p.chPskKey, conf.key.data(), std::min<size_t>(conf.key.size(), 64));
        p.nPskKeyLen = static_cast<LONG>(std::min<size_t>(conf.key.size(), 64));
    }
    if (conf.auth == ApAuth::Wpa || conf.auth == ApAuth::Wpa2 || conf.auth == ApAuth::Dot1xWep) {
        p.b8021X = 1;
        p.enumAuthenProtocol = conf.method;
        p.enumTunnel = QN_EAP_TYPE_MSCHAPV2;
        p.nPasswordMode = QN_PASSWORD_STATIC;
        SetFieldText(p.chID, sizeof p.chID, conf.identity);
        SetFieldText(p.chPassword, sizeof p.chPassword, conf.password);
    }
    SetFieldText(p.strProfileName, sizeof p.strProfileName, conf.name);
    p.nProfileID = id;
    return p;
}

void SeedProfiles(const Scenario &sc)
{
    DWORD seeded = 0;
    // The marker keeps the scenario's profiles from coming back after the user has deleted them
    // all. When profiles are already stored, this returns without setting it.
    if (sc.profiles.empty() || (Store::GetDword("ProfilesSeeded", seeded) && seeded) || !StoredProfiles().empty())
        return;
    QnRegBatch batch; // one write for the whole list
    LONG id = 1;
    std::string active;
    for (const ProfileConf &conf : sc.profiles) {
        // IDs follow the scenario's order from 1, and a profile whose name is refused still uses
        // one up.
        WriteStoredProfile(conf.name, ProfileFromConf(conf, id++));
        // The first profile marked active wins; later marks are ignored.
        if (conf.active && active.empty())
            active = conf.name;
    }
    if (!active.empty())
        SetActiveProfileName(active);
    Store::SetDword("ProfilesSeeded", 1);
}

bool ExportProfiles(const std::vector<WLANPROFILE> &profiles, const std::string &path)
{
    QnClearLastFileError();
    if (profiles.empty() || profiles.size() > kMaxFileProfiles)
        return false;
    unsigned char key[32];
    if (!DataKey(key, true))
        return false;
    std::string out(kMagic, sizeof kMagic);
    PutU32(out, kVersion);
    PutU32(out, static_cast<ULONG>(profiles.size()));
    for (const WLANPROFILE &p : profiles) {
        // Works on a copy, because the secret fields are blanked before the record is written in
        // the clear.
        WLANPROFILE open = p;
        unsigned char secrets[kSecretBytes];
        size_t at = 0;
        for (const SecretField &f : kSecrets) {
            auto *field = reinterpret_cast<unsigned char *>(&open) + f.offset;
            std::memcpy(secrets + at, field, f.size);
            std::memset(field, 0, f.size);
            at += f.size;
        }
        std::string sealed;
        if (!Seal(key, secrets, sizeof secrets, sealed))
            return false;
        std::memset(secrets, 0, sizeof secrets);
        PutU32(out, sizeof(WLANPROFILE));
        PutU32(out, kFlagSealed);
        out.append(reinterpret_cast<const char *>(&open), sizeof open);
        PutU32(out, static_cast<ULONG>(sealed.size()));
        out += sealed;
    }
    // Covers every byte before it, the magic included, so it has to be appended last.
    PutU32(out,
           static_cast<ULONG>(crc32(0, reinterpret_cast<const Bytef *>(out.data()), static_cast<uInt>(out.size()))));
    std::memset(key, 0, sizeof key);

    // Whole or not at all, the user's alone, and never through a link.
    return QnWriteFile(QnNativePath(path), out);
}

// All or nothing: an error in any record drops those already read. An intact file with a count of
// zero gives an empty list without an error, so callers must look at the error, not at the list's
// size.
std::vector<WLANPROFILE> ImportProfiles(const std::string &path, ImportError &error)
{
    error = ImportError::None;
    QnClearLastFileError();
    std::string data;
    if (!QnReadFile(QnNativePath(path), data, {kMaxFileBytes, true})) {
        error = ImportError::Unreadable;
        return {};
    }
    size_t at = 0;
    ULONG version = 0, count = 0, crc = 0;
    size_t crcAt = data.size() >= 4 ? data.size() - 4 : 0;
    // The smallest file has 20 bytes: magic 8, version 4, count 4 and checksum 4. This size test
    // comes first so that the comparison and the subtraction below it stay within the data.
    if (data.size() < sizeof kMagic + 12 || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0 ||
        !GetU32(data, crcAt, crc) ||
        crc != static_cast<ULONG>(
                   crc32(0, reinterpret_cast<const Bytef *>(data.data()), static_cast<uInt>(data.size() - 4)))) {
        error = ImportError::Damaged;
        return {};
    }
    // Without the checksum, so no record can run into it and the position must end exactly at the
    // body's size.
    const std::string body = data.substr(0, data.size() - 4);
    at = sizeof kMagic;
    if (!GetU32(body, at, version) || version != kVersion || !GetU32(body, at, count) || count > kMaxFileProfiles) {
        error = ImportError::Damaged;
        return {};
    }
    unsigned char key[32];
    // No key is created here, since a new one could not open anything sealed before. A missing key
    // isn't an error yet: records without the sealed flag can still be read.
    const bool haveKey = DataKey(key, false);
    // No key yet: made for another user or key. A key that cannot be read is said as it is.
    const int keyErrno = haveKey ? 0 : errno;
    // Set aside and cleared, so a key problem is reported only if a sealed record turns up.
    const QnFileError keyError = QnLastFileError();
    QnClearLastFileError();
    std::vector<WLANPROFILE> out;
    for (ULONG i = 0; i < count; ++i) {
        ULONG size = 0, flags = 0, sealedLen = 0;
        // A successful GetU32 leaves the position within the body, so the subtraction can't wrap.
        if (!GetU32(body, at, size) || size != sizeof(WLANPROFILE) || !GetU32(body, at, flags) ||
            body.size() - at < size) {
            error = ImportError::Damaged;
            return {};
        }
        WLANPROFILE p{};
        std::memcpy(&p, body.data() + at, size);
        at += size;
        if (!GetU32(body, at, sealedLen) || sealedLen > body.size() - at) {
            error = ImportError::Damaged;
            return {};
        }
        const std::string sealed = body.substr(at, sealedLen);
        at += sealedLen;
        if (flags & kFlagSealed) {
            std::vector<unsigned char> secrets;
            if (!haveKey || !Unseal(key, sealed, secrets) || secrets.size() != kSecretBytes) {
                error = ImportError::Sealed;
                // ENOENT means there is no key file, which is reported against the imported file.
                // Any other failure is reported with the key's own path and reason.
                if (!haveKey && keyErrno != ENOENT)
                    QnSetLastFileError(keyError.path, keyError.reason);
                else
                    QnSetLastFileError(QnNativePath(path),
                                       "it was exported by another user or sealed with another key");
                return {};
            }
            size_t s = 0;
            for (const SecretField &f : kSecrets) {
                std::memcpy(reinterpret_cast<unsigned char *>(&p) + f.offset, secrets.data() + s, f.size);
                s += f.size;
            }
            std::fill(secrets.begin(), secrets.end(), 0);
        }
        // Lengths inside the record are the program's to trust only within
        // their areas.
        p.SSID.SsidLength = std::min<ULONG>(p.SSID.SsidLength, 32);
        p.dwLenEapFastConfigBlob = std::min<DWORD>(p.dwLenEapFastConfigBlob, WLANPROFILE_EAP_FAST_BLOB_MAX);
        p.CA_cert.BlobLength = std::min<ULONG>(p.CA_cert.BlobLength, QT_BLOB_KEY_MAX);
        p.user_cert.BlobLength = std::min<ULONG>(p.user_cert.BlobLength, QT_BLOB_KEY_MAX);
        // The file's name field may lack a terminator. The other rules for names apply only when
        // the profile is stored.
        p.strProfileName[sizeof p.strProfileName - 1] = '\0';
        out.push_back(p);
    }
    std::memset(key, 0, sizeof key);
    // Bytes left after the last record mean that the count and the content disagree.
    if (at != body.size()) {
        error = ImportError::Damaged;
        return {};
    }
    return out;
}

} // namespace sim
