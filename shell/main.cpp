// QnUI: the wireless LAN adapter's configuration and status utility.
#include "platform/vcl/Gdi.h"
#include "shell/TermSignal.h"
#include "shell/WinMain.h"

int main(int argc, char **argv)
{
    InstallTermSignal();
    std::string commandLine = CommandLineText(argc, argv);
    return WinMain(nullptr, nullptr, commandLine.data(), SW_SHOWNORMAL);
}
