// QnCertMgr.dll: the WAPI certificate store. User (STA) certificates and
// their AS certificates are read from the files the user picks (X.509, DER
// or PEM), checked against each other, and kept in the registry store as
// their DER bytes; the table the program holds is rebuilt from them.
//
// Results of the writes: 0 installed; 1 the user certificate cannot be
// read or is of the wrong kind (an authority's own); 2 the AS certificate
// cannot be read; 3 an extra AS certificate is not self-issued; 4 the AS
// certificate is not self-issued; 5 the user certificate was not issued (and
// signed) by the AS, or an extra AS certificate is not its issuer's; 6
// already installed; 7 no room. A refused write leaves the store as it was.
#include "platform/win32/Files.h"
#include "platform/win32/Paths.h"
#include "sdk/QnWLAPIExports.h"
#include "sim/world/Certificates.h"
#include "sim/world/Journal.h"
#include "sim/world/World.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace J = sim::Journal;

namespace {

// Keeps a list of user certificates, each with its AS certificates, in the registry store and
// copies it into the table a caller holds. No list stays in memory between calls: a function that
// changes it takes the lock, rebuilds the entries with Load, checks and changes that copy, writes
// it back with Save and refills the caller's table through Refresh. Refusals return before Save,
// which is what leaves the store untouched. Entries are addressed by place, so deleting or moving
// one changes the index and keys of others. The codes below belong to the two write functions;
// deletes and moves answer 1 or 0.
constexpr int kInstalled = 0;
constexpr int kUserUnreadable = 1;
constexpr int kAsUnreadable = 2;
constexpr int kExtraAsNotSelfIssued = 3;
constexpr int kAsNotSelfIssued = 4;
constexpr int kNotIssuedByAs = 5;
constexpr int kExists = 6;
constexpr int kNoRoom = 7;
constexpr ULONG kUserKeyMark = 0x5157; // tells our identity keys apart
// Largest DER size Load accepts for a stored certificate, 65536 bytes; a greater stored size makes
// that certificate count as unreadable.
constexpr size_t kMaxCertFile = 64 * 1024;

// Held from Load to Save by the functions that change the store, so that two calls cannot load the
// same list and the later Save undo the earlier one. Load and Save do not lock by themselves. A
// holder must not call another locking entry point, since std::mutex is not recursive.
std::mutex g_mutex;

using Cert = sim::certs::Certificate;

// WriteUserASCert puts the issuer it has verified first in `as`, extras are appended behind it,
// and DeleteExtraASCertByIndex refuses place 0. GetIdentity relies on that order when it takes
// as.front().
struct Entry {
    Cert user;
    std::vector<Cert> as;
};

// Leaves `out` as it was when the bytes do not parse.
bool ParseDer(const std::string &der, Cert &out)
{
    std::optional<Cert> c = sim::certs::Parse(der);
    if (!c)
        return false;
    out = std::move(*c);
    return true;
}

// A certificate file chosen by the user: DER, or the first PEM block. On
// failure `path` is the file as named and `why` what was wrong with it.
bool ReadCertFile(const char *given, Cert &out, std::string &path, std::string &why)
{
    // strnlen stops at QNCERT_PATH_SIZE, so a buffer without a terminator is not read past that
    // size. A null pointer becomes the empty name, which is refused below.
    const std::string name = given ? std::string(given, strnlen(given, QNCERT_PATH_SIZE)) : std::string();
    path = QnNativePath(name);
    if (name.empty()) {
        why = "no file was named";
        return false;
    }
    // A length equal to QNCERT_PATH_SIZE means no terminator was found in the buffer, so the name
    // may be cut off; the longest one accepted is one byte shorter.
    if (name.size() >= QNCERT_PATH_SIZE) {
        why = "its path is longer than " + std::to_string(QNCERT_PATH_SIZE - 1) + " bytes";
        return false;
    }
    std::optional<Cert> c = sim::certs::ReadFile(path, &why);
    if (!c)
        return false;
    out = std::move(*c);
    return true;
}

// Says which certificate was refused and why, and gives the refusal's code.
int Refuse(const char *entryPoint, int code, const char *what, const std::string &path, const std::string &why)
{
    // The refusal goes to the terminal, the journal and the last file error, and the code comes
    // back as the journaled result, so a caller refuses in one return statement.
    std::fprintf(stderr, "qnsim: QnCertMgr.dll refuses the %s %s: %s\n", what, QnOneLine(path).c_str(),
                 QnOneLine(why).c_str());
    J::Write("CertificateRefused", J::Args({J::Text(what), J::Text(path.c_str()), J::Text(why.c_str())}));
    QnSetLastFileError(path, why);
    return J::Result(entryPoint, code);
}

constexpr const char *kUserCert = "user certificate";
constexpr const char *kAsCert = "AS certificate";
constexpr const char *kNotAuthority = "it is not an authority's own certificate (not issued by itself)";

// An AS certificate is its own issuer, and signed by its own key.
bool SelfIssued(const Cert &c)
{
    return sim::certs::IssuedBy(c, c);
}

// The entries as the registry store keeps them: per entry the user
// certificate's DER, then each AS certificate's.
std::vector<Entry> Load()
{
    // A user certificate that cannot be read back drops its whole entry, and those behind it move
    // up: if entry 1 of 0, 1 and 2 is unreadable, stored entry 2 comes back at index 1. An
    // unreadable AS certificate is dropped alone. The next Save writes the shortened list.
    std::vector<Entry> out;
    DWORD count = 0;
    sim::Store::GetDword("WAPICert.Count", count);
    // The cap holds whatever number the registry gives; Fill writes by the list's length and has
    // no check of its own.
    for (DWORD i = 0; i < std::min<DWORD>(count, WAPI_CERT_MAX_USER); ++i) {
        const std::string prefix = "WAPICert." + std::to_string(i);
        auto readDer = [](const std::string &name, Cert &c) {
            DWORD size = 0;
            // The size is checked before a buffer is made from it, so a damaged value cannot ask
            // for a huge one.
            if (!sim::Store::GetDword((name + ".Size").c_str(), size) || size == 0 || size > kMaxCertFile)
                return false;
            std::string der(size, '\0');
            return sim::Store::GetBlob(name.c_str(), der.data(), size) && ParseDer(der, c);
        };
        Entry e;
        if (!readDer(prefix + ".User", e.user))
            continue;
        DWORD asCount = 0;
        sim::Store::GetDword((prefix + ".ASCount").c_str(), asCount);
        for (DWORD j = 0; j < std::min<DWORD>(asCount, WAPI_CERT_MAX_AS); ++j) {
            Cert c;
            if (readDer(prefix + ".AS." + std::to_string(j), c))
                e.as.push_back(c);
        }
        out.push_back(e);
    }
    return out;
}

// Rewrites the whole list under its present places. Values of places no longer used are not
// removed; the counts keep Load from reading them. After a delete from three entries to two, Count
// is 2 and whatever is left under WAPICert.2 is ignored.
void Save(const std::vector<Entry> &entries)
{
    sim::Store::SetDword("WAPICert.Count", static_cast<DWORD>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string prefix = "WAPICert." + std::to_string(i);
        auto writeDer = [](const std::string &name, const Cert &c) {
            sim::Store::SetDword((name + ".Size").c_str(), static_cast<DWORD>(c.der.size()));
            sim::Store::SetBlob(name.c_str(), c.der.data(), c.der.size());
        };
        writeDer(prefix + ".User", entries[i].user);
        sim::Store::SetDword((prefix + ".ASCount").c_str(), static_cast<DWORD>(entries[i].as.size()));
        for (size_t j = 0; j < entries[i].as.size(); ++j)
            writeDer(prefix + ".AS." + std::to_string(j), entries[i].as[j]);
    }
}

// Cuts the text to size - 1 bytes, so the field always ends in a zero: a field of 8 bytes takes at
// most 7 of text. `size` must not be 0, as size - 1 would wrap.
void PutText(char *field, size_t size, const std::string &text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// Entries at Count and beyond keep their old contents, so a reader of the table must stop at
// Count.
void Fill(WAPI_CERT_TABLE &table, const std::vector<Entry> &entries)
{
    table.Count = static_cast<ULONG>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        WAPI_CERT_ENTRY &e = table.Entry[i];
        std::memset(&e, 0, sizeof e);
        const Cert &u = entries[i].user;
        e.Version = static_cast<ULONG>(u.version);
        e.Type = 1;
        e.SerialLength = static_cast<ULONG>(u.serial.size());
        std::memcpy(e.Serial, u.serial.data(), u.serial.size());
        PutText(e.Issuer, sizeof e.Issuer, u.issuer);
        PutText(e.Subject, sizeof e.Subject, u.subject);
        PutText(e.ValidFrom, sizeof e.ValidFrom, u.validFrom);
        PutText(e.ValidTo, sizeof e.ValidTo, u.validTo);
        // The first key is the entry's place, which GetIdentity uses as its index. Keys from a
        // table filled before a delete or a move may therefore name another entry afterwards. The
        // mark in the second key is what GetIdentity demands for a user identity.
        e.UserIdentityKey1 = static_cast<ULONG>(i);
        e.UserIdentityKey2 = kUserKeyMark;
        e.ASIdentityKey = static_cast<ULONG>(i);
        e.ASCount = static_cast<ULONG>(entries[i].as.size());
        for (size_t j = 0; j < entries[i].as.size(); ++j) {
            WAPI_AS_CERT &a = e.AS[j];
            const Cert &c = entries[i].as[j];
            a.SerialLength = static_cast<ULONG>(c.serial.size());
            std::memcpy(a.Serial, c.serial.data(), c.serial.size());
            PutText(a.Issuer, sizeof a.Issuer, c.issuer);
            PutText(a.Subject, sizeof a.Subject, c.subject);
            PutText(a.ValidFrom, sizeof a.ValidFrom, c.validFrom);
            PutText(a.ValidTo, sizeof a.ValidTo, c.validTo);
        }
    }
}

// Issuer and serial number together identify a certificate, so one issued anew to the same subject
// under another serial counts as different.
bool Same(const Cert &a, const Cert &b)
{
    return a.serial == b.serial && a.issuer == b.issuer;
}

// Passes `result` through because success differs by caller: 0 for the writes, 1 for deletes and
// moves. A null table is allowed; the store has been changed all the same.
int Refresh(WAPI_CERT_TABLE *table, const std::vector<Entry> &entries, int result)
{
    if (table)
        Fill(*table, entries);
    return result;
}

} // namespace

