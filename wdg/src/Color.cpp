/*
 * Stores a colour as four bytes, all zeros meaning empty; each integer component keeps only its
 * low 8 bits, so 256 becomes 0.
 */
#include "wdg.h"

namespace wdg {

Color::Color() : r(0), g(0), b(0), a(0) {}

Color::Color(int r, int g, int b, int a)
    : r(static_cast<uint8_t>(r)), g(static_cast<uint8_t>(g)), b(static_cast<uint8_t>(b)),
      a(static_cast<uint8_t>(a))
{
}

bool Color::isEmpty() const
{
    return r == 0 && g == 0 && b == 0 && a == 0;
}

Color& Color::operator=(const Color& other)
{
    r = other.r;
    g = other.g;
    b = other.b;
    a = other.a;
    return *this;
}

}  // namespace wdg
