// How the recording hosts write a call into their logs: printf-style formatting and quoted
// texts ("null" for a null pointer); how they read the logs back by prefix, and keep texts they
// hand out.
#ifndef TESTHOST_CALL_TEXT_H
#define TESTHOST_CALL_TEXT_H

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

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

// The recorded calls whose names start with one of the prefixes, in order.
inline std::vector<std::string> callsStartingWith(const std::vector<std::string>& calls,
                                                  std::initializer_list<const char*> prefixes)
{
    std::vector<std::string> out;
    for (const std::string& call : calls)
        for (const char* prefix : prefixes)
            if (call.rfind(prefix, 0) == 0) {
                out.push_back(call);
                break;
            }
    return out;
}

// Keeps a text in the store, where it outlives the call, and gives out its characters.
inline const char* keepText(std::deque<std::string>& strings, std::string s)
{
    strings.push_back(std::move(s));
    return strings.back().c_str();
}

}  // namespace testhost

#endif