// Answers 1 for a file that reads as a certificate, whoever issued it, so an AS certificate passes
// too. It takes no lock because it does not touch the store.
int QnCertMgr_IsLegal(const char *pszCertPath)
{
    J::Write("QnCertMgr_IsLegal", J::Text(pszCertPath, QNCERT_PATH_SIZE));
    Cert c;
    std::string path, why;
    return J::Result(__func__, ReadCertFile(pszCertPath, c, path, why) ? 1 : 0);
}

// An empty store is a success as well, with result 1 and Count 0; 0 means that pTable was null.
int QnCertMgr_GetCert(WAPI_CERT_TABLE *pTable)
{
    J::Write("QnCertMgr_GetCert", J::Out(pTable));
    if (!pTable)
        return J::Result(__func__, 0);
    std::lock_guard<std::mutex> lock(g_mutex);
    Fill(*pTable, Load());
    return J::Result(__func__, 1);
}

// Empties the caller's table by its Count alone. The certificates stay installed, and the next
// GetCert brings them back.
int QnCertMgr_ClearCert(WAPI_CERT_TABLE *pTable)
{
    J::Write("QnCertMgr_ClearCert", J::Out(pTable));
    // The library keeps nothing per table beyond the store itself.
    if (pTable)
        pTable->Count = 0;
    return J::Result(__func__, 1);
}

