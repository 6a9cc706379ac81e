// The Windows version and edition codes come from the scenario.
#include "sdk/QnWLAPIExports.h"
#include "sim/world/Journal.h"
#include "sim/world/World.h"

int QNWL_GetWinOS(void)
{
    sim::Journal::Write("QNWL_GetWinOS", "");
    return sim::Journal::Result(__func__, sim::World::Instance().WinOS());
}

int QNWL_GetWinType(void)
{
    sim::Journal::Write("QNWL_GetWinType", "");
    return sim::Journal::Result(__func__, sim::World::Instance().WinType());
}
