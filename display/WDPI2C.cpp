/*
 * Answers read and write requests from their bytes alone, without any device behind them, and
 * builds the two requests for the asking side.
 */
#include "display/WDPI2C.h"

#include "core/DebugLog.h"

namespace i2c {

int AnswerI2CRequest(std::span<const BYTE> request, std::vector<BYTE> &answer)
{
    answer.clear();
    if (request.empty())
        return 0;
    request = request.first(std::min(request.size(), kMaxRequest));
    switch (request[0]) {
    case 0: {
        if (request.size() < 3) {
            DebugLog(1, "[QnUI][WDP][I2C] read request of %u bytes dropped\n", static_cast<unsigned>(request.size()));
            return 1;
        }
        // Address and count are taken from the end, so what stands before them may vary in length.
        // In BuildReadRequest they are bytes 7 and 8.
        const BYTE address = request[request.size() - 2];
        const BYTE count = request[request.size() - 1];
        if (address == kEdidAddress) {
            // A status of 0, the count, then the data: a count of 128 gives 130 bytes.
            answer.assign(size_t(count) + 2, 0);
            answer[1] = count;
        } else {
            answer = {0x80};
        }
        return 1;
    }
    case 1:
        if (request.size() < 2) {
            DebugLog(1, "[QnUI][WDP][I2C] write request without a device dropped\n");
            return 2;
        }
        // The top bit marks a refusal, as in the read's 0x80.
        answer = {static_cast<BYTE>(request[1] == kEdidAddress ? 0x01 : 0x81)};
        return 2;
    default: DebugLog(1, "[QnUI][WDP][I2C] request type %u unknown\n", request[0]); return 0;
    }
}

std::vector<BYTE> BuildReadRequest(BYTE address, BYTE count)
{
    return {0x00, 0x01, address, 0x01, 0x00, 0x01, 0x00, address, count};
}

std::vector<BYTE> BuildWriteRequest(BYTE address)
{
    return {0x01, address, 0x01, 0x00};
}

} // namespace i2c
