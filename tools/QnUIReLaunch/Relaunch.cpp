/*
 * Checks the command line, asks a running window to exit, and starts a program. ParseArguments has
 * to succeed first, because the other two functions work with the title and the program name it
 * put into the Request. EndRunningInstance then waits until the title has gone, and StartProgram
 * should follow only when it returns true, so that the old and the new instance do not run side by
 * side.
 */
#include "tools/QnUIReLaunch/Relaunch.h"

#include "platform/win32/Shell.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"

namespace relaunch {

namespace {

// Slashes and backslashes are refused because they would name another folder, and the quote
// because StartProgram puts the name between quotes, where another one would end it early.
bool PlainFileName(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\\"") == std::string::npos;
}

} // namespace

bool ParseArguments(const std::vector<std::string> &args, Request &request, std::string &error)
{
    if (args.size() != 2 && args.size() != 3) {
        error = "expected FILE \"TITLE\" [PROGRAM]";
        return false;
    }
    // The request is filled in before the checks, so after a false result it may hold values that
    // must not be used. With two arguments the program is the utility's own file, and it goes
    // through the same name check.
    request.ownFile = args[0];
    request.title = args[1];
    request.program = args.size() == 3 ? args[2] : args[0];
    if (request.title.empty()) {
        error = "the window title is empty";
        return false;
    }
    if (!PlainFileName(request.program)) {
        error = "\"" + request.program + "\" is no file name of this folder";
        return false;
    }
    return true;
}

// Looks for the window about every 50 ms. The search comes before the time check, so a title that
// no window has gives true even with a time-out of zero.
bool EndRunningInstance(const std::string &title, std::chrono::milliseconds timeout)
{
    const ULONGLONG start = GetTickCount64();
    ULONGLONG lastAsked = 0;
    bool asked = false;
    for (;;) {
        HWND window = FindWindowA(nullptr, title.c_str());
        if (!window)
            return true;
        const ULONGLONG now = GetTickCount64();
        if (now - start >= static_cast<ULONGLONG>(timeout.count()))
            return false;
        // Asked again now and then, in case the first request came before its loop ran.
        if (!asked || now - lastAsked >= 2000) {
            // Posting returns at once and does not wait for the window to handle the message, so a
            // window that hangs cannot hold up the time-out.
            PostMessageA(window, kMsgTrayExit, 0, 0);
            asked = true;
            lastAsked = now;
        }
        Sleep(50);
    }
}

unsigned StartProgram(const std::string &program)
{
    // The quotes keep a file name with blanks together as one program name.
    const std::string command = "\"" + program + "\"";
    return WinExec(command.c_str(), SW_SHOWNORMAL);
}

} // namespace relaunch
