// How the recording hosts write a call into their logs: printf-style formatting and quoted
// texts ("null" for a null pointer).
#ifndef TESTHOST_CALL_TEXT_H
#define TESTHOST_CALL_TEXT_H

#include <cstdarg>
#include <cstdio>
#include <string>

namespace testhost {

inline std::string vformat(const char* format, va_list args)
{
    char buffer[4096];
    vsnprintf(buffer, sizeof buffer, format, args);
    return buffer;
}

inline std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string s = vformat(format, args);
    va_end(args);
    return s;
}

inline std::string text(const char* s)
{
    return s ? std::string("\"") + s + "\"" : std::string("null");
}

}  // namespace testhost

#endif
