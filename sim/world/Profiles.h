#pragma once
// The library's profile store and its ".prof" files.
//
// Profiles live in the registry store under
// HKEY_CURRENT_USER\Software\Quenor\QnWLAPI\Profiles\<name>, value "Record":
// the 5984-byte WLANPROFILE as the program gave it (the store file is the
// user's own, mode 0600, as the system keeps wireless keys). Names are
// matched without regard to letter case, at most 127 bytes, no '\'. The
// active profile's name is the library value "CurProfile".
//
// A ".prof" file (version 1, little-endian):
//   "QNPROF1\0"            8 bytes
//   u32 version (1), u32 count (1 to 64)
//   count times: u32 record size (5984), u32 flags (bit 0: secrets sealed),
//                the record with its secret fields zeroed,
//                u32 sealed length, the sealed secrets
//   u32 CRC-32 of everything before it
// The secret fields (the four WEP keys, chPassword, chPskKey, chPin) are
// sealed with AES-256-GCM under the user's own data key (the file
// "qnwlapi.key", 32 random bytes, mode 0600, in the user's configuration
// folder): a file carries no key in the clear and opens only for the user
// who exported it, as exported wireless profiles are protected by the
// user's data-protection key. Every length is checked before use.
#include "sdk/QnWLAPI.h"
#include "sim/world/Scenario.h"

#include <optional>
#include <string>
#include <vector>

namespace sim {

bool ValidProfileName(std::string_view name);
// Text of a fixed field up to its first zero, never past the field.
std::string FieldText(const char *field, size_t size);
void SetFieldText(char *field, size_t size, std::string_view text);

bool ReadStoredProfile(std::string_view name, WLANPROFILE &out);
bool WriteStoredProfile(std::string_view name, const WLANPROFILE &profile);
bool DeleteStoredProfile(std::string_view name);
// In the order of their ids, then names.
std::vector<WLANPROFILE> StoredProfiles();
LONG NextProfileId();

std::string ActiveProfileName();
void SetActiveProfileName(std::string_view name);

// Fills an empty store with the scenario's profiles, once per store.
void SeedProfiles(const Scenario &sc);
// The record a scenario profile stands for.
WLANPROFILE ProfileFromConf(const ProfileConf &conf, LONG id);

// An export is written whole or not at all, mode 0600, never through a link
// (Files.h); an import reads a regular file of at most 2 MiB without waiting
// on it. On failure QnLastFileError says why for an export, and for an
// import that could not be read or whose secrets do not open (another
// user's, another key's, or a key file that cannot be read); a damaged file
// leaves it empty.
enum class ImportError { None, Unreadable, Damaged, Sealed };
bool ExportProfiles(const std::vector<WLANPROFILE> &profiles, const std::string &path);
std::vector<WLANPROFILE> ImportProfiles(const std::string &path, ImportError &error);

} // namespace sim