// The checks run in a fixed order and the first failure gives the code: with both files unreadable
// the answer is 1, for the user certificate, and the AS file is not opened.
int QnCertMgr_WriteUserASCert(WAPI_CERT_TABLE *pTable, const char *pszUserCertPath, const char *pszASCertPath)
{
    J::Write("QnCertMgr_WriteUserASCert", J::Args({J::Out(pTable), J::Text(pszUserCertPath, QNCERT_PATH_SIZE),
                                                   J::Text(pszASCertPath, QNCERT_PATH_SIZE)}));
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<Entry> entries = Load();
    Entry e;
    std::string userPath, asPath, why;
    if (!ReadCertFile(pszUserCertPath, e.user, userPath, why))
        return Refuse(__func__, kUserUnreadable, kUserCert, userPath, why);
    if (SelfIssued(e.user))
        return Refuse(__func__, kUserUnreadable, kUserCert, userPath,
                      "it is an authority's own certificate (issued by itself), not a user's");
    Cert as;
    if (!ReadCertFile(pszASCertPath, as, asPath, why))
        return Refuse(__func__, kAsUnreadable, kAsCert, asPath, why);
    if (!SelfIssued(as))
        return Refuse(__func__, kAsNotSelfIssued, kAsCert, asPath, kNotAuthority);
    if (!sim::certs::IssuedBy(e.user, as))
        return Refuse(__func__, kNotIssuedByAs, kUserCert, userPath,
                      "it was not issued and signed by the AS certificate " + asPath);
    // Looked for before the room is checked, so a duplicate offered to a full store is answered
    // with 6 and not 7.
    for (const Entry &x : entries)
        if (Same(x.user, e.user))
            return Refuse(__func__, kExists, kUserCert, userPath, "it is installed already");
    if (entries.size() >= WAPI_CERT_MAX_USER)
        return Refuse(__func__, kNoRoom, kUserCert, userPath,
                      "no room: " + std::to_string(WAPI_CERT_MAX_USER) + " user certificates are installed");
    e.as.push_back(as);
    entries.push_back(e);
    Save(entries);
    return J::Result(__func__, Refresh(pTable, entries, kInstalled));
}

