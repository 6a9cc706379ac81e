// The Wi-Fi Display peer table of QnWLAPI.dll (the driver's side is
// sim/world/Wfd.h).
#include "sim/wlapi/Call.h"
#include "sim/world/Wfd.h"

using namespace sim;
using namespace simwl;

int QNWL_GetWDPTable(WDP_TABLE *pTable)
{
    QNSIM_ENTER(QNWL_GetWDPTable, J::Out(pTable));
    if (!pTable || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    wfd::GetTable(*s, *pTable);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}
