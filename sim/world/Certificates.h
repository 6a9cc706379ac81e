#pragma once
// X.509 certificates of the simulated machine, read from real files with
// OpenSSL: the certificate stores the wireless-LAN library enumerates (the
// user's and the machine's "MY", "ROOT") are folders named by the scenario
// ([Certificates], Scenario.h), and the WAPI certificate library reads the
// files the user picks.
//
// A file holds one certificate, DER or PEM (the first certificate block; a
// "TRUSTED CERTIFICATE" block may carry an alias, which is the friendly
// name). A store folder's files are read in name order; a file that is
// damaged, not a certificate, too large or unreadable is skipped with a log
// line (standard error and the call journal), once per file and change.
//
// Thread-safe; nothing here keeps state except the set of files already
// reported.
#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim::certs {

// Files larger than this are not certificates.
inline constexpr size_t kMaxFileSize = 64 * 1024;
// A store folder yields at most this many certificates.
inline constexpr size_t kMaxPerStore = 256;

using Thumbprint = std::array<unsigned char, 20>; // SHA-1 of the DER bytes

struct Certificate {
    std::string path;     // the file it was read from ("" when parsed from memory)
    std::string name;     // the file name without its extension: how a scenario names it
    std::string der;      // the certificate's DER bytes
    std::string issuedTo; // the subject's common name, else the subject's one-line text
    std::string issuedBy; // the same of the issuer
    std::string subject;  // one-line texts, "/C=../O=../CN=.."
    std::string issuer;
    std::string subjectDer; // the subject name's DER bytes (at most 256), a stable identity
    std::string serial;     // the serial number's bytes, most significant first (at most 32)
    long version = 0;       // 1 to 3
    std::string validFrom;  // as OpenSSL prints a time: "Jan  2 03:04:05 2026 GMT"
    std::string validTo;
    std::string expiration;   // the last valid day in UTC as "YYYY/MM/DD"
    std::time_t notAfter = 0; // end of validity, seconds since the epoch
    std::string friendlyName; // the PEM alias, "" when none
    Thumbprint thumbprint{};
};

// Parses DER bytes, or the first PEM certificate in them.
std::optional<Certificate> Parse(std::string_view bytes);

// Reads one file. On failure `why` (when given) says what was wrong.
std::optional<Certificate> ReadFile(const std::string &path, std::string *why = nullptr);

// Every certificate of a folder (files of any name, not sub-folders), in
// file-name order; damaged files are logged and skipped. A missing folder is
// an empty store.
std::vector<Certificate> ReadFolder(const std::string &folder);

// Whether `child` names `issuer` as its issuer and carries a signature that
// issuer's public key verifies.
bool IssuedBy(const Certificate &child, const Certificate &issuer);

// Whether the certificate is within its validity at `now`.
bool ValidAt(const Certificate &cert, std::time_t now);

// The thumbprint's bytes as a string (the identifying blob of a certificate).
std::string ThumbprintBytes(const Certificate &cert);

} // namespace sim::certs
