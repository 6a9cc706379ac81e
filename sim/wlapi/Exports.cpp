// Every entry point of QnWLAPI.dll; those not yet simulated answer failure.
#include "sdk/QnWLAPIExports.h"
#include "sim/world/Stub.h"
#include "sim/world/World.h"

#define QNWL_FN QNSIM_STUB
#include "sdk/QnWLAPIFunctions.inc"
#undef QNWL_FN

namespace {

const char *const kOwnNames[] = {
#define QNWL_FN QNSIM_NAME
#include "sdk/QnWLAPIFunctions.inc"
#undef QNWL_FN
};

} // namespace

const char *const *QnAbsentExports(void)
{
    return sim::AbsentExports(kOwnNames);
}
