// qntrayhost: a notification area for the display named by DISPLAY, for a
// bare X server such as the Xvfb of `scripts/run`. Prints "ready" once
// programs can dock their icons, and serves until killed or the display ends.
#include "tools/trayhost/TrayHost.h"

#include <cstdio>

int main(int argc, char **)
{
    if (argc != 1) {
        std::fprintf(stderr, "usage: qntrayhost\n");
        return 2;
    }
    return trayhost::Run();
}
