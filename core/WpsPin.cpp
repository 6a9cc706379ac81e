/*
 * Checks, draws and packs WPS PINs as digit strings, so leading zeros survive; a PIN is a number
 * only around the checksum and generator calls. PutRequest does not call Validate and takes text
 * of any length.
 */
#include "core/WpsPin.h"

#include "core/Helpers.h"

#include <algorithm>
#include <cstring>

namespace qn {

WpsPin::Check WpsPin::Validate(const std::string &text, ULONG wpsVersion, bool checkDigit)
{
    const size_t n = text.size();
    const bool lengthOk = wpsVersion < 0x20 ? n == 8 : (n == 4 || n == 8);
    const bool digits = std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!lengthOk || !digits)
        return Check::WrongLength;
    if (n == 4 || !checkDigit)
        return Check::Ok;
    // Exactly eight digits are left here, so stoul cannot throw and seven digits fit a ULONG.
    const ULONG first7 = static_cast<ULONG>(std::stoul(text.substr(0, 7)));
    return ComputeWPSPinChecksum(first7) == static_cast<ULONG>(text[7] - '0') ? Check::Ok : Check::WrongChecksum;
}

std::string WpsPin::Generate8()
{
    ULONG pin = 0;
    GenerateWPSPin8(&pin);
    return WpsPinText(pin, 8);
}

std::string WpsPin::Generate4()
{
    ULONG pin = 0;
    GenerateWPSPin4(&pin);
    return WpsPinText(pin, 4);
}

void WpsPin::PutRequest(char (&field)[8], const std::string &digits)
{
    std::string d;
    for (char c : digits)
        if (c >= '0' && c <= '9')
            d += c;
    // Of more than eight digits the last eight are kept.
    if (d.size() > 8)
        d = d.substr(d.size() - 8);
    if (d.size() > 4) {
        d = std::string(8 - d.size(), '0') + d;
        std::memcpy(field, d.data(), 8);
        return;
    }
    // "12" becomes "0012", stored as four 0xFF bytes and then those four characters, with no
    // terminator.
    d = std::string(4 - d.size(), '0') + d;
    std::memset(field, 0xFF, 4);
    std::memcpy(field + 4, d.data(), 4);
}

} // namespace qn
