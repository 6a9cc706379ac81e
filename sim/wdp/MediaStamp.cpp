// What the media plane's two sides share without GStreamer: the frame stamp,
// the clock it carries and whether there is a display.
#include "sim/wdp/Media.h"

#include <cstdlib>
#include <ctime>

namespace wdp {

namespace {

constexpr int kBlock = 16;
constexpr int kPerRow = 24;
constexpr uint8_t kMarker = 0xA5;
constexpr uint64_t kClockMask = (uint64_t{1} << 40) - 1;

} // namespace

std::string H264ProfileName(int profileIdc)
{
    switch (profileIdc) {
    case 66: return "constrained-baseline";
    case 77: return "main";
    case 100: return "high";
    default: return {};
    }
}

std::string H264LevelName(int levelIdc)
{
    if (levelIdc < 10 || levelIdc > 62)
        return {};
    const int major = levelIdc / 10, minor = levelIdc % 10;
    return std::to_string(major) + (minor ? "." + std::to_string(minor) : std::string());
}

bool HaveDisplay()
{
    const char *display = std::getenv("DISPLAY");
    return display && *display;
}

uint64_t MonotonicMicroseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

void WriteStamp(uint8_t *luma, int stride, int width, int height, uint64_t microseconds)
{
    if (width < kBlock * kPerRow || height < 2 * kBlock)
        return;
    const uint64_t bits = (uint64_t{kMarker} << 40) | (microseconds & kClockMask);
    for (int i = 0; i < 48; ++i) {
        const uint8_t value = (bits >> (47 - i)) & 1 ? 235 : 16;
        const int x0 = (i % kPerRow) * kBlock;
        const int y0 = (i / kPerRow) * kBlock;
        for (int y = 0; y < kBlock; ++y)
            for (int x = 0; x < kBlock; ++x)
                luma[(y0 + y) * stride + x0 + x] = value;
    }
}

std::optional<uint64_t> ReadStamp(const uint8_t *luma, int stride, int width, int height)
{
    if (width < kBlock * kPerRow || height < 2 * kBlock)
        return std::nullopt;
    uint64_t bits = 0;
    for (int i = 0; i < 48; ++i) {
        const int x0 = (i % kPerRow) * kBlock + kBlock / 4;
        const int y0 = (i / kPerRow) * kBlock + kBlock / 4;
        unsigned sum = 0;
        for (int y = 0; y < kBlock / 2; ++y)
            for (int x = 0; x < kBlock / 2; ++x)
                sum += luma[(y0 + y) * stride + x0 + x];
        bits = (bits << 1) | (sum / (kBlock * kBlock / 4) > 125 ? 1u : 0u);
    }
    if ((bits >> 40) != kMarker)
        return std::nullopt;
    return bits & kClockMask;
}

} // namespace wdp
