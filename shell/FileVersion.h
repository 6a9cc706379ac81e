#pragma once
// Versions and dates of files, for the About window and the driver check.
//
// A file's version record is the ELF package-metadata note that the build
// compiles into each of our binaries (cmake/QnVersion.cmake): a JSON object
// whose "version" member holds up to four numbers from 0 to 65535.
#include "platform/win32/Types.h"

#include <array>
#include <string>
#include <string_view>

using QnVersionParts = std::array<WORD, 4>;

// The version record of the file (its JSON text); false when the file is
// missing, is no ELF file or has no record.
bool QnReadVersionRecord(const std::string &path, std::string &record);

// The file version of a record; false when it names none that can be read
// (the record then has no root entry).
bool QnVersionFromRecord(std::string_view record, QnVersionParts &parts);

// "%d.%d.%d.%d", the version format of the windows.
std::string QnVersionText(const QnVersionParts &parts);

// The file's version in that format; empty when the file is missing or its
// record cannot be read.
std::string QnFileVersionText(const std::string &path);

// The file's last-write date in local time as yyyy-mm-dd; empty when the
// file cannot be opened for reading.
std::string QnFileDateText(const std::string &path);

// The system folder: where the adapter's driver file lives. On this port it
// is the "system" folder of the program's folder, with a trailing '/'.
std::string QnSystemFolder();

// The driver file named by the library, inside the system folder (a leading
// separator, as Windows names carry, is dropped). Empty when the name is
// empty or climbs out of the folder.
std::string QnDriverFilePath(std::string_view driverName);
