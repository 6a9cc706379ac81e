// qntour: starts the program as QnUI starts, then saves a picture of every
// window it created, and of every page of the paged ones, into a folder, and
// lists what does not fit: texts their controls cut, controls their window
// cuts or that lie over each other, list headers their columns cut. Run by
// `scripts/run --tour` under a display of its own.
//
// Then it plays a Wi-Fi Display session in each role as a user would, with
// the simulated television and phone (Sessions.h), and pictures the window
// and the screen while they play.
//
// Usage: qntour FOLDER
// Windows that come up modally on the way (message boxes) are pictured and
// answered. Exit code 0 when every window was pictured and the session ran.
#include "direct/WiFiDirectSettingForm.h"
#include "display/WDPTDLSProgressMsg.h"
#include "display/WiFiDisplayForm.h"
#include "platform/vcl/Vcl.h"
#include "platform/win32/Paths.h"
#include "platform/win32/Sockets.h"
#include "shell/MainForm.h"
#include "shell/WinMain.h"
#include "tools/tour/Geometry.h"
#include "tools/tour/Sessions.h"
#include "tools/tour/TextFit.h"
#include "tools/tour/WindowWalk.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

fs::path g_folder;
int g_pictures = 0;
int g_failures = 0;
std::set<std::string> g_modalsSeen;
// Modal windows the session answers as a user would, not with OK.
std::set<TCustomForm *> g_answeredBySession;

