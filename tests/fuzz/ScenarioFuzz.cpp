// The scenario file of the simulated world.
#include "FuzzSupport.h"

#include "sim/world/Scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = fuzz::Folder() + "/QnSim.ini";
    fuzz::WriteFile(path, fuzz::Bytes(data, size));
    std::string error;
    const std::optional<sim::Scenario> scenario = sim::LoadScenario(path, error);
    // A file is read or refused with its reason, never both or neither.
    if (scenario.has_value() == !error.empty())
        std::abort();
    return 0;
}
