// A small JSON reader for the tests' data files: objects, arrays, numbers, strings, true, false, null.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace json {

// A parsed node, tagged by type. Only the member that goes with the type is filled; the others
// keep their defaults, so reading a node as the wrong kind gives 0, false or empty text rather
// than an error.
struct Value {
    enum Type { Null, Bool, Number, String, Array, Object } type = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Value> items;
    std::map<std::string, Value> fields;

    bool has(const std::string& key) const { return fields.count(key) != 0; }
    // Throws on a missing key, so ask has() first for an optional field. A node that is not an
    // object has no fields and throws too. The reference lives only as long as this Value.
    const Value& operator[](const std::string& key) const {
        auto it = fields.find(key);
        if (it == fields.end()) throw std::runtime_error("no field " + key);
        return it->second;
    }
    const Value& operator[](std::size_t i) const { return items.at(i); }
    std::size_t size() const { return type == Array ? items.size() : fields.size(); }
    float f() const { return static_cast<float>(number); }
    // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    int i() const { return static_cast<int>(number); }
};

class Parser {
public:
    explicit Parser(const std::string& s) : m_s(s) {}
    Value parse() {
        Value v = value();
        space();
        // Only white space may follow the top value, so "1 2" fails here.
        if (m_at != m_s.size()) fail();
        return v;
    }

private:
    void fail() const { throw std::runtime_error("bad JSON at " + std::to_string(m_at)); }
    void space() {
        while (m_at < m_s.size() && (m_s[m_at] == ' ' || m_s[m_at] == '\n' || m_s[m_at] == '\r' || m_s[m_at] == '\t'))
            ++m_at;
    }
    // Skips white space before it looks, and that skip stays even when the answer is false.
    // Callers can therefore try one character after another without calling space() themselves.
    bool take(char c) {
        space();
        if (m_at < m_s.size() && m_s[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    bool word(const char* w) {
        const std::string s(w);
        // compare() cuts the range at the end of the text, so a word that is cut short just
        // differs. m_at moves only on a match, which lets value() try the next word from the same
        // place.
        if (m_s.compare(m_at, s.size(), s) != 0) return false;
        m_at += s.size();
        return true;
    }
    std::string string() {
        if (!take('"')) fail();
        std::string out;
        while (m_at < m_s.size() && m_s[m_at] != '"') {
            if (m_s[m_at] == '\\') ++m_at;
            out += m_s[m_at++];
        }
        if (!take('"')) fail();
        return out;
    }
    Value value() {
        space();
        Value v;
        if (m_at >= m_s.size()) fail();
        const char c = m_s[m_at];
        if (c == '{') {
            ++m_at;
            v.type = Value::Object;
            if (take('}')) return v;
            do {
                space();
                const std::string key = string();
                if (!take(':')) fail();
                // Recursion handles nesting. A repeated key overwrites the earlier value, so the
                // last one wins.
                v.fields[key] = value();
            } while (take(','));
            if (!take('}')) fail();
        } else if (c == '[') {
            ++m_at;
            v.type = Value::Array;
            if (take(']')) return v;
            do v.items.push_back(value());
            while (take(','));
            if (!take(']')) fail();
        } else if (c == '"') {
            v.type = Value::String;
            v.text = string();
        } else if (word("true")) {
            v.type = Value::Bool;
            v.boolean = true;
        } else if (word("false")) {
            v.type = Value::Bool;
        } else if (word("null")) {
            v.type = Value::Null;
        } else {
            char* end = nullptr;
            v.type = Value::Number;
            v.number = std::strtod(m_s.c_str() + m_at, &end);
            // strtod leaves end at the start when it could read no number, which is how an unknown
            // character is caught.
            if (end == m_s.c_str() + m_at) fail();
            m_at = static_cast<std::size_t>(end - m_s.c_str());
        }
        return v;
    }

    // A reference, not a copy: the text must outlive the Parser. The free parse() keeps to this by
    // using the Parser within one expression.
    const std::string& m_s;
    std::size_t m_at = 0;
};

inline Value parse(const std::string& s) { return Parser(s).parse(); }

}  // namespace json
