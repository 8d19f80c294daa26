/*
 * Keeps a table of colours by scheme index: a read outside 0 to SC_COUNT - 1 gives an empty
 * colour, and a write there does nothing.
 */
#include "wdg.h"

namespace wdg {

// Unnamed until the scheme manager names it.
ColorScheme::ColorScheme() : name(nullptr) {}

static bool inRange(eSchemeColor index)
{
    return index >= 0 && index < SC_COUNT;
}

Color ColorScheme::get(eSchemeColor index)
{
    return inRange(index) ? colors[index] : Color();
}

void ColorScheme::set(eSchemeColor index, Color colour)
{
    if (inRange(index))
        colors[index] = colour;
}

ColorScheme& ColorScheme::operator=(const ColorScheme& other)
{
    for (int i = 0; i < SC_COUNT; ++i)
        colors[i] = other.colors[i];
    name = other.name;
    return *this;
}

}  // namespace wdg
