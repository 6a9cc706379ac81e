// The certificate stores of the simulated machine: real X.509 files read
// with OpenSSL, enumerated by QnWLAPI.dll as the program sees them.
#include "SimFixture.h"

#include "sim/world/Certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <ctime>
#include <map>

using namespace simtest;
namespace certs = sim::certs;

namespace {

// The certificates are read in place from the source tree. Tests that need a damaged or rearranged
// store build it under m_dir instead, so these files must stay as they are.
const fs::path kStores = fs::path(QN_SOURCE_DIR) / "resources" / "Certificates";

// The SHA-1 of a certificate file's DER bytes, computed apart from the reader.
std::string Sha1OfFile(const fs::path &file)
{
    // Tries PEM first and DER second, so one helper serves both kinds of file. An unreadable file
    // gives an empty string, which can't equal a 20-byte thumbprint, so the comparison in the
    // caller fails instead of passing by accident.
    FILE *f = std::fopen(file.c_str(), "rb");
    if (!f)
        return {};
    // The AUX reader takes plain PEM certificates as well as trusted ones that carry extra data
    // such as a friendly name.
    X509 *x = PEM_read_X509_AUX(f, nullptr, nullptr, nullptr);
    if (!x) {
        // The failed PEM attempt has already consumed the stream, so the DER attempt must start
        // again from the first byte.
        std::rewind(f);
        x = d2i_X509_fp(f, nullptr);
    }
    std::fclose(f);
    if (!x)
        return {};
    unsigned char md[20];
    unsigned int n = 0;
    // The digest covers the certificate's DER encoding, not the file's text. A PEM file and a DER
    // file of the same certificate therefore give the same 20 bytes, and a trusted PEM's extra
    // data doesn't count.
    X509_digest(x, EVP_sha1(), md, &n);
    X509_free(x);
    return std::string(reinterpret_cast<char *>(md), n);
}

std::string ReadAll(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string StoresScenario(const fs::path &user, const fs::path &machine, const fs::path &root,
                           const std::string &extra = {})
{
    // The extra text goes last so that its lines still belong to the [Certificates] section, which
    // is how NotExportable gets there. It must bring its own newline.
    return std::string(kFastTiming) + "[Certificates]\nUserMY=" + user.string() + "\nMachineMY=" + machine.string() +
           "\nROOT=" + root.string() + "\n" + extra;
}

class Certificates : public SimTest {
protected:
    // QNWL_EnumCert or QNWL_EnumMachineCert as the program calls it: the
    // count first, then the entries.
    std::vector<CERT_INFO> Enum(const char *store, bool machine)
    {
        auto call = machine ? m_lib.QNWL_EnumMachineCert : m_lib.QNWL_EnumCert;
        ULONG count = 0;
        // With no buffer the call is made for the count alone. Its result isn't checked: count
        // starts at 0, so a store that doesn't exist simply gives an empty list.
        call(store, nullptr, &count);
        std::vector<CERT_INFO> out(count);
        if (count == 0)
            return out;
        // An EXPECT, because the ASSERT macros return without a value and can't stand in a
        // function that returns one.
        EXPECT_EQ(call(store, out.data(), &count), QNWL_ERROR_SUCCESS);
        // The second call gets count by address as well, so the list is cut to whatever number it
        // leaves there.
        out.resize(count);
        return out;
    }
};

} // namespace

// Certificates are compared by position, so the order of the entries in each row is part of what
// is tested.
TEST_F(Certificates, TheDefaultStoresListRealCertificatesWithTheirThumbprints)
{
    UseScenario(StoresScenario(kStores / "UserMY", kStores / "MachineMY", kStores / "ROOT"));
    struct Expected {
        const char *issuedTo, *issuedBy, *expiration, *friendlyName;
        fs::path file;
    };
    struct Store {
        const char *name;
        const char *store;
        bool machine;
        std::vector<Expected> certs;
    };
    // The lower-case "root" row shows that the case of a store name doesn't matter, and the two
    // ROOT rows expect the same file for user and machine. "CA" expects an empty list, so its
    // inner loop doesn't run.
    const Store stores[] = {
        {"user MY",
         "MY",
         false,
         {{"carol@quenor.example", "Quenor Test CA", "2044/12/31", "Carol", kStores / "UserMY" / "Carol.pem"},
          {"carol-old@quenor.example", "Quenor Test CA", "2021/12/31", "Carol (2021)",
           kStores / "UserMY" / "CarolExpired.pem"}}},
        {"machine MY (DER)",
         "MY",
         true,
         {{"QUENOR-PC", "Quenor Test CA", "2044/12/31", "", kStores / "MachineMY" / "QuenorPC.der"}}},
        {"user ROOT",
         "ROOT",
         false,
         {{"Quenor Test CA", "Quenor Test CA", "2045/12/31", "Quenor Test Root",
           kStores / "ROOT" / "QuenorTestCA.pem"}}},
        {"machine ROOT",
         "root",
         true,
         {{"Quenor Test CA", "Quenor Test CA", "2045/12/31", "Quenor Test Root",
           kStores / "ROOT" / "QuenorTestCA.pem"}}},
        {"a store the machine does not have", "CA", false, {}},
    };
    for (const Store &store : stores) {
        SCOPED_TRACE(store.name);
        const std::vector<CERT_INFO> got = Enum(store.store, store.machine);
        // Must stop the test on a mismatch, since the loop below indexes the expected entries by
        // the number of received ones.
        ASSERT_EQ(got.size(), store.certs.size());
        for (size_t i = 0; i < got.size(); ++i) {
            const Expected &want = store.certs[i];
            EXPECT_STREQ(got[i].IssuedTo, want.issuedTo);
            EXPECT_STREQ(got[i].IssuedBy, want.issuedBy);
            EXPECT_STREQ(got[i].ExpirationDate, want.expiration);
            EXPECT_STREQ(got[i].FriendlyName, want.friendlyName);
            // Asserted before the comparison, which reads exactly 20 bytes, the length of a SHA-1.
            ASSERT_EQ(got[i].BlobLength, 20u);
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(got[i].pBlob), 20), Sha1OfFile(want.file));
        }
    }
}

