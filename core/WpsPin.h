#pragma once
// A WPS PIN as the user and the driver see it: kept as its digits (a PIN
// such as "00001234" keeps its leading zeros), checked against the length
// the station's WPS version allows and the check digit, drawn fresh, and put
// into the 8-byte PIN field of a WPS request. The profile editor's WPS pages
// and the Wi-Fi Direct wizard's WPS page both use it.
#include "platform/win32/Types.h"

#include <string>

namespace qn {

class WpsPin {
public:
    enum class Check { Ok, WrongLength, WrongChecksum };

    // A typed PIN: a station below WPS 2.0 (version 0x20) takes 8 digits,
    // one of 2.0 and above 4 or 8. With `checkDigit` an 8-digit PIN must end
    // in the check digit of its first seven; a 4-digit PIN has none.
    static Check Validate(const std::string &text, ULONG wpsVersion, bool checkDigit = true);

    // A fresh PIN: 8 digits ending in the check digit, or 4 digits.
    static std::string Generate8();
    static std::string Generate4();

    // The PIN in a request's 8-byte field: 5 to 8 digits as 8 digits
    // (zero-padded in front), 4 digits or fewer as four 0xFF bytes and 4
    // digits. Characters that are not digits are left out.
    static void PutRequest(char (&field)[8], const std::string &digits);
};

} // namespace qn
