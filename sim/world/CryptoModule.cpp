// The world's OpenSSL work, built as libqnsimcrypto.so (Crypto.h).
#include "sim/world/Crypto.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace sim::crypto {
namespace {

using certs::Certificate;
using certs::kMaxFileSize;

// Reads certificates, checks who issued them and when they are valid, seals and unseals bytes with
// AES-256-GCM, and runs PBKDF2. Callers reach all this through kModule, a table of function
// pointers that QnSimCryptoModule returns after setting up OpenSSL. Parse turns an X509 object
// into a plain Certificate by way of FromX509; IssuedBy and ValidAt build a new X509 from the DER
// bytes kept there, so no OpenSSL object crosses the module's border. Failure is an empty optional
// or false.
struct X509Free {
    void operator()(X509 *x) const { X509_free(x); }
};
struct BioFree {
    void operator()(BIO *b) const { BIO_free(b); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

std::string OneLine(const X509_NAME *name)
{
    // Room for 255 characters and the closing zero; a longer name is cut there.
    char buf[256] = {};
    X509_NAME_oneline(name, buf, sizeof buf);
    return buf;
}

// The common name, else the one-line text.
std::string CommonName(const X509_NAME *name)
{
    // Starting at -1 searches from the first entry, so the first of several common names wins.
    const int at = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (at >= 0) {
        const ASN1_STRING *data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at));
        unsigned char *utf8 = nullptr;
        const int n = ASN1_STRING_to_UTF8(&utf8, data);
        if (n > 0) {
            std::string text(reinterpret_cast<char *>(utf8), static_cast<size_t>(std::min(n, 255)));
            OPENSSL_free(utf8);
            return text;
        }
        // An empty or unconvertible common name ends here and falls back to the one-line text.
        // Freeing a null pointer does nothing.
        OPENSSL_free(utf8);
    }
    return OneLine(name);
}

std::string TimeText(const ASN1_TIME *t)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    // A time that cannot be printed gives an empty text and does not refuse the certificate.
    if (!bio || ASN1_TIME_print(bio.get(), t) != 1)
        return {};
    char buf[128] = {};
    const int n = BIO_read(bio.get(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

bool ToTm(const ASN1_TIME *t, std::tm &out)
{
    out = {};
    return ASN1_TIME_to_tm(t, &out) == 1;
}

// x stays the caller's. Names, serial, times and alias are borrowed from it and are not freed
// here, unlike the two buffers the i2d calls allocate.
std::optional<Certificate> FromX509(X509 *x)
{
    Certificate c;
    unsigned char *der = nullptr;
    // Encoding again means a certificate read from PEM also ends up as DER, which ParseX509
    // accepts at its first try.
    const int n = i2d_X509(x, &der);
    if (n <= 0)
        return std::nullopt;
    c.der.assign(reinterpret_cast<char *>(der), static_cast<size_t>(n));
    OPENSSL_free(der);

    const X509_NAME *subject = X509_get_subject_name(x);
    const X509_NAME *issuer = X509_get_issuer_name(x);
    c.issuedTo = CommonName(subject);
    c.issuedBy = CommonName(issuer);
    c.subject = OneLine(subject);
    c.issuer = OneLine(issuer);
    unsigned char *name = nullptr;
    const int nameLen = i2d_X509_NAME(subject, &name);
    if (nameLen > 0)
        c.subjectDer.assign(reinterpret_cast<char *>(name), static_cast<size_t>(std::min(nameLen, 256)));
    OPENSSL_free(name);

    const ASN1_INTEGER *serial = X509_get0_serialNumber(x);
    c.serial.assign(reinterpret_cast<const char *>(ASN1_STRING_get0_data(serial)),
                    static_cast<size_t>(std::clamp(ASN1_STRING_length(serial), 0, 32)));
    // X.509 stores the version counted from 0, so a stored 2 is version 3.
    c.version = X509_get_version(x) + 1;

    const ASN1_TIME *notBefore = X509_get0_notBefore(x);
    const ASN1_TIME *notAfter = X509_get0_notAfter(x);
    c.validFrom = TimeText(notBefore);
    c.validTo = TimeText(notAfter);
    std::tm end{};
    // Unlike the printed texts, the end of validity is required: without it there is no
    // certificate.
    if (!ToTm(notAfter, end))
        return std::nullopt;
    char date[40];
    // tm_year counts from 1900 and tm_mon from 0, so 126, 0 and 2 become "2026/01/02".
    std::snprintf(date, sizeof date, "%04d/%02d/%02d", end.tm_year + 1900, end.tm_mon + 1, end.tm_mday);
    c.expiration = date;
    c.notAfter = timegm(&end);

    int aliasLen = 0;
    if (const unsigned char *alias = X509_alias_get0(x, &aliasLen); alias && aliasLen > 0)
        c.friendlyName.assign(reinterpret_cast<const char *>(alias), static_cast<size_t>(std::min(aliasLen, 255)));

    unsigned int mdLen = 0;
    if (X509_digest(x, EVP_sha1(), c.thumbprint.data(), &mdLen) != 1 || mdLen != c.thumbprint.size())
        return std::nullopt;
    return c;
}

// Tries DER, then PEM; null when neither fits. The size limit also keeps the casts to long and int
// in range.
X509Ptr ParseX509(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > kMaxFileSize)
        return nullptr;
    // d2i_X509 moves the pointer it is given, so it gets a copy and bytes still marks the start
    // for the PEM attempt.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.data());
    X509Ptr x(d2i_X509(nullptr, &p, static_cast<long>(bytes.size())));
    if (x)
        return x;
    BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    if (!bio)
        return nullptr;
    // Reads plain and trusted (alias-carrying) certificate blocks alike.
    return X509Ptr(PEM_read_bio_X509_AUX(bio.get(), nullptr, nullptr, nullptr));
}

std::optional<Certificate> Parse(std::string_view bytes)
{
    X509Ptr x = ParseX509(bytes);
    return x ? FromX509(x.get()) : std::nullopt;
}

bool IssuedBy(const Certificate &child, const Certificate &issuer)
{
    X509Ptr c = ParseX509(child.der);
    X509Ptr i = ParseX509(issuer.der);
    // The issuer is the first argument. X509_V_OK is 0, so the result must be compared, not used
    // as a truth value. Dates play no part here; ValidAt looks at those.
    if (!c || !i || X509_check_issued(i.get(), c.get()) != X509_V_OK)
        return false;
    EVP_PKEY *key = X509_get0_pubkey(i.get());
    return key && X509_verify(c.get(), key) == 1;
}

bool ValidAt(const Certificate &cert, std::time_t now)
{
    X509Ptr x = ParseX509(cert.der);
    if (!x)
        return false;
    std::time_t when = now;
    // X509_cmp_time gives -1 for a time earlier than or equal to now, 1 for a later one and 0 on
    // error, so an unreadable date counts as not valid. With a validity from 1000 to 2000, 1000
    // passes and 2000 does not.
    return X509_cmp_time(X509_get0_notBefore(x.get()), &when) < 0 &&
           X509_cmp_time(X509_get0_notAfter(x.get()), &when) > 0;
}

// The key has kKeySize bytes and the nonce kNonceSize, which is GCM's default length and so is not
// set. The caller must never use a nonce twice with the same key. Ten plain bytes give 12 + 10 +
// 16 = 38; on failure out is left alone.
bool Seal(const unsigned char *key, const unsigned char *nonce, const unsigned char *plain, size_t n, std::string &out)
{
    std::vector<unsigned char> cipher(n + 16);
    unsigned char tag[kTagSize];
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int len = 0, total = 0;
    bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, nonce) == 1 &&
              EVP_EncryptUpdate(ctx, cipher.data(), &len, plain, static_cast<int>(n)) == 1;
    total = len;
    ok = ok && EVP_EncryptFinal_ex(ctx, cipher.data() + total, &len) == 1;
    total += len;
    // The tag exists only once EVP_EncryptFinal_ex has succeeded.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return false;
    out.assign(reinterpret_cast<const char *>(nonce), kNonceSize);
    out.append(reinterpret_cast<char *>(cipher.data()), static_cast<size_t>(total));
    out.append(reinterpret_cast<char *>(tag), kTagSize);
    return true;
}

bool Unseal(const unsigned char *key, const std::string &sealed, std::vector<unsigned char> &plain)
{
    // 28 bytes is the least possible, a sealed empty text. Shorter input is refused before plain
    // is touched.
    if (sealed.size() < kNonceSize + kTagSize)
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(sealed.data());
    const size_t n = sealed.size() - kNonceSize - kTagSize;
    plain.assign(n + 16, 0);
    unsigned char tag[kTagSize];
    std::memcpy(tag, p + kNonceSize + n, kTagSize);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int len = 0, total = 0;
    bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, p) == 1 &&
              EVP_DecryptUpdate(ctx, plain.data(), &len, p + kNonceSize, static_cast<int>(n)) == 1;
    total = len;
    // The expected tag must be set before EVP_DecryptFinal_ex, which does the comparison and fails
    // on a wrong key or changed bytes.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1;
    ok = ok && EVP_DecryptFinal_ex(ctx, plain.data() + total, &len) == 1;
    total += len;
    EVP_CIPHER_CTX_free(ctx);
    // EVP_DecryptUpdate has already written bytes that nothing has verified yet, so a failure
    // empties plain.
    plain.resize(ok ? static_cast<size_t>(total) : 0);
    return ok;
}

bool Pbkdf2Sha1(std::string_view password, std::string_view salt, int iterations, unsigned char *out, size_t size)
{
    return PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()),
                                  reinterpret_cast<const unsigned char *>(salt.data()), static_cast<int>(salt.size()),
                                  iterations, static_cast<int>(size), out) == 1;
}

// The entries follow the order of Module's members. Their signatures all differ, so a swapped pair
// does not compile.
const Module kModule = {Parse, IssuedBy, ValidAt, Seal, Unseal, Pbkdf2Sha1};

} // namespace
} // namespace sim::crypto

// C linkage keeps the name equal to QN_SIM_CRYPTO_ENTRY, by which Get finds it, and the visibility
// keeps it exported.
extern "C" __attribute__((visibility("default"))) const sim::crypto::Module *QnSimCryptoModule()
{
    // OpenSSL is not ended as the process exits: the world's worker, which
    // uses it, is joined then, and its state is freed as the thread ends,
    // which an OpenSSL ended before would leave behind.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    // The table is static: callers do not free it, and it lasts as long as the module stays
    // loaded.
    return &sim::crypto::kModule;
}
