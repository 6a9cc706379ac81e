#pragma once
// Small helpers shared by the core tests: a private temporary folder and file I/O.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace qntest {

// A fresh folder per test, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &Path() const { return m_path; }
    std::string File(const std::string &name) const { return (m_path / name).string(); }
    std::string Write(const std::string &name, const std::string &text) const;

private:
    std::filesystem::path m_path;
};

std::string ReadFile(const std::string &path);

// Captures what the code under test writes to the debugger output (stderr).
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    std::string Take();

private:
    bool m_active = true;
};

} // namespace qntest

namespace qntest {

struct RunResult {
    int exitCode = -1; // -1 when it did not end in time or could not start
    std::string out;
    std::string err;
};

// Runs a program with extra environment entries ("NAME=value"), capturing its
// output; ends it when it has not finished within timeoutMs.
RunResult Run(const std::string &program, const std::vector<std::string> &args, const std::vector<std::string> &env,
              int timeoutMs = 30000);

// Copies a file and keeps it executable.
void CopyExecutable(const std::string &from, const std::string &to);

} // namespace qntest
