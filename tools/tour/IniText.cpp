/*
 * Edits INI text as a vector of lines: ReadLines fills it, SetKey changes it in memory only, and
 * WriteLines puts it on disk, so comments and other keys keep their place.
 */
#include "tools/tour/IniText.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace qntour {

namespace {

std::string Lower(std::string text)
{
    // tolower is undefined for negative values, which a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string Trimmed(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    const size_t last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

} // namespace

bool ReadLines(const std::filesystem::path &file, std::vector<std::string> &lines)
{
    std::ifstream in(file);
    lines.clear();
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // An empty file gives true with no lines; one that does not open never reaches its end and
    // gives false.
    return in.eof();
}

bool WriteLines(const std::filesystem::path &file, const std::vector<std::string> &lines)
{
    std::ofstream out(file);
    for (const std::string &line : lines)
        out << line << "\n";
    // Flushed first, so that a failed write of buffered text shows in the result.
    out.flush();
    return static_cast<bool>(out);
}

void SetKey(std::vector<std::string> &lines, const std::string &section, const std::string &key,
            const std::string &value)
{
    const std::string header = "[" + Lower(section) + "]";
    const std::string line = key + "=" + value;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (Lower(Trimmed(lines[i])) != header)
            continue;
        size_t at = i + 1;
        // Stops at the next header, so a later section's key of the same name is left alone.
        for (; at < lines.size() && Trimmed(lines[at]).rfind('[', 0) != 0; ++at) {
            const size_t eq = lines[at].find('=');
            // "Speed = 5" matches the key speed; ";speed=5" does not.
            if (eq != std::string::npos && Lower(Trimmed(lines[at].substr(0, eq))) == Lower(key)) {
                lines[at] = line;
                return;
            }
        }
        lines.insert(lines.begin() + static_cast<long>(i) + 1, line);
        return;
    }
    lines.push_back("");
    lines.push_back("[" + section + "]");
    lines.push_back(line);
}

} // namespace qntour