bool WaitFor(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        Application->ProcessMessages();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

void Settle(std::chrono::milliseconds time)
{
    WaitFor([] { return false; }, time);
}

// What the pictures show that does not fit, each told once however many
// pages show it.
struct Findings {
    std::set<std::string> texts, outside, headers;
    std::set<const TCustomForm *> windows;
    std::set<const TFrame *> pages;
} g_found;

void Report(std::set<std::string> &seen, const char *kind, const std::string &line)
{
    if (seen.insert(line).second)
        std::printf("tour: %s: %s\n", kind, line.c_str());
}

void ReportCutTexts(TCustomForm *form)
{
    for (const qntour::CutText &cut : qntour::CutTexts(form))
        Report(g_found.texts, "cut text", qntour::Describe(cut));
}

// The window as pictured, with page in front when it has pages.
void ReportGeometry(TCustomForm *form, const TFrame *page)
{
    for (const qntour::Misplaced &m : qntour::MisplacedControls(form, page)) {
        const char *kind = m.fault == qntour::Fault::Outside      ? "control outside"
                           : m.fault == qntour::Fault::PictureCut ? "picture cut"
                                                                  : "control overlapping";
        Report(g_found.outside, kind, qntour::Describe(m));
    }
    for (const qntour::CutHeader &cut : qntour::CutHeaders(form, page))
        Report(g_found.headers, "cut header", qntour::Describe(cut));
}

// What a person sees of the window: pixels outside its outline are see-through.
// Every picture is looked at for what does not fit, with page in front when
// the window has pages.
bool Save(TCustomForm *form, const std::string &name, const TFrame *page = nullptr)
{
    QWidget *widget = form->Widget();
    if (!widget || form->Width <= 0 || form->Height <= 0) {
        std::fprintf(stderr, "tour: %s has no picture\n", name.c_str());
        ++g_failures;
        return false;
    }
    QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (form->HasRegion()) {
        QImage shaped(shot.size(), QImage::Format_ARGB32);
        shaped.fill(Qt::transparent);
        QPainter painter(&shaped);
        for (const RECT &r : form->RegionRects())
            painter.drawImage(QPoint(r.left, r.top), shot, QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
        painter.end();
        shot = shaped;
    }
    const fs::path file = g_folder / (name + ".png");
    if (!shot.save(QString::fromStdString(file.string()))) {
        std::fprintf(stderr, "tour: cannot write %s\n", file.c_str());
        ++g_failures;
        return false;
    }
    ++g_pictures;
    std::printf("tour: %s\n", file.c_str());
    g_found.windows.insert(form);
    if (page)
        g_found.pages.insert(page);
    ReportCutTexts(form);
    ReportGeometry(form, page);
    return true;
}

// A window that came up modally is pictured once and answered, so the tour goes on.
void AnswerModals()
{
    for (TCustomForm *form : qntour::CreatedForms()) {
        if (!form->IsModal() || !form->Visible || form->ModalResult != mrNone || g_answeredBySession.count(form))
            continue;
        const std::string name = "modal-" + form->Name();
        if (g_modalsSeen.insert(name).second) {
            Settle(200ms);
            Save(form, name);
        }
        form->ModalResult = mrOk;
    }
}

bool HasVisibleControl(TCustomForm *form)
{
    for (int i = 0; i < form->ControlCount; ++i)
        if (form->Controls[i]->Visible)
            return true;
    return false;
}

std::string Numbered(int index, const std::string &name)
{
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%02d-", index);
    return prefix + name;
}

void Tour()
{
    // The start-up connection and the first status ticks fill the main window.
    if (!WaitFor([] { return FormMain && FormMain->Visible; }, 30s))
        std::fprintf(stderr, "tour: the main window did not come up; going on\n");
    WaitFor([] { return FormMain && !std::string(FormMain->lblSSID->Caption).empty(); }, 15s);
    Settle(2s);

    int index = 0;
    for (TCustomForm *form : qntour::CreatedForms()) {
        ++index;
        // Forms with nothing to show (the hidden application form, the resource
        // form that only holds pictures) are no windows anyone sees.
        if (!HasVisibleControl(form))
            continue;
        const bool wasVisible = form->Visible;
        if (!wasVisible)
            form->Show();
        Settle(300ms);
        const std::vector<TFrame *> pages = qntour::PagesOf(form);
        if (pages.empty()) {
            Save(form, Numbered(index, form->Name()));
        } else {
            for (TFrame *page : pages) {
                // A wizard hides the pages its chosen action does not start
                // on; each picture shows its page as that action would.
                const bool pageWasVisible = page->Visible;
                page->Visible = true;
                qntour::BringPageToFront(page);
                Settle(100ms);
                Save(form, Numbered(index, form->Name() + "-" + page->Name()), page);
                page->Visible = pageWasVisible;
            }
        }
        if (!wasVisible)
            form->Hide();
    }
}

// The whole screen, as a person sees it: the program's windows and the
// player window of the simulated television.
bool SaveScreen(const std::string &name)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QPixmap shot = screen ? screen->grabWindow(0) : QPixmap();
    const fs::path file = g_folder / (name + ".png");
    if (shot.isNull() || !shot.save(QString::fromStdString(file.string()))) {
        std::fprintf(stderr, "tour: no picture of the screen for %s\n", name.c_str());
        ++g_failures;
        return false;
    }
    ++g_pictures;
    std::printf("tour: %s\n", file.c_str());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qntour FOLDER\n");
        return 2;
    }
    g_folder = argv[1];
    // Whole lines, in order with what the programs the tour starts write.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::error_code ec;
    fs::create_directories(g_folder, ec);
    qntour::PrepareSessionWorld();

    TTimer answerer(nullptr);
    answerer.Interval = 50;
    answerer.OnTimer = [](TObject *) { AnswerModals(); };
    answerer.Enabled = true;

    TTimer tour(nullptr);
    tour.Interval = 100;
    tour.OnTimer = [&tour](TObject *) {
        // Not from inside a start-up message's loop: that loop could not end
        // while the tour runs, and the program's own boxes would not show.
        for (TCustomForm *form : qntour::CreatedForms())
            if (form->IsModal() && form->Visible)
                return;
        tour.Enabled = false;
        Tour();
        qntour::PlaySessions({.waitFor = WaitFor,
                              .save = [](TCustomForm *form, const std::string &name) { return Save(form, name); },
                              .saveScreen = SaveScreen,
                              .fail = [] { ++g_failures; },
                              .answeredBySession = &g_answeredBySession});
        Application->Terminate();
    };
    tour.Enabled = true;

    char commandLine[] = "";
    WinMain(nullptr, nullptr, commandLine, SW_SHOWNORMAL);
    answerer.Enabled = false;
    Application->DestroyForms();
    qntour::RemoveSessionWorld();
    std::printf("tour: %d pictures in %s\n", g_pictures, g_folder.c_str());
    std::printf("tour: %zu windows, %zu pages, %zu texts cut, %zu controls outside or overlapping, %zu headers cut\n",
                g_found.windows.size(), g_found.pages.size(), g_found.texts.size(), g_found.outside.size(),
                g_found.headers.size());
    return g_failures == 0 && g_pictures > 0 ? 0 : 1;
}
