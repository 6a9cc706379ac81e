#pragma once
// Trouble with the settings store, and with the other files the program
// keeps (QnTellFileProblem), told to the user: once in the log, and in the
// program's message box.
#include <string>

class TComponent;
struct QnRegStoreProblem;

// What the user is told about a problem.
std::string StoreProblemText(const QnRegStoreProblem &problem);

// Main thread, once the main window exists (it owns the timer). From here
// on every problem of the store and of the files, those found before among
// them, is logged when it reaches the main thread and shown once the message
// loop runs and no other message is up, one box after the other.
void StartStoreProblemReports(TComponent *owner);
// Main thread, when the main window goes.
void StopStoreProblemReports();

// Why changes to the settings store stay in memory, once the reports have
// started and a problem said so ("PATH: REASON"); empty while they are
// saved. Known as soon as the store call that found it returns. Any thread.
std::string StoreNotSavedReason();
