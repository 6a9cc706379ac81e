// QnUI: the wireless LAN adapter's configuration and status utility.
#include "platform/vcl/Forms.h"
#include "platform/vcl/Gdi.h"
#include "shell/TermSignal.h"
#include "shell/WinMain.h"

int main(int argc, char **argv)
{
    InstallTermSignal();
    std::string commandLine = CommandLineText(argc, argv);
    const int result = WinMain(nullptr, nullptr, commandLine.data(), SW_SHOWNORMAL);
    // The windows go after the loop has ended and the mutex is released; the
    // main window's destruction takes the library down. The threads the
    // program started end with them.
    Application->DestroyForms();
    EndProgramThreads();
    return result;
}
