#pragma once
// A test's own simulated machine: its folders, scenario, journal and the
// stand-in loaded from build/bin, with recorders for the call-back codes and
// the window messages the library posts, and qnsimctl against it.
#include "platform/win32/Module.h"
#include "platform/win32/Window.h"
#include "sdk/QnWLAPI.h"
#include "sim/world/Journal.h"
#include "sim/world/World.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace simtest {

namespace fs = std::filesystem;

// Scan-complete call-backs counted, for tests that wait for a scan's end.
inline std::atomic<int> g_scans{0};
inline void ScanDone()
{
    ++g_scans;
}

// Fast timings so the state sequences run in milliseconds.
inline const char *kFastTiming =
    "[Timing]\nScanMs=40\nAssociateMs=20\nAuthMs=20\nDhcpMs=20\nEapTimeoutMs=150\nRetryMs=60\n";

// The call-back the library is given records every code, and answers the
// password-change request with Answer.
struct Callbacks {
    // The world's thread may still call back while the process exits: what
    // it writes is never destroyed.
    struct Store {
        std::mutex mutex;
        std::vector<DWORD> codes;
        std::string answer;
        std::vector<std::thread::id> threads;
    };
    static Store &S()
    {
        static Store *store = new Store;
        return *store;
    }

    static void Record(DWORD code, void *, char *out)
    {
        Store &s = S();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.codes.push_back(code);
        s.threads.push_back(std::this_thread::get_id());
        if ((code & 0xFF) == QS_CBS_CHANGE_PASSWORD_REQUEST && out)
            std::snprintf(out, QNWL_CALLBACK_OUT_SIZE, "%s", s.answer.c_str());
    }
    static std::vector<DWORD> Codes()
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        return S().codes;
    }
    static void Clear()
    {
        Store &s = S();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.codes.clear();
        s.threads.clear();
        s.answer.clear();
    }
    static void Answer(const std::string &text)
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        S().answer = text;
    }
    static std::vector<std::thread::id> Threads()
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        return S().threads;
    }
};

struct MessageRecorder : IMessageTarget {
    std::vector<UINT> messages;
    std::vector<WPARAM> wparams;
    LRESULT HandleWindowMessage(UINT msg, WPARAM wParam, LPARAM) override
    {
        messages.push_back(msg);
        wparams.push_back(wParam);
        return 0;
    }
};

// The entry points the tests call, bound by name as the program binds them.
struct Library {
    HMODULE module = nullptr;
#define QNWL_FN(ret, name, params) PFN_##name name = nullptr;
#include "sdk/QnWLAPIFunctions.inc"
#undef QNWL_FN

    bool Load()
    {
        module = LoadLibraryA((std::string(QN_BIN_DIR) + "/QnWLAPI.dll").c_str());
        if (!module)
            return false;
#define QNWL_FN(ret, fn, params) fn = reinterpret_cast<PFN_##fn>(GetProcAddress(module, #fn));
#include "sdk/QnWLAPIFunctions.inc"
#undef QNWL_FN
        return true;
    }
    ~Library()
    {
        if (module)
            FreeLibrary(module);
    }
};

// The world of a test: its own folder with the per-user folders, journal and
// scenario; the world is read again for each scenario and after the test.
class WorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder.Adopt();
        ::setenv("QNSIM_JOURNAL", Journal().c_str(), 1);
        ::unsetenv("QNSIM_SCENARIO");
    }

    void TearDown() override
    {
        ::unsetenv("QNSIM_SCENARIO");
        ::unsetenv("QNSIM_JOURNAL");
        sim::World::Instance().Reload();
    }

    void UseScenario(const std::string &text)
    {
        const fs::path path = m_dir / "QnSim.ini";
        std::ofstream(path) << text;
        ::setenv("QNSIM_SCENARIO", path.c_str(), 1);
        sim::World::Instance().Reload();
    }

    fs::path Journal() const { return m_dir / "journal.log"; }

    // The journal's lines without their time stamps.
    std::vector<std::string> JournalLines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(Journal());
        for (std::string line; std::getline(in, line);)
            lines.emplace_back(sim::Journal::Body(line));
        return lines;
    }

    // Only the lines of calls: "Name(arguments)".
    std::vector<std::string> JournalCalls() const
    {
        std::vector<std::string> calls;
        for (const std::string &line : JournalLines()) {
            const size_t paren = line.find('(');
            if (paren != std::string::npos && paren > 0 &&
                std::all_of(line.begin(), line.begin() + static_cast<long>(paren),
                            [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }))
                calls.push_back(line);
        }
        return calls;
    }

    bool JournalHas(const std::string &line) const
    {
        const std::vector<std::string> lines = JournalLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    testsupport::TestFolder m_folder{"qnsim-test"};
    const fs::path m_dir = m_folder.Path();
};