// Adds a further AS certificate to the entry at ulUserIndex, behind those it has. The file is read
// before the index is checked, and both failures give code 2; the recorded reason tells them
// apart.
int QnCertMgr_WriteExtraASCertByIndex(WAPI_CERT_TABLE *pTable, const char *pszASCertPath, ULONG ulUserIndex)
{
    J::Write("QnCertMgr_WriteExtraASCertByIndex",
             J::Args({J::Out(pTable), J::Text(pszASCertPath, QNCERT_PATH_SIZE), std::to_string(ulUserIndex)}));
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<Entry> entries = Load();
    Cert as;
    std::string path, why;
    if (!ReadCertFile(pszASCertPath, as, path, why))
        return Refuse(__func__, kAsUnreadable, kAsCert, path, why);
    if (ulUserIndex >= entries.size())
        return Refuse(__func__, kAsUnreadable, kAsCert, path,
                      "no user certificate is installed at place " + std::to_string(ulUserIndex));
    if (!SelfIssued(as))
        return Refuse(__func__, kExtraAsNotSelfIssued, kAsCert, path, kNotAuthority);
    Entry &e = entries[ulUserIndex];
    // The match is by name: the issuer named in the user certificate must be the subject of this
    // one.
    if (e.user.issuer != as.subject)
        return Refuse(__func__, kNotIssuedByAs, kAsCert, path, "it is not the issuer of the user certificate");
    for (const Cert &c : e.as)
        if (Same(c, as))
            return Refuse(__func__, kExists, kAsCert, path, "it is installed already");
    if (e.as.size() >= WAPI_CERT_MAX_AS)
        return Refuse(__func__, kNoRoom, kAsCert, path,
                      "no room: " + std::to_string(WAPI_CERT_MAX_AS) + " AS certificates are installed");
    e.as.push_back(as);
    Save(entries);
    return J::Result(__func__, Refresh(pTable, entries, kInstalled));
}

int QnCertMgr_DeleteUserASCertByIndex(WAPI_CERT_TABLE *pTable, ULONG ulUserIndex)
{
    J::Write("QnCertMgr_DeleteUserASCertByIndex", J::Args({J::Out(pTable), std::to_string(ulUserIndex)}));
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<Entry> entries = Load();
    if (ulUserIndex >= entries.size())
        return J::Result(__func__, 0);
    // The entries behind move up one place, so indexes the caller kept from before no longer fit;
    // the refilled table has the new ones.
    entries.erase(entries.begin() + ulUserIndex);
    Save(entries);
    return J::Result(__func__, Refresh(pTable, entries, 1));
}

