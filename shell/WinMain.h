#pragma once
// The program's start: one instance per session, the library, the 32 windows,
// the message loop.
#include "platform/win32/Types.h"

#include <string>

// The single-instance mutex, one per user session.
inline constexpr const char *kSingleInstanceMutex = "QX84";

// The command line without the program's name, as one text.
std::string CommandLineText(int argc, char **argv);

// "-s" in any letter case, and nothing else, starts without the main window.
bool IsSilentStart(const char *commandLine);

// Creates the windows in their fixed order through the application object.
void CreateApplicationForms();

// Ends the threads the windows started and joins every thread CreateThread
// started: after the windows went, and as the process exits.
void EndProgramThreads();

// The program has begun to end: no window of it answers to the title any
// more, so that a start that comes meanwhile does not wake it and waits for
// the lock instead.
void DropTheTitle();

// Returns once the program has ended: its windows, the library and its
// threads gone, and the single-instance lock let go last. 0, or 1 when a
// second start could neither wake the running instance nor take its place.
int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
