#pragma once
// Fixture files of these tests: one entry per line, '#' starts a comment line.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::string SourcePath(const std::string &rel)
{
    return std::string(QN_SOURCE_DIR) + "/" + rel;
}

inline std::vector<std::string> ReadLines(const std::string &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        lines.push_back(line);
    }
    return lines;
}