int QnCertMgr_DeleteExtraASCertByIndex(WAPI_CERT_TABLE *pTable, ULONG ulUserIndex, ULONG ulASIndex)
{
    J::Write("QnCertMgr_DeleteExtraASCertByIndex",
             J::Args({J::Out(pTable), std::to_string(ulUserIndex), std::to_string(ulASIndex)}));
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<Entry> entries = Load();
    // The first AS certificate stays: it is the user certificate's own.
    if (ulUserIndex >= entries.size() || ulASIndex == 0 || ulASIndex >= entries[ulUserIndex].as.size())
        return J::Result(__func__, 0);
    entries[ulUserIndex].as.erase(entries[ulUserIndex].as.begin() + ulASIndex);
    Save(entries);
    return J::Result(__func__, Refresh(pTable, entries, 1));
}

// Swaps the entry with its neighbour, towards index 0 when bUp is set.
int QnCertMgr_MoveCert(WAPI_CERT_TABLE *pTable, ULONG ulUserIndex, BOOL bUp)
{
    J::Write("QnCertMgr_MoveCert", J::Args({J::Out(pTable), std::to_string(ulUserIndex), std::to_string(bUp)}));
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<Entry> entries = Load();
    // Nothing wraps around: of three entries, 0 cannot go up and 2 cannot go down, as 2 + 1 >= 3.
    // The index is tested first, which also keeps the + 1 from overflowing.
    if (ulUserIndex >= entries.size() || (bUp && ulUserIndex == 0) || (!bUp && ulUserIndex + 1 >= entries.size()))
        return J::Result(__func__, 0);
    std::swap(entries[ulUserIndex], entries[bUp ? ulUserIndex - 1 : ulUserIndex + 1]);
    Save(entries);
    return J::Result(__func__, Refresh(pTable, entries, 1));
}

// Gives the subject name, in DER, of the user certificate at ulKey1, or for any other kind that of
// its first AS certificate. The second key is checked for the user kind alone.
int QnCertMgr_GetIdentity(ULONG ulKind, ULONG ulKey1, ULONG ulKey2, WAPI_IDENTITY_BUFFER *pIdentity)
{
    J::Write("QnCertMgr_GetIdentity",
             J::Args({std::to_string(ulKind), std::to_string(ulKey1), std::to_string(ulKey2), J::Out(pIdentity)}));
    if (!pIdentity)
        return J::Result(__func__, 0);
    std::lock_guard<std::mutex> lock(g_mutex);
    const std::vector<Entry> entries = Load();
    // An entry may come back from Load without AS certificates when they could not be read;
    // front() below needs at least one.
    if (ulKey1 >= entries.size() || entries[ulKey1].as.empty() ||
        (ulKind == QNCERT_IDENTITY_USER && ulKey2 != kUserKeyMark))
        return J::Result(__func__, 0);
    const std::string &id =
        ulKind == QNCERT_IDENTITY_USER ? entries[ulKey1].user.subjectDer : entries[ulKey1].as.front().subjectDer;
    // Length is capped to the buffer first and then used as the copy size, so a longer name is cut
    // off.
    pIdentity->Length = static_cast<USHORT>(std::min<size_t>(id.size(), sizeof pIdentity->Identity));
    std::memcpy(pIdentity->Identity, id.data(), pIdentity->Length);
    return J::Result(__func__, 1);
}

// Searches the store and not pTable, which goes into the journal only as present or null.
int QnCertMgr_GetCertIndex(const WAPI_CERT_TABLE *pTable, const WAPI_IDENTITY_BUFFER *pIdentity)
{
    J::Write("QnCertMgr_GetCertIndex", J::Args({pTable ? "table" : "null", pIdentity ? "identity" : "null"}));
    if (!pIdentity)
        return J::Result(__func__, -1);
    std::lock_guard<std::mutex> lock(g_mutex);
    const std::vector<Entry> entries = Load();
    // The caller's Length is limited to the array's size, so a wrong value cannot make this read
    // past it.
    const std::string id(reinterpret_cast<const char *>(pIdentity->Identity),
                         std::min<size_t>(pIdentity->Length, sizeof pIdentity->Identity));
    // The names are compared byte for byte; when two user certificates share a subject, the one at
    // the lower index is returned.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].user.subjectDer == id)
            return J::Result(__func__, static_cast<int>(i));
    return J::Result(__func__, -1);
}
