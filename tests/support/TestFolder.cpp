/*
 * Makes a test's temporary folder tree, points the process's XDG variables into it on request, and
 * removes it with the object.
 */
#include "tests/support/TestFolder.h"

#include <cstdlib>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

TestFolder::TestFolder(const std::string &prefix, const std::string &config) : m_config(config)
{
    // mkdtemp writes the real name over the six X, so it needs a writable string, which then holds
    // the path.
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    m_path = pattern;
    fs::create_directory(RuntimeDir());
    fs::permissions(RuntimeDir(), fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(ConfigDir());
}

TestFolder::~TestFolder()
{
    // The error is dropped: a destructor must not throw.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

void TestFolder::Adopt() const
{
    ::setenv("XDG_RUNTIME_DIR", RuntimeDir().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", ConfigDir().c_str(), 1);
}

} // namespace testsupport
