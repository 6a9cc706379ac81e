// The sink's I2C responder over any request: answered within its size or
// dropped, never read past the request.
#include "display/WDPI2C.h"

#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<BYTE> answer;
    const int kind = i2c::AnswerI2CRequest(std::span<const BYTE>(data, size), answer);
    if (kind < 0 || kind > 2 || answer.size() > 257 || (kind == 0 && !answer.empty()))
        std::abort();
    return 0;
}
