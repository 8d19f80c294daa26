// Pixel metrics are given for an 800 x 600 screen and scaled to the real one.
#ifndef WDG_METRICS_H
#define WDG_METRICS_H

#include <cmath>

namespace wdg {

// floor(screen / base * n + 0.5): the quotient, product and sum in double precision, the sum
// then taken to single precision and floored there.
inline float scaleMetric(int screen, int base, float n)
{
    return std::floor(static_cast<float>(static_cast<double>(screen) / base * n + 0.5));
}

inline float scaleX(int screenWidth, float n) { return scaleMetric(screenWidth, 800, n); }
inline float scaleY(int screenHeight, float n) { return scaleMetric(screenHeight, 600, n); }

// v truncated toward zero, held within the int range; NaN gives 0. Positions computed from
// the host's sizes (row heights, cell sizes, offsets) may be anything.
inline int truncPixel(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483648.0f)
        return 2147483647;
    if (v <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(v);
}

// A horizontal / vertical metric scaled to the running viewport's screen.
float sx(float n);
float sy(float n);

}  // namespace wdg

#endif