// The stand-in loaded as the program loads it, with a window of the test's
// and the recording call-back.
class SimTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        MarkMainThread();
        Callbacks::Clear();
        ASSERT_TRUE(m_lib.Load());
    }

    void TearDown() override
    {
        if (m_wnd)
            DestroyWindowHandle(m_wnd);
        m_wnd = nullptr;
        WorldTest::TearDown();
    }

    // QNWL_Initial with a window of ours, then the first adapter selected
    // with the recording call-back.
    void StartLibrary()
    {
        if (m_wnd)
            DestroyWindowHandle(m_wnd);
        m_wnd = CreateWindowHandle(&m_messages, "sim test");
        ASSERT_EQ(m_lib.QNWL_Initial("Quenor", m_wnd), QNWL_ERROR_SUCCESS);
        std::vector<BYTE> buffer(ADAPTER_LIST_HEADER_SIZE + sizeof(ADAPTER_INFO));
        auto *list = reinterpret_cast<ADAPTER_LIST *>(buffer.data());
        ASSERT_EQ(m_lib.QNWL_GetAvailableAdapters(list, 1), QNWL_ERROR_SUCCESS);
        ASSERT_EQ(list->ulCount, 1u);
        m_adapter = list->Adapter[0];
        ASSERT_EQ(m_lib.QNWL_AdapterSelect(&m_adapter, &Callbacks::Record, m_wnd), 1);
    }

    // Waits, pumping the window messages, until pred holds.
    bool WaitFor(const std::function<bool()> &pred, int ms = 30000)
    {
        return testsupport::WaitUntil(pred, std::chrono::milliseconds(ms),
                                      {.between = [] { DispatchPostedMessages(); }});
    }

    bool WaitForCode(DWORD code, int ms = 30000)
    {
        return WaitFor(
            [&] {
                for (DWORD c : Callbacks::Codes())
                    if (c == code)
                        return true;
                return false;
            },
            ms);
    }

    bool WaitForMessage(UINT msg, int ms = 30000)
    {
        return WaitFor(
            [&] {
                for (UINT m : m_messages.messages)
                    if (m == msg)
                        return true;
                return false;
            },
            ms);
    }

    WLAN_STATUS Status()
    {
        WLAN_STATUS st{};
        m_lib.QNWL_QueryWLANStatus(&st, WLAN_STATUS_SELECT{{0, 0, 0, 0, 0}});
        return st;
    }

    bool WaitForAddress(int ms = 30000)
    {
        return WaitFor(
            [&] {
                const WLAN_STATUS st = Status();
                return st.status == QnStatus_Connected && st.localIP[0] != 0;
            },
            ms);
    }

    // Runs qnsimctl with the arguments; its exit code, and its output.
    int Ctl(const std::vector<std::string> &args, std::string *output = nullptr)
    {
        std::vector<std::string> argv{std::string(QN_BIN_DIR) + "/qnsimctl"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string out;
        testsupport::RunOptions options;
        options.output = &out;
        const int code = testsupport::RunProgram(argv, options);
        if (output)
            *output = out;
        return code;
    }

    Library m_lib;
    MessageRecorder m_messages;
    HWND m_wnd = nullptr;
    ADAPTER_INFO m_adapter{};
};

inline WLANPROFILE MakeProfile(const std::string &ssid, LONG auth, LONG encry, const std::string &key = {})
{
    WLANPROFILE p{};
    p.SSID.SsidLength = static_cast<ULONG>(ssid.size());
    std::memcpy(p.SSID.Ssid, ssid.data(), ssid.size());
    p.enumNetworkType = Ndis802_11Infrastructure;
    p.enumAuthenMode = auth;
    p.enumEncryStatus = encry;
    p.wepDefaultKey = 1;
    if (encry == Ndis802_11WEPEnabled)
        std::snprintf(p.WEPKey1, sizeof p.WEPKey1, "%s", key.c_str());
    else // a 64-digit key fills the field without a terminator
        std::memcpy(p.chPskKey, key.data(), std::min(key.size(), sizeof p.chPskKey));
    p.nPskKeyLen = static_cast<LONG>(key.size());
    return p;
}

} // namespace simtest
