#include "sim/world/Certificates.h"

#include "sim/world/Journal.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>

namespace fs = std::filesystem;

namespace sim::certs {
namespace {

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
    char buf[256] = {};
    X509_NAME_oneline(name, buf, sizeof buf);
    return buf;
}

// The common name, else the one-line text.
std::string CommonName(const X509_NAME *name)
{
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
        OPENSSL_free(utf8);
    }
    return OneLine(name);
}

std::string TimeText(const ASN1_TIME *t)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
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

std::optional<Certificate> FromX509(X509 *x)
{
    Certificate c;
    unsigned char *der = nullptr;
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
    c.version = X509_get_version(x) + 1;

    const ASN1_TIME *notBefore = X509_get0_notBefore(x);
    const ASN1_TIME *notAfter = X509_get0_notAfter(x);
    c.validFrom = TimeText(notBefore);
    c.validTo = TimeText(notAfter);
    std::tm end{};
    if (!ToTm(notAfter, end))
        return std::nullopt;
    char date[40];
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

X509Ptr ParseX509(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > kMaxFileSize)
        return nullptr;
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

// Reports a skipped file once for each size and time it had.
void ReportSkipped(const std::string &path, const std::string &why)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::error_code ec;
    const auto stamp = fs::last_write_time(path, ec);
    const std::string key =
        path + '\n' + (ec ? std::string() : std::to_string(stamp.time_since_epoch().count())) + '\n' + why;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!reported.insert(key).second)
            return;
    }
    std::fprintf(stderr, "qnsim: skipping the certificate file %s: %s\n", path.c_str(), why.c_str());
    Journal::Write("CertificateSkipped", Journal::Args({Journal::Text(path.c_str()), Journal::Text(why.c_str())}));
}

} // namespace

std::optional<Certificate> Parse(std::string_view bytes)
{
    X509Ptr x = ParseX509(bytes);
    return x ? FromX509(x.get()) : std::nullopt;
}

std::optional<Certificate> ReadFile(const std::string &path, std::string *why)
{
    auto fail = [&](const char *what) {
        if (why)
            *why = what;
        return std::nullopt;
    };
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return fail("not a readable file");
    const auto size = fs::file_size(path, ec);
    if (ec)
        return fail("not a readable file");
    if (size > kMaxFileSize)
        return fail("too large for a certificate");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail("not a readable file");
    std::string data(static_cast<size_t>(size), '\0');
    if (!in.read(data.data(), static_cast<std::streamsize>(data.size())))
        return fail("not a readable file");
    std::optional<Certificate> c = Parse(data);
    if (!c)
        return fail("not an X.509 certificate");
    c->path = path;
    c->name = fs::path(path).stem().string();
    return c;
}

std::vector<Certificate> ReadFolder(const std::string &folder)
{
    std::vector<Certificate> out;
    if (folder.empty())
        return out;
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kindError;
        if (it->is_directory(kindError))
            continue;
        files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    for (const std::string &file : files) {
        if (out.size() >= kMaxPerStore)
            break;
        std::string why;
        if (std::optional<Certificate> c = ReadFile(file, &why))
            out.push_back(std::move(*c));
        else
            ReportSkipped(file, why);
    }
    return out;
}

bool IssuedBy(const Certificate &child, const Certificate &issuer)
{
    X509Ptr c = ParseX509(child.der);
    X509Ptr i = ParseX509(issuer.der);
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
    return X509_cmp_time(X509_get0_notBefore(x.get()), &when) < 0 &&
           X509_cmp_time(X509_get0_notAfter(x.get()), &when) > 0;
}

std::string ThumbprintBytes(const Certificate &cert)
{
    return std::string(reinterpret_cast<const char *>(cert.thumbprint.data()), cert.thumbprint.size());
}

} // namespace sim::certs
