// What the call recorders between the module and the Newton layer share: appending a call to
// a log, keeping its float arguments, and reading the log back by name or prefix. A recorder's
// Call has at least `name` and `floats`; `target` where the recorder logs one.
#ifndef PHYSICS_CALL_LOG_H
#define PHYSICS_CALL_LOG_H

#include <initializer_list>
#include <string>
#include <vector>

namespace calllog {

// Appends a call of that name about the target and returns its entry (valid until the log grows).
template <typename Call>
Call& append(std::vector<Call>& calls, const char* name, const void* target)
{
    calls.push_back(Call{});
    calls.back().name = name;
    calls.back().target = target;
    return calls.back();
}

// Appends n floats to the call's float arguments: v[0..n), or zeros when v is NULL.
template <typename Call>
void keepFloats(Call& c, const float* v, int n)
{
    for (int i = 0; i < n; ++i)
        c.floats.push_back(v ? v[i] : 0.0f);
}

// The calls of one name, in order.
template <typename Call>
std::vector<Call> named(const std::vector<Call>& calls, const std::string& name)
{
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.name == name)
            out.push_back(c);
    return out;
}

// The names of every call, in order.
template <typename Call>
std::vector<std::string> names(const std::vector<Call>& calls)
{
    std::vector<std::string> out;
    for (const Call& c : calls)
        out.push_back(c.name);
    return out;
}

// The names of the calls, in order, of the names that start with one of the prefixes.
template <typename Call>
std::vector<std::string> namesStartingWith(const std::vector<Call>& calls, std::initializer_list<const char*> prefixes)
{
    std::vector<std::string> out;
    for (const Call& c : calls)
        for (const char* prefix : prefixes)
            if (c.name.rfind(prefix, 0) == 0) {
                out.push_back(c.name);
                break;
            }
    return out;
}

}  // namespace calllog

#endif
