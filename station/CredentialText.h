#pragma once
// Credentials handed to the library: zero-filled 128-byte fields, and what
// the user may type into them.
#include "core/Text.h"
#include "platform/vcl/StdCtrls.h"
#include "ui/MessageHelpers.h"

#include <array>
#include <string>
#include <utility>

using CredentialField = std::array<char, 128>;

inline CredentialField CredentialBuffer(const std::string &text)
{
    CredentialField field{};
    qn::CopyToField(field.data(), field.size(), text);
    return field;
}

// Why an identity or password as typed cannot be taken: a control character
// (a tab, a pasted line break) that no server's credentials hold. `what`
// names the field ("identity"). Empty when it can be taken.
inline std::string CredentialFault(const std::string &text, const std::string &what)
{
    const size_t at = qn::FindControlCharacter(text);
    if (at == std::string::npos)
        return {};
    return "The " + what + " cannot hold " + qn::DescribeCharacter(text, at) +
           ". Please enter it again without that character.";
}

// True when the identity and the password typed into their edits can be
// taken; otherwise says why, with the focus on the edit, and is false. A
// null edit is not looked at.
inline bool CredentialsTaken(TEdit *identity, TEdit *password)
{
    for (const auto &[field, what] : {std::pair{identity, "identity"}, {password, "password"}}) {
        if (!field)
            continue;
        if (const std::string why = CredentialFault(field->GetText(), what); !why.empty()) {
            ShowMessageAbout(field, why);
            return false;
        }
    }
    return true;
}
