#pragma once
// The journal's line for a capture or player that stopped: how many media
// objects (pipelines, their buses and elements) the process made for that
// end, and how many of them are left.
#include <regex>
#include <string>

namespace displaytest {

// The line counts objects made and none of them left.
inline bool ReleasedAll(const std::string &line)
{
    static const std::regex counts(R"((\d+) media objects made, (\d+) left)");
    std::smatch m;
    return std::regex_search(line, m, counts) && std::stol(m[1]) > 0 && std::stol(m[2]) == 0;
}

} // namespace displaytest