// The damaged files' names sort on both sides of b-good.pem, so in name order the good certificate
// is neither first nor last, and a reader that gave up at a bad file would lose it.
TEST_F(Certificates, DamagedFilesAreSkippedWithALogLineAndTheRestListed)
{
    const fs::path store = m_dir / "store";
    fs::create_directories(store / "sub");
    fs::copy_file(kStores / "UserMY" / "Carol.pem", store / "b-good.pem");
    const std::string der = ReadAll(kStores / "MachineMY" / "QuenorPC.der");
    const std::string pem = ReadAll(kStores / "UserMY" / "Carol.pem");
    struct Bad {
        const char *file;
        std::string content;
    };
    // d-cut ends halfway through the DER structure, e-cut loses its END line and some of the
    // base64 before it, and f-huge is a single byte over the size limit.
    const Bad bad[] = {
        {"a-text.pem", "not a certificate\n"},
        {"c-empty.cer", ""},
        {"d-cut.der", der.substr(0, der.size() / 2)},
        {"e-cut.pem", pem.substr(0, pem.size() - 80)},
        {"f-huge.pem", std::string(certs::kMaxFileSize + 1, 'A')},
    };
    for (const Bad &b : bad)
        std::ofstream(store / b.file, std::ios::binary) << b.content;
    // The link's target doesn't exist, so the folder lists an entry that can't be opened.
    fs::create_symlink(store / "missing.pem", store / "g-dangling.pem");
    // A sound certificate, placed one level down: if subfolders were searched too, the list would
    // have two entries instead of one.
    std::ofstream(store / "sub" / "inside.pem") << pem;

    UseScenario(StoresScenario(store, m_dir / "none", m_dir / "none"));
    const std::vector<CERT_INFO> got = Enum("MY", false);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_STREQ(got[0].IssuedTo, "carol@quenor.example");
    for (const char *file : {"a-text.pem", "c-empty.cer", "d-cut.der", "e-cut.pem", "f-huge.pem", "g-dangling.pem"}) {
        SCOPED_TRACE(file);
        // The match ends at the quote that closes the path, so any reason logged after it is
        // accepted.
        const std::vector<std::string> lines = JournalLines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string &l) {
            return l.find("CertificateSkipped(\"" + (store / file).string() + "\"") != std::string::npos;
        }));
    }
    // A missing store is an empty one.
    EXPECT_TRUE(Enum("ROOT", false).empty());
}

TEST_F(Certificates, StoreFoldersAreRelativeToTheScenario)
{
    fs::create_directories(m_dir / "mine" / "root");
    fs::copy_file(kStores / "ROOT" / "QuenorTestCA.pem", m_dir / "mine" / "root" / "ca.pem");
    // The folder has no leading slash and exists only under m_dir, so it is found only when
    // resolved from there and not from the working directory. UserMY isn't set at all, which must
    // read as an empty store.
    UseScenario(std::string(kFastTiming) + "[Certificates]\nROOT=mine/root\n");
    const std::vector<CERT_INFO> got = Enum("ROOT", false);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_STREQ(got[0].IssuedTo, "Quenor Test CA");
    EXPECT_TRUE(Enum("MY", false).empty());
}

