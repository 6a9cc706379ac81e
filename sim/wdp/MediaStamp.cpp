// What the media plane's two sides share without GStreamer: the frame stamp,
// the clock it carries, the colour a picture shows and whether there is a
// display.
#include "sim/wdp/Media.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace wdp {

namespace {

constexpr int kBlock = 16;
constexpr int kPerRow = 24;
constexpr uint8_t kMarker = 0xA5;
// Forty bits of microseconds wrap after about 12.7 days (2^40 / 10^6 seconds), so a difference
// between a stamp and the full clock has to be taken modulo 2^40.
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
    // The two digits of the number become major and minor, and a zero minor is dropped: 31 gives
    // "3.1", 40 gives "4". Numbers outside 10 to 62 give an empty name.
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
    // The monotonic clock is shared by the processes of one machine and does not jump when the
    // wall clock is set, so times taken in sender and receiver can be compared.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

void WriteStamp(uint8_t *luma, int stride, int width, int height, uint64_t microseconds)
{
    if (width < kBlock * kPerRow || height < 2 * kBlock)
        return;
    // The marker sits in bits 47 to 40 and the clock in bits 39 to 0. Block 0 carries bit 47, so
    // the first eight blocks spell the marker.
    const uint64_t bits = (uint64_t{kMarker} << 40) | (microseconds & kClockMask);
    for (int i = 0; i < 48; ++i) {
        // 235 and 16 are white and black of limited-range luma, the widest gap available, which
        // helps the bits survive lossy encoding.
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
        // Only the inner 8 x 8 pixels of a block are read, 4 in from each edge, because
        // compression smears the borders between black and white blocks.
        const int x0 = (i % kPerRow) * kBlock + kBlock / 4;
        const int y0 = (i / kPerRow) * kBlock + kBlock / 4;
        unsigned sum = 0;
        for (int y = 0; y < kBlock / 2; ++y)
            for (int x = 0; x < kBlock / 2; ++x)
                sum += luma[(y0 + y) * stride + x0 + x];
        // The mean of 64 samples is cut at the middle of 16 and 235: a block that decodes to about
        // 200 is a 1, one at about 40 a 0. Shifting left restores the order in which WriteStamp
        // laid the bits out.
        bits = (bits << 1) | (sum / (kBlock * kBlock / 4) > 125 ? 1u : 0u);
    }
    if ((bits >> 40) != kMarker)
        return std::nullopt;
    return bits & kClockMask;
}

uint32_t CentreColour(const uint8_t *const planes[3], const int strides[3], int width, int height)
{
    constexpr int kSide = 8;
    if (width < kSide || height < kSide)
        return 0;
    // Even, so that the chroma samples cover the same pixels.
    const int x0 = (width / 2 - kSide / 2) & ~1;
    // For a width of 1366, 683 - 4 = 679 is rounded down to 678, and the chroma columns then start
    // at exactly 339.
    const int y0 = (height / 2 - kSide / 2) & ~1;
    double luma = 0, cb = 0, cr = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            luma += planes[0][(y0 + y) * strides[0] + x0 + x];
    for (int y = 0; y < kSide / 2; ++y)
        for (int x = 0; x < kSide / 2; ++x) {
            cb += planes[1][(y0 / 2 + y) * strides[1] + x0 / 2 + x];
            cr += planes[2][(y0 / 2 + y) * strides[2] + x0 / 2 + x];
        }
    luma = luma / (kSide * kSide) - 16;
    cb = cb / (kSide * kSide / 4) - 128;
    cr = cr / (kSide * kSide / 4) - 128;
    // BT.601, limited range: what the encoder's converter produced.
    const auto channel = [](double v) { return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
    // White as a check: luma 235 and chroma 128 become 219, 0 and 0, and 1.164 * 219 = 254.9
    // rounds to 255 in each channel, so the result is 0xFFFFFF.
    const uint32_t r = channel(1.164 * luma + 1.596 * cr);
    const uint32_t g = channel(1.164 * luma - 0.392 * cb - 0.813 * cr);
    const uint32_t b = channel(1.164 * luma + 2.017 * cb);
    return (r << 16) | (g << 8) | b;
}

} // namespace wdp
