// One refresh of the site survey (the scan list taken, merged into the
// repository, sorted and filled into the list) with 500 access points in
// range: the median of repeated runs. The refresh must keep the selected
// network and the scroll position. Then the window open for ten minutes of
// its two-second ticks, drawn after each: how much the heap grows once the
// rows are drawn.
#include "core/QnwlLib.h"
#include "platform/vcl/Forms.h"
#include "shell/WinMain.h"
#include "station/SiteSurveyForm.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <malloc.h>
#include <time.h>

namespace fs = std::filesystem;

namespace {

constexpr int kAccessPoints = 500;
// An odd count leaves one middle value after sorting: index 41 / 2 = 20, with twenty runs on
// either side, so the median needs no averaging.
constexpr int kRuns = 41;

std::string World()
{
    std::string text = "[World]\nWinOS=51\nAdmin=1\n[Timing]\nScanMs=20\n[Adapter]\nBands=abg\n";
    // 7919 shares no factor with 500, so the names are all different but out of order, which gives
    // the sort real work: i = 0, 1, 2 become Network 000, 419, 338. The BSSID splits i into two
    // bytes, so 300 ends in 01:2C and no two entries collide.
    for (int i = 0; i < kAccessPoints; ++i) {
        char ap[256];
        // Both tables are indexed by i % 5, so an entry added to one needs its partner in the
        // other, and both moduli must change.
        static const char *const kSecurity[] = {"Open", "WPA2PSK", "WPAPSK", "WPA2", "WEP"};
        static const char *const kKeys[] = {"", "Key=pass-phrase-1\n", "Key=pass-phrase-2\n", "", "Key=abcde\n"};
        std::snprintf(ap, sizeof ap,
                      "[AP.N%03d]\nSSID=Network %03d\nBSSID=02:00:00:00:%02X:%02X\nChannel=%d\nSignal=%d\n"
                      "Security=%s\n%s",
                      i, (i * 7919) % kAccessPoints, i / 256, i % 256, 1 + i % 11, -40 - i % 50, kSecurity[i % 5],
                      kKeys[i % 5]);
        text += ap;
    }
    return text;
}

// Only the calling thread is counted; work a refresh hands to another thread would show in the
// wall time alone.
double ThreadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double HeapKb()
{
    // Bytes in use, so freed memory that the allocator holds on to does not count as growth.
    return static_cast<double>(::mallinfo2().uordblks) / 1024.0;
}

// The selection is compared by text rather than by row index, because a refresh may move the
// network to another row. Empty when nothing is selected.
std::string SelectedSsid(TFormSiteSurvey &survey)
{
    TListItem *item = survey.lvApList->Selected;
    return item ? std::string(item->SubItems->Strings[0]) : std::string();
}

} // namespace

int main()
{
    const fs::path dir = fs::temp_directory_path() / ("qnbench-" + std::to_string(::getpid()));
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // library loads. A QT_QPA_PLATFORM already set by the caller is kept.
    std::ofstream(dir / "world.ini") << World();
    ::setenv("QNSIM_SCENARIO", (dir / "world.ini").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

    if (!QNWLAPI.LoadAPI(QN_BIN_DIR "/QnWLAPI.dll")) {
        std::fprintf(stderr, "bench: cannot load the library\n");
        return 1;
    }
    CreateApplicationForms();
    TFormSiteSurvey &survey = *FormSiteSurvey;

    // A scan of the world, taken whole.
    survey.BtnSiteSurveyRescanClick(nullptr);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Ends on a full list or after 20 seconds, so the count is tested again below; a shorter list
    // would make the timings meaningless.
    while (survey.lvApList->Items->Count < kAccessPoints && std::chrono::steady_clock::now() < until) {
        Application->ProcessMessages();
        if (m_bSurveyComplete)
            survey.ForceUpdateBssidList();
    }
    if (survey.lvApList->Items->Count < kAccessPoints) {
        std::fprintf(stderr, "bench: the survey lists %d of %d networks\n",
                     static_cast<int>(survey.lvApList->Items->Count), kAccessPoints);
        return 1;
    }

    // A row in the middle, scrolled into view, so that a refresh which jumps back to the top can
    // be noticed.
    survey.lvApList->ItemIndex = kAccessPoints / 2;
    survey.lvApList->Selected->MakeVisible(false);
    const std::string selected = SelectedSsid(survey);
    const int top = survey.lvApList->TopItem ? survey.lvApList->TopItem->Index : -1;

    // Wall time, and the thread's own CPU time, which a loaded machine
    // disturbs less.
    std::vector<double> ms, cpu;
    for (int i = 0; i < kRuns; ++i) {
        const double cpu0 = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        survey.ForceUpdateBssidList();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpu.push_back(ThreadCpuMs() - cpu0);
    }
    // Sorting breaks the pairing of the two lists: the median wall time and median CPU time may
    // come from different runs.
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    const bool kept = SelectedSsid(survey) == selected;
    const int topAfter = survey.lvApList->TopItem ? survey.lvApList->TopItem->Index : -1;
    std::printf("site survey refresh, %d access points: median %.2f ms (min %.2f, max %.2f, %d runs)\n", kAccessPoints,
                ms[ms.size() / 2], ms.front(), ms.back(), kRuns);
    std::printf("site survey refresh, %d access points, CPU: median %.2f ms (min %.2f, max %.2f)\n", kAccessPoints,
                cpu[cpu.size() / 2], cpu.front(), cpu.back());
    std::printf("selection kept: %s; first visible row %d -> %d\n", kept ? "yes" : "no", top, topAfter);

    // The window open: its ticks every two seconds, each drawn.
    constexpr int kTicks = 300;
    survey.Show();
    // The timer's handler is called directly, so ten minutes of ticks pass without the wait.
    const auto tick = [&survey] {
        survey.TimerSiteSurveyTimer(survey.TimerSiteSurvey);
        survey.Repaint();
        Application->ProcessMessages();
    };
    // Ten ticks before the first reading keep what the first drawings allocate out of the growth.
    for (int i = 0; i < 10; ++i)
        tick();
    const double before = HeapKb();
    for (int i = 0; i < kTicks; ++i)
        tick();
    // 300 ticks of two seconds make 10 minutes, so 50 KB of growth prints as +5.0 KB a minute.
    const double grown = HeapKb() - before;
    std::printf("site survey open, %d access points, %d ticks (%d min): heap %+.0f KB (%+.1f KB a minute)\n",
                kAccessPoints, kTicks, kTicks * 2 / 60, grown, grown / (kTicks * 2 / 60.0));
    Application->DestroyForms();
    fs::remove_all(dir);
    // Only a lost selection fails the run here; the scroll position and heap growth are just
    // printed.
    return kept ? 0 : 1;
}