TEST_F(Certificates, PrivateKeysAreExportableUnlessTheScenarioSaysOtherwise)
{
    UseScenario(StoresScenario(kStores / "UserMY", kStores / "MachineMY", kStores / "ROOT",
                               "NotExportable=CarolExpired, QuenorPC\n"));
    std::map<std::string, BOOL> exportable;
    for (bool machine : {false, true})
        for (const CERT_INFO &c : Enum("MY", machine)) {
            // The library is asked by thumbprint, using the very bytes the enumeration returned.
            QT_BLOB_KEY key{};
            key.BlobLength = c.BlobLength;
            std::memcpy(key.BlobData, c.pBlob, c.BlobLength);
            exportable[c.IssuedTo] = m_lib.QNWL_IsExportablePrivateKey(&key);
        }
    const std::map<std::string, BOOL> want{
        {"carol@quenor.example", TRUE}, {"carol-old@quenor.example", FALSE}, {"QUENOR-PC", FALSE}};
    // Comparing whole maps also catches a certificate that is missing or one too many.
    EXPECT_EQ(exportable, want);
    // A root's key is not the user's.
    const std::vector<CERT_INFO> roots = Enum("ROOT", false);
    ASSERT_EQ(roots.size(), 1u);
    QT_BLOB_KEY key{};
    key.BlobLength = roots[0].BlobLength;
    std::memcpy(key.BlobData, roots[0].pBlob, roots[0].BlobLength);
    EXPECT_FALSE(m_lib.QNWL_IsExportablePrivateKey(&key));
}

TEST(CertificateReader, IssuerSignatureAndValidityAreChecked)
{
    // Reads the files directly with the certificate reader, so neither a world nor the library is
    // needed.
    const auto ca = certs::ReadFile((kStores / "ROOT" / "QuenorTestCA.pem").string());
    const auto server = certs::ReadFile((kStores / "Server" / "RadiusOffice.pem").string());
    const auto client = certs::ReadFile((kStores / "UserMY" / "Carol.pem").string());
    const auto expired = certs::ReadFile((kStores / "UserMY" / "CarolExpired.pem").string());
    ASSERT_TRUE(ca && server && client && expired);
    EXPECT_EQ(server->name, "RadiusOffice");
    EXPECT_EQ(server->issuedTo, "radius.office.quenor.example");

    // The first argument is the certificate, the second its supposed issuer. The CA passes against
    // itself because it is self-signed.
    EXPECT_TRUE(certs::IssuedBy(*server, *ca));
    EXPECT_TRUE(certs::IssuedBy(*client, *ca));
    EXPECT_TRUE(certs::IssuedBy(*ca, *ca));
    EXPECT_FALSE(certs::IssuedBy(*ca, *client));
    EXPECT_FALSE(certs::IssuedBy(*client, *server));

    // A certificate naming the CA as issuer but signed by another key.
    EVP_PKEY *key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    // d2i_X509 moves the pointer it is given past the parsed bytes, hence a separate variable.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(client->der.data());
    X509 *forged = d2i_X509(nullptr, &p, static_cast<long>(client->der.size()));
    ASSERT_TRUE(key && forged);
    // Signing again replaces only the signature. The issuer name still says "Quenor Test CA", so a
    // check by name alone would accept this certificate.
    X509_sign(forged, key, EVP_sha256());
    // A null pointer makes i2d_X509 allocate the buffer, which is then freed with OPENSSL_free.
    // The parsed result is used after that, so it must not point into the buffer.
    unsigned char *der = nullptr;
    const int n = i2d_X509(forged, &der);
    const auto parsed = certs::Parse(std::string_view(reinterpret_cast<char *>(der), static_cast<size_t>(n)));
    OPENSSL_free(der);
    X509_free(forged);
    EVP_PKEY_free(key);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->issuedBy, "Quenor Test CA");
    EXPECT_FALSE(certs::IssuedBy(*parsed, *ca));

    const std::time_t now = std::time(nullptr);
    EXPECT_TRUE(certs::ValidAt(*client, now));
    EXPECT_FALSE(certs::ValidAt(*expired, now));
    EXPECT_FALSE(certs::ValidAt(*client, 0)); // before it was issued
    EXPECT_NE(certs::ThumbprintBytes(*client), certs::ThumbprintBytes(*expired));
}
