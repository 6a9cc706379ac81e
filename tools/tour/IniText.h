#pragma once
// Copies of settings and scenario files with some keys changed, for the
// tour's own worlds and passes.
#include <filesystem>
#include <string>
#include <vector>

namespace qntour {

// The file's lines; false when it cannot be read whole.
bool ReadLines(const std::filesystem::path &file, std::vector<std::string> &lines);
bool WriteLines(const std::filesystem::path &file, const std::vector<std::string> &lines);

// Sets a key of a section in INI text: its line when the section has it, a
// new line under the section's header otherwise, a new section when none.
// Names compare without case, as the readers do.
void SetKey(std::vector<std::string> &lines, const std::string &section, const std::string &key,
            const std::string &value);

} // namespace qntour
