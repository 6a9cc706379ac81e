#pragma once
// A test's own temporary folder, and the per-user folders of this process
// (and of the programs it starts) pointed into it.
#include <filesystem>
#include <string>

namespace testsupport {

class TestFolder {
public:
    // /tmp/<prefix>-XXXXXX with a private runtime folder "run" (0700) and a
    // configuration folder, where the registry store lives: `config` inside
    // it, or the folder itself when `config` is empty.
    explicit TestFolder(const std::string &prefix, const std::string &config = "config");
    ~TestFolder();
    TestFolder(const TestFolder &) = delete;
    TestFolder &operator=(const TestFolder &) = delete;

    const std::filesystem::path &Path() const { return m_path; }
    std::filesystem::path RuntimeDir() const { return m_path / "run"; }
    std::filesystem::path ConfigDir() const { return m_config.empty() ? m_path : m_path / m_config; }

    // Sets XDG_RUNTIME_DIR and XDG_CONFIG_HOME to this folder's.
    void Adopt() const;

private:
    std::filesystem::path m_path;
    std::string m_config;
};

} // namespace testsupport
