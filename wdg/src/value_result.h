// The implementation side of WDG_VALUE_RESULT (wdg.h): a class declares an operation that
// returns a value type with WDG_VALUE_OVERRIDE(Type, name) and defines the plain `Type name()`.
// On Windows the interface's slot takes the caller's result pointer; the override here fills it
// from the plain member, which the toolkit's own code keeps calling.
#ifndef WDG_VALUE_RESULT_H
#define WDG_VALUE_RESULT_H

#include "wdg.h"

#if defined(__MINGW32__)
#define WDG_VALUE_OVERRIDE(Type, name)    \
    Type name();                          \
    Type* name(Type* result) override     \
    {                                     \
        *result = name();                 \
        return result;                    \
    }
#else
#define WDG_VALUE_OVERRIDE(Type, name) Type name() override
#endif

#endif
