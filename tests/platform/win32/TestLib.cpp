// A small library for the loader tests: two entry points, one declared absent.
#include "platform/win32/Types.h"

QN_EXPORT int QnTestAnswer(void)
{
    return 42;
}

QN_EXPORT int QnTestLeftOut(void)
{
    return 7;
}

QN_EXPORT const char *const *QnAbsentExports(void)
{
    static const char *const absent[] = {"QnTestLeftOut", nullptr};
    return absent;
}
