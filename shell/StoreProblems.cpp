#include "shell/StoreProblems.h"

#include "core/DebugLog.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/MainThread.h"
#include "platform/win32/Files.h"
#include "platform/win32/Registry.h"
#include "ui/MessageBoxDialog.h"
#include "ui/MessageHelpers.h"

#include <string>
#include <vector>

namespace {

// How often a waiting message looks whether the box is free.
constexpr unsigned kWaitMs = 100;

// Main thread only.
TTimer *g_timer = nullptr;
std::vector<std::string> g_texts;

std::string FileName(const std::string &path)
{
    return path.substr(path.rfind('/') + 1);
}

// One message at a time: the box holds a few lines.
void ShowWaiting()
{
    // Another message is up: this one waits until it has gone.
    if (!g_timer || (FormMessageBox && FormMessageBox->Visible))
        return;
    if (g_texts.empty()) {
        g_timer->Enabled = false;
        return;
    }
    const std::string text = g_texts.front();
    g_texts.erase(g_texts.begin());
    ShowMessageBox(text, 0);
}

void Arrived(const QnRegStoreProblem &problem)
{
    if (!g_timer)
        return;
    const std::string text = StoreProblemText(problem);
    DebugLog(1, "[QnUI] Settings store: %s\n", text.c_str());
    g_texts.push_back(text);
    g_timer->Enabled = true;
}

// What another file the program keeps told.
void ArrivedAboutFile(const std::string &text)
{
    if (!g_timer)
        return;
    DebugLog(1, "[QnUI] Files: %s\n", text.c_str());
    g_texts.push_back(text);
    g_timer->Enabled = true;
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
    QnRegSetProblemHandler([](const QnRegStoreProblem &problem) { RunOnMainThread([problem] { Arrived(problem); }); });
    QnSetFileProblemHandler([](const std::string &text) { RunOnMainThread([text] { ArrivedAboutFile(text); }); });
}

void StopStoreProblemReports()
{
    QnRegSetProblemHandler(nullptr);
    QnSetFileProblemHandler(nullptr);
    g_timer = nullptr; // goes with its owner
    g_texts.clear();
}
