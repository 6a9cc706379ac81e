#pragma once
// Sealing a secret for the current user: AES-256-GCM under a key kept in the
// user's private configuration folder, so that a settings file never holds
// the secret in the clear.
#include <string>

// Hexadecimal text of nonce, ciphertext and tag; empty when no key can be
// had (QnLastFileError says why when it is the key file's fault). The key is
// the file "secret.key" of the configuration folder (QnUserKey).
std::string ProtectForUser(const std::string &secret);
// The secret back from ProtectForUser's text; false when it does not open.
bool UnprotectForUser(const std::string &sealed, std::string &secret);
