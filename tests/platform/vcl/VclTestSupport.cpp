#include "VclTestSupport.h"

#include <cstdlib>
#include <filesystem>

void VclTest::SetUp() {
    auto base = std::filesystem::temp_directory_path() / "qnvcl-test-XXXXXX";
    std::string tmpl = base.string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    std::filesystem::create_directories(dir + "/run");
    std::filesystem::permissions(dir + "/run", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    Application->Initialize();
    SetDialogHook(&dialogs);
}

void VclTest::TearDown() {
    Application->DestroyForms();
    Application->OnException = nullptr;
    SetDialogHook(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

bool VclTest::WaitFor(const std::function<bool()> &done, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Application->ProcessMessages();
        if (done()) return true;
        // Sleep on the event loop until something happens (a timer, a posted message).
        TTimer guard(nullptr);
        guard.Interval = 20;
        bool fired = false;
        guard.OnTimer = [&](TObject *) { fired = true; };
        while (!fired && !done()) Application->HandleMessage();
    }
    return true;
}
