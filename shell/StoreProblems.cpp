#include "shell/StoreProblems.h"

#include "core/DebugLog.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/MainThread.h"
#include "platform/win32/Debug.h"
#include "platform/win32/Files.h"
#include "platform/win32/Registry.h"
#include "ui/MessageBoxDialog.h"
#include "ui/MessageHelpers.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// How often a waiting message looks whether the box is free.
constexpr unsigned kWaitMs = 100;

// Main thread only. Each waiting text with the log's name for its source.
TTimer *g_timer = nullptr;
std::vector<std::pair<const char *, std::string>> g_texts;

// Any thread.
std::mutex g_notSavedMutex;
std::string g_notSaved;

// Problems after which the store keeps its changes in memory only.
std::string NotSavedBy(const QnRegStoreProblem &problem)
{
    switch (problem.kind) {
    case QnRegStoreProblem::NotRead:
    case QnRegStoreProblem::NotSaved: return problem.path + ": " + problem.reason;
    case QnRegStoreProblem::Unreadable:
    case QnRegStoreProblem::Partial:
        if (problem.keptAs.empty() && !problem.keepFailure.empty())
            return problem.path + ": it could not be kept aside (" + problem.keepFailure + ")";
        break;
    case QnRegStoreProblem::LinkLeftAlone: break;
    }
    return {};
}

void NoteNotSaved(const std::string &reason)
{
    std::lock_guard<std::mutex> lock(g_notSavedMutex);
    g_notSaved = reason;
}

std::string FileName(const std::string &path)
{
    return path.substr(path.rfind('/') + 1);
}

// Once the program is ending no box may hold it up: what waits is said on
// standard error, whatever DebugMode is (the log went there already when it
// is on).
void SayWaitingOnStandardError()
{
    for (const auto &[source, text] : g_texts)
        if (!DebugLogEnabled(1))
            OutputDebugStringA(("[QnUI] " + std::string(source) + ": " + QnOneLine(text) + "\n").c_str());
    g_texts.clear();
}

// One message at a time: the box holds a few lines.
void ShowWaiting()
{
    if (g_timer && Application->Terminated) {
        SayWaitingOnStandardError();
        g_timer->Enabled = false;
        return;
    }
    // Another message is up: this one waits until it has gone.
    if (!g_timer || (FormMessageBox && FormMessageBox->Visible))
        return;
    if (g_texts.empty()) {
        g_timer->Enabled = false;
        return;
    }
    const std::string text = g_texts.front().second;
    g_texts.erase(g_texts.begin());
    ShowMessageBox(text, 0);
}

void Wait(const char *source, const std::string &text)
{
    if (!g_timer)
        return;
    DebugLog(1, "[QnUI] %s: %s\n", source, text.c_str());
    g_texts.emplace_back(source, text);
    g_timer->Enabled = true;
}

void Arrived(const QnRegStoreProblem &problem)
{
    Wait("Settings store", StoreProblemText(problem));
}

// What another file the program keeps told.
void ArrivedAboutFile(const std::string &text)
{
    Wait("Files", text);
}

} // namespace

std::string StoreProblemText(const QnRegStoreProblem &problem)
{
    const std::string kept = !problem.keptAs.empty()       ? " The file was kept as " + FileName(problem.keptAs) + "."
                             : problem.keepFailure.empty() ? " The file is left as it is."
                                                           : " The file could not be kept aside (" +
                                                                 problem.keepFailure + "), so no change is saved.";
    switch (problem.kind) {
    case QnRegStoreProblem::Unreadable:
        return "The settings in " + problem.path + " could not be read (" + problem.reason +
               "). The program starts on its defaults." + kept;
    case QnRegStoreProblem::Partial:
        return "Part of the settings in " + problem.path + " could not be read (" + problem.reason +
               "); the rest is used." + kept;
    case QnRegStoreProblem::NotRead:
        return "The settings in " + problem.path + " could not be read (" + problem.reason +
               "): the stored profiles are not used, and the program starts on its defaults. Changes cannot be "
               "saved there either; they are kept until the program ends.";
    case QnRegStoreProblem::LinkLeftAlone:
        return "The settings store does not use " + problem.path + " (" + problem.reason + ").";
    case QnRegStoreProblem::NotSaved: break;
    }
    return "Changes to the settings cannot be saved (" + problem.path + ": " + problem.reason +
           "). They are kept until the program ends.";
}

void StartStoreProblemReports(TComponent *owner)
{
    if (g_timer)
        return;
    g_timer = new TTimer(owner);
    g_timer->Enabled = false;
    g_timer->Interval = kWaitMs;
    g_timer->OnTimer = [](TObject *) { ShowWaiting(); };
    NoteNotSaved({});
    QnRegSetProblemHandler([](const QnRegStoreProblem &problem) {
        // Known at once: the caller of the store call may need it before the
        // report reaches the main thread.
        if (const std::string why = NotSavedBy(problem); !why.empty())
            NoteNotSaved(why);
        RunOnMainThread([problem] { Arrived(problem); });
    });
    QnSetFileProblemHandler([](const std::string &text) { RunOnMainThread([text] { ArrivedAboutFile(text); }); });
}

void StopStoreProblemReports()
{
    QnRegSetProblemHandler(nullptr);
    QnSetFileProblemHandler(nullptr);
    SayWaitingOnStandardError();
    g_timer = nullptr; // goes with its owner
    g_texts.clear();
    NoteNotSaved({});
}

std::string StoreNotSavedReason()
{
    std::lock_guard<std::mutex> lock(g_notSavedMutex);
    return g_notSaved;
}
