#pragma once
// What QnUIReLaunch does, apart from its command line.
#include <chrono>
#include <string>
#include <vector>

namespace relaunch {

// The utility's exit message (MSG_TRAY_EXIT of its main window).
constexpr unsigned kMsgTrayExit = 1038;

struct Request {
    std::string ownFile; // the running utility's file name
    std::string title;   // its main window's title
    std::string program; // what to start once it has ended
};

// The two command forms: FILE TITLE PROGRAM, or FILE TITLE (the utility
// itself again). False with a reason when the arguments are neither, or when
// a program is named with a folder: only programs of our own folder start.
bool ParseArguments(const std::vector<std::string> &args, Request &request, std::string &error);

// Asks the window with the title to exit and waits until no window has that
// title any more. False when it is still there after the time-out.
bool EndRunningInstance(const std::string &title, std::chrono::milliseconds timeout);

// Starts the program from the executable's folder, without a shell. The
// system's result: above 31 when it was started.
unsigned StartProgram(const std::string &program);

} // namespace relaunch
