// QnUIReLaunch FILE "TITLE" [PROGRAM]
//
// Started by the utility after it switched the adapter's operation mode:
// tells the running utility (its main window has TITLE) to exit, waits until
// it has gone, then starts PROGRAM, or FILE when no program is named, from
// this program's own folder. Exit code 0 when the program was started, 1 when
// the utility did not end or the program could not be started, 2 for a bad
// command line.
#include "tools/QnUIReLaunch/Relaunch.h"

#include <cstdio>

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    relaunch::Request request;
    std::string error;
    if (!relaunch::ParseArguments(args, request, error)) {
        std::fprintf(stderr, "QnUIReLaunch: %s\n", error.c_str());
        return 2;
    }
    std::fprintf(stderr, "QnUIReLaunch: ending \"%s\" (%s), then starting %s\n", request.title.c_str(),
                 request.ownFile.c_str(), request.program.c_str());
    if (!relaunch::EndRunningInstance(request.title, std::chrono::seconds(30))) {
        std::fprintf(stderr, "QnUIReLaunch: \"%s\" did not end; %s not started\n", request.title.c_str(),
                     request.program.c_str());
        return 1;
    }
    const unsigned started = relaunch::StartProgram(request.program);
    if (started <= 31) {
        std::fprintf(stderr, "QnUIReLaunch: %s could not be started (%u)\n", request.program.c_str(), started);
        return 1;
    }
    return 0;
}
