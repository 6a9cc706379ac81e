#pragma once
// Credentials handed to the library: zero-filled 128-byte fields.
#include "core/Text.h"

#include <array>
#include <string>

using CredentialField = std::array<char, 128>;

inline CredentialField CredentialBuffer(const std::string &text)
{
    CredentialField field{};
    qn::CopyToField(field.data(), field.size(), text);
    return field;
}
