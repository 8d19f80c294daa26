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

// A horizontal / vertical metric scaled to the running viewport's screen.
float sx(float n);
float sy(float n);

}  // namespace wdg

#endif
