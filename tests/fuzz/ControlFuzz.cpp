// The world's control socket: what a client sends, framed and executed as
// the server does, on a world with access points and a stored profile.
#include "FuzzSupport.h"

#include "sim/world/ControlProtocol.h"
#include "sim/world/World.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const std::string scenario = fuzz::Folder() + "/QnSim.ini";
    fuzz::WriteFile(scenario, "[Timing]\nScanMs=1\nAssociateMs=1\nAuthMs=1\nDhcpMs=1\nRetryMs=5\n"
                              "[AP.Home]\nSSID=QuenorHome\nBSSID=00:11:22:33:44:55\nChannel=6\nSecurity=WPA2PSK\n"
                              "Cipher=AES\nKey=quenor-home-2026\nWPS=1\n"
                              "[AP.Cafe]\nSSID=Cafe\nChannel=36\nSecurity=Open\n");
    ::setenv("QNSIM_SCENARIO", scenario.c_str(), 1);
    ::unsetenv("QNSIM_JOURNAL");
    sim::World::Instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    sim::World &world = sim::World::Instance();
    // Commands add access points: a fresh world now and then keeps it small.
    static unsigned runs = 0;
    if (++runs % 256 == 0)
        world.Reload();
    const std::string_view received = fuzz::Bytes(data, size);
    std::string reply;
    if (!sim::ControlReply(world, received, false, reply) && !sim::ControlReply(world, received, true, reply))
        std::abort(); // an ended request is always answered
    // One line, "ok..." or "error...".
    if (reply.empty() || reply.find('\n') != reply.size() - 1 ||
        (reply.rfind("ok", 0) != 0 && reply.rfind("error", 0) != 0))
        std::abort();
    return 0;
}
