/*
 * Loads X.509 certificates from files and folders and answers questions about issuer and validity.
 * ReadFolder hands each file to ReadFile, which reads it within a size limit, passes the bytes to
 * Parse and adds path and name. Parsing and checks are done by the module from crypto::Get;
 * without one nothing parses and both checks answer false. Files that fail are reported through a
 * mutex-guarded set shared by all calls, so repeated scans do not repeat the message.
 */
#include "sim/world/Certificates.h"

#include "sim/world/Crypto.h"
#include "sim/world/Journal.h"

#include "platform/win32/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>

namespace fs = std::filesystem;

namespace sim::certs {
namespace {

// Reports a skipped file once for each size and time it had.
void ReportSkipped(const std::string &path, const std::string &why)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::error_code ec;
    const auto stamp = fs::last_write_time(path, ec);
    // A new write time or another reason makes a new key, so a changed file that still fails is
    // reported again.
    const std::string key =
        path + '\n' + (ec ? std::string() : std::to_string(stamp.time_since_epoch().count())) + '\n' + why;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The insert tests and records in one step under the lock, so two threads cannot both
        // report the same key.
        if (!reported.insert(key).second)
            return;
    }
    std::fprintf(stderr, "qnsim: skipping the certificate file %s: %s\n", path.c_str(), why.c_str());
    Journal::Write("CertificateSkipped", Journal::Args({Journal::Text(path.c_str()), Journal::Text(why.c_str())}));
}

} // namespace

std::optional<Certificate> Parse(std::string_view bytes)
{
    const crypto::Module *m = crypto::Get();
    return m ? m->parse(bytes) : std::nullopt;
}

std::optional<Certificate> ReadFile(const std::string &path, std::string *why)
{
    auto fail = [&](std::string what) {
        if (why)
            *why = std::move(what);
        return std::nullopt;
    };
    // A regular file only, never waited on (a pipe in a store), bounded.
    std::string data;
    if (!QnReadFile(path, data, {kMaxFileSize, true}))
        return fail(errno == EFBIG ? "too large for a certificate (" + QnLastFileError().reason + ")"
                                   : "not a readable file (" + QnLastFileError().reason + ")");
    std::optional<Certificate> c = Parse(data);
    if (!c)
        return fail(data.empty() ? "not an X.509 certificate (it is empty)" : "not an X.509 certificate");
    // Parse sees only bytes, so the origin is added here. The name drops just the last extension:
    // root.ca.pem gives root.ca.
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
        // Kept apart from ec, so an entry whose kind cannot be read does not end the loop.
        std::error_code kindError;
        if (it->is_directory(kindError))
            continue;
        files.push_back(it->path().string());
    }
    // Directory order is unspecified; sorting makes it predictable which files are taken before
    // the limit.
    std::sort(files.begin(), files.end());
    for (const std::string &file : files) {
        // Counts parsed certificates, so skipped files use up no place.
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
    const crypto::Module *m = crypto::Get();
    return m && m->issuedBy(child, issuer);
}

bool ValidAt(const Certificate &cert, std::time_t now)
{
    const crypto::Module *m = crypto::Get();
    return m && m->validAt(cert, now);
}

// Gives the raw bytes, not hex. They may include zeros, so use the string's size.
std::string ThumbprintBytes(const Certificate &cert)
{
    return std::string(reinterpret_cast<const char *>(cert.thumbprint.data()), cert.thumbprint.size());
}

} // namespace sim::certs
