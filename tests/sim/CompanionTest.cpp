// QnCertMgr.dll's certificate store and HS20.dll's tables.
#include "SimFixture.h"

#include "sdk/HS20.h"
#include "sdk/QnCertMgr.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

using namespace simtest;

namespace {

// Fn isn't checked against the real function, so the type and the name must be kept in step by
// hand. A missing export gives null, which the callers assert on before the first call.
template <typename Fn>
Fn Bind(HMODULE m, const char *name)
{
    return reinterpret_cast<Fn>(GetProcAddress(m, name));
}

// Writes a certificate for subject, issued (and signed) by issuer's key.
struct Pki {
    // One key pair serves every certificate this object writes, both as its public key and to sign
    // it. Certificates from the same Pki therefore differ in names, serial and encoding, and
    // whether one fits another as issuer is decided by the names.
    EVP_PKEY *key = nullptr;
    Pki() { key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"); }
    ~Pki() { EVP_PKEY_free(key); }

    void Write(const fs::path &path, const std::string &subject, const std::string &issuer, long serial, bool pem)
    {
        X509 *x = X509_new();
        // The version field counts from zero, so 2 means X.509 v3.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), serial);
        // Both times are offsets in seconds from now: valid from this moment for 365 days.
        X509_gmtime_adj(X509_getm_notBefore(x), 0);
        X509_gmtime_adj(X509_getm_notAfter(x), 3600L * 24 * 365);
        X509_NAME *s = X509_NAME_new();
        // The first -1 takes the length from the terminator, the second appends the entry at the
        // end of the name.
        X509_NAME_add_entry_by_txt(s, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(subject.c_str()), -1,
                                   -1, 0);
        X509_NAME *i = X509_NAME_new();
        X509_NAME_add_entry_by_txt(i, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(issuer.c_str()), -1,
                                   -1, 0);
        // The setters copy the names, so s and i stay owned here and are freed below.
        X509_set_subject_name(x, s);
        X509_set_issuer_name(x, i);
        X509_set_pubkey(x, key);
        // Signing comes after all the setters, because the signature covers the fields as they
        // stand at this point.
        X509_sign(x, key, EVP_sha256());
        FILE *f = std::fopen(path.c_str(), "wb");
        if (pem)
            PEM_write_X509(f, x);
        else
            i2d_X509_fp(f, x);
        std::fclose(f);
        X509_NAME_free(s);
        X509_NAME_free(i);
        X509_free(x);
    }
};

class Companion : public SimTest {};

TEST_F(Companion, TheCertificateStoreChecksUserAgainstAsAndKeepsThem)
{
    UseScenario(kFastTiming);
    HMODULE m = LoadLibraryA((std::string(QN_BIN_DIR) + "/QnCertMgr.dll").c_str());
    ASSERT_NE(m, nullptr);
    auto write = Bind<PFN_QnCertMgr_WriteUserASCert>(m, "QnCertMgr_WriteUserASCert");
    auto extra = Bind<PFN_QnCertMgr_WriteExtraASCertByIndex>(m, "QnCertMgr_WriteExtraASCertByIndex");
    auto get = Bind<PFN_QnCertMgr_GetCert>(m, "QnCertMgr_GetCert");
    auto identity = Bind<PFN_QnCertMgr_GetIdentity>(m, "QnCertMgr_GetIdentity");
    auto del = Bind<PFN_QnCertMgr_DeleteUserASCertByIndex>(m, "QnCertMgr_DeleteUserASCertByIndex");
    ASSERT_TRUE(write && extra && get && identity && del);

    Pki pki;
    const fs::path as = m_dir / "as.cer", user = m_dir / "user.cer", other = m_dir / "other.cer",
                   as2 = m_dir / "as2.cer", junk = m_dir / "junk.cer";
    // The two AS certificates share a name but differ in serial and encoding, and both encodings
    // must be readable. "other" differs from "user" in naming an issuer that isn't the AS.
    pki.Write(as, "Quenor AS", "Quenor AS", 1, false);
    pki.Write(as2, "Quenor AS", "Quenor AS", 2, true);
    pki.Write(user, "station-1", "Quenor AS", 10, true);
    pki.Write(other, "station-2", "Someone Else", 11, false);
    std::ofstream(junk) << "not a certificate";

    auto table = std::make_unique<WAPI_CERT_TABLE>();
    struct Row {
        const char *name;
        fs::path user, as;
        int result;
    };
    // The rows share one table and their order matters: the first four must leave nothing
    // installed, the fifth installs the pair, and the sixth gets 6 because the fifth succeeded.
    // Row three passes the user certificate as its own AS, and its subject "station-1" isn't its
    // issuer "Quenor AS".
    const Row rows[] = {
        {"unreadable user certificate", junk, as, 1},
        {"unreadable AS certificate", user, junk, 2},
        {"AS not self-issued", user, user, 4},
        {"user not issued by the AS", other, as, 5},
        {"installed", user, as, 0},
        {"installed again", user, as, 6},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(write(table.get(), row.user.c_str(), row.as.c_str()), row.result);
    }
    // Adds a second AS certificate to entry 0. Repeating it gives 6, as for a repeated pair, and a
    // certificate that isn't self-issued gives 3.
    EXPECT_EQ(extra(table.get(), as2.c_str(), 0), 0);
    EXPECT_EQ(extra(table.get(), as2.c_str(), 0), 6);
    EXPECT_EQ(extra(table.get(), user.c_str(), 0), 3);

    sim::World::Instance().Reload(); // kept in the store
    // Cleared so that all that is read below must come from the store and not from the earlier
    // calls.
    std::memset(table.get(), 0, sizeof *table);
    // This call, the identity query and the deletion report success as 1, while the two writing
    // calls above report it as 0.
    ASSERT_EQ(get(table.get()), 1);
    ASSERT_EQ(table->Count, 1u);
    const WAPI_CERT_ENTRY &e = table->Entry[0];
    // The AS installed with the user plus the extra one.
    EXPECT_EQ(e.ASCount, 2u);
    EXPECT_NE(std::string(e.Subject).find("station-1"), std::string::npos);
    EXPECT_NE(std::string(e.Issuer).find("Quenor AS"), std::string::npos);
    EXPECT_EQ(e.SerialLength, 1u);
    EXPECT_EQ(e.Serial[0], 10);
    WAPI_IDENTITY_BUFFER id{};
    ASSERT_EQ(identity(QNCERT_IDENTITY_USER, e.UserIdentityKey1, e.UserIdentityKey2, &id), 1);
    EXPECT_GT(id.Length, 0u);
    EXPECT_LE(id.Length, 256u);
    EXPECT_EQ(del(table.get(), 0), 1);
    EXPECT_EQ(table->Count, 0u);
    FreeLibrary(m);
}

TEST_F(Companion, TheHotspotTablesKeepWhatWasAddedWithinTenPlaces)
{
    UseScenario(kFastTiming);
    HMODULE m = LoadLibraryA((std::string(QN_BIN_DIR) + "/HS20.dll").c_str());
    ASSERT_NE(m, nullptr);
    auto init = Bind<PFN_HS20_Init>(m, "HS20_Init");
    auto addCred = Bind<PFN_HS20_Add_Credential>(m, "HS20_Add_Credential");
    auto addProf = Bind<PFN_HS20_Add_Profile>(m, "HS20_Add_Profile");
    auto getCred = Bind<PFN_HS20_Get_Credential>(m, "HS20_Get_Credential");
    auto modCred = Bind<PFN_HS20_Modify_Credential>(m, "HS20_Modify_Credential");
    auto delCred = Bind<PFN_HS20_Del_Credential>(m, "HS20_Del_Credential");
    auto deinit = Bind<PFN_HS20_Deinit>(m, "HS20_Deinit");
    ASSERT_TRUE(init && addCred && addProf && getCred && modCred && delCred && deinit);

    HS20_ADAPTER_ID id{};
    const std::string wrong = "{00000000-0000-0000-0000-000000000000}";
    // Length counts characters, not bytes: 36 for the GUID and 2 for the braces. It isn't set
    // again for the real adapter below, whose GUID must have the same form.
    id.Length = 38;
    for (size_t i = 0; i < wrong.size(); ++i)
        id.Guid[i] = static_cast<WCHAR>(wrong[i]);
    // Zeroed first, because the memcmp further down compares the whole record, including the bytes
    // after each string.
    HS20_CREDENTIAL c{};
    std::snprintf(c.Name, sizeof c.Name, "Operator");
    std::snprintf(c.UserName, sizeof c.UserName, "user1");
    std::snprintf(c.Password, sizeof c.Password, "hs-secret");
    EXPECT_EQ(init(id), QNWL_ERROR_FAILURE) << "another adapter";
    // The refused init must leave the library uninitialised.
    EXPECT_EQ(addCred(c), QNWL_ERROR_FAILURE) << "not initialised";

    // The GUID is copied and the temporary from Lock() ends with this statement, so it is gone
    // before init is called.
    const std::string guid = sim::World::Instance().Lock()->adapters.front().conf.guid;
    for (size_t i = 0; i < guid.size(); ++i)
        id.Guid[i] = static_cast<WCHAR>(guid[i]);
    ASSERT_EQ(init(id), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(addCred(c), QNWL_ERROR_SUCCESS);
    HS20_CREDENTIAL back{};
    ASSERT_EQ(getCred(&back, 0), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(std::memcmp(&back, &c, sizeof c), 0);
    std::snprintf(c.UserName, sizeof c.UserName, "user2");
    ASSERT_EQ(modCred(c, 0), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(getCred(&back, 0), QNWL_ERROR_SUCCESS);
    EXPECT_STREQ(back.UserName, "user2");
    // Index 1 is still empty, so the modification replaced the entry and didn't add one.
    EXPECT_EQ(getCred(&back, 1), QNWL_ERROR_FAILURE);

    HS20_PROFILE p{};
    std::snprintf(p.Ssid, sizeof p.Ssid, "Hotspot");
    // Credentials and profiles share the ten places: one credential and nine profiles fill them,
    // and a tenth profile is refused. Deleting the credential frees a place that a profile can
    // then take.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(addProf(p), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(addProf(p), QNWL_ERROR_FAILURE) << "ten places in all";
    EXPECT_EQ(delCred(0), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(addProf(p), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(deinit(), QNWL_ERROR_SUCCESS);
    // The journal shows the call with its arguments, but the password only as asterisks.
    EXPECT_TRUE(JournalHas("HS20_Add_Credential({name=\"Operator\", type=0, user=\"user1\", password=********, "
                           "realm=\"\", weight=0, prefer=0})"));
    FreeLibrary(m);
}

} // namespace
