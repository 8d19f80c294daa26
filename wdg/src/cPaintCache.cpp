#include "cPaintCache.h"

#include <cstring>
#include <tuple>
#include <utility>

#include "cWidget.h"
#include "host.h"

namespace wdg {

bool g_paintDirty = true;

namespace {

// The pass being painted and the host's own functions, for the wrappers; null outside
// paintThrough.
cPaintCache* s_active = nullptr;
const wdg_host_t* s_real = nullptr;
void (*s_verifier)(const char*) = nullptr;

const uint32_t NO_TEXT = 0xFFFFFFFFu;
// Quads are four corners of two coordinates each.
const int QUAD_FLOATS = 8;

uint32_t bits(float v)
{
    uint32_t w;
    std::memcpy(&w, &v, sizeof w);
    return w;
}

float fromBits(uint32_t w)
{
    float v;
    std::memcpy(&v, &w, sizeof v);
    return v;
}

}  // namespace

// One host call as a pass makes it: RECORD sends it to the host and keeps it with its
// answers; FOLLOW checks it against the kept one and answers from there.
struct cPaintCache::Call {
    cPaintCache& c;

    explicit Call(uint32_t op) : c(*s_active) { word(op, "a different host function"); }

    bool live() const { return c.mode_ == RECORD; }

    void word(uint32_t w, const char* what)
    {
        if (c.mode_ == RECORD) {
            c.words_.push_back(w);
            return;
        }
        if (c.diverged_)
            return;
        if (c.read_ >= c.words_.size() || c.words_[c.read_] != w) {
            c.mismatch(what);
            return;
        }
        ++c.read_;
    }
    // The answer kept at the read position (FOLLOW), or 0 past a divergence.
    uint32_t kept()
    {
        if (c.diverged_ || c.read_ >= c.words_.size())
            return 0;
        return c.words_[c.read_++];
    }

    // Arguments, in order.
    void arg(float v) { word(bits(v), "a different number"); }
    void arg(int v) { word(static_cast<uint32_t>(v), "a different number"); }
    void arg(uint32_t v) { word(v, "a different font"); }
    void arg(uint16_t v) { word(v, "a different image"); }
    void arg(re_blendmode_e v) { word(static_cast<uint32_t>(v), "a different blend mode"); }
    void arg(const float* quad)
    {
        for (int i = 0; i < QUAD_FLOATS; ++i)
            word(bits(quad[i]), "a different quad");
    }
    void arg(const char* text)
    {
        if (c.mode_ == RECORD) {
            if (!text) {
                c.words_.push_back(NO_TEXT);
                return;
            }
            c.words_.push_back(static_cast<uint32_t>(c.strings_.size()));
            c.strings_.append(text, std::strlen(text) + 1);
            return;
        }
        if (c.diverged_)
            return;
        uint32_t at = c.read_ < c.words_.size() ? c.words_[c.read_] : NO_TEXT;
        bool same = at == NO_TEXT ? !text
                                  : text && at < c.strings_.size() && std::strcmp(c.strings_.c_str() + at, text) == 0;
        if (!same) {
            c.mismatch("a different text");
            return;
        }
        if (text) {
            size_t end = at + std::strlen(text) + 1;
            if (end > c.stringsRead_)
                c.stringsRead_ = end;
        }
        ++c.read_;
    }
    void arg(float*) {}  // answers, below

    // The answers written through pointers: whether there is one and what it held before
    // the call, then what the host left there.
    template <class T>
    void before(T) {}
    void before(float* out)
    {
        word(out ? 1 : 0, "a different answer pointer");
        word(out ? bits(*out) : 0, "a different value before the answer");
    }
    template <class T>
    void after(T) {}
    void after(float* out)
    {
        if (c.mode_ == RECORD) {
            c.words_.push_back(out ? bits(*out) : 0);
            return;
        }
        uint32_t w = kept();
        if (out)
            *out = fromBits(w);
    }
    float result(float v)
    {
        if (c.mode_ == RECORD) {
            c.words_.push_back(bits(v));
            return v;
        }
        return fromBits(kept());
    }
    int result(int v)
    {
        if (c.mode_ == RECORD) {
            c.words_.push_back(static_cast<uint32_t>(v));
            return v;
        }
        return static_cast<int>(kept());
    }

    // The call is over; after the last call to follow, the rest of the pass is recorded.
    void done()
    {
        if (c.mode_ != FOLLOW || c.followLeft_ < 0 || --c.followLeft_ > 0)
            return;
        // The kept calls after this one go; so do their texts, which follow those checked.
        c.words_.resize(c.read_);
        c.strings_.resize(c.stringsRead_);
        c.mode_ = RECORD;
    }
};

namespace {

// The wrapper of host function Slot, numbered Op in the kept calls.
template <class Fn, Fn wdg_host_t::*Slot, uint32_t Op>
struct Wrapped;

template <class R, class... A, R (*wdg_host_t::*Slot)(A...), uint32_t Op>
struct Wrapped<R (*)(A...), Slot, Op> {
    static R call(A... a)
    {
        cPaintCache::Call call(Op);
        (call.arg(a), ...);
        (call.before(a), ...);
        if constexpr (std::is_void_v<R>) {
            if (call.live())
                (s_real->*Slot)(a...);
            (call.after(a), ...);
            call.done();
        } else {
            R r{};
            if (call.live())
                r = (s_real->*Slot)(a...);
            (call.after(a), ...);
            r = call.result(r);
            call.done();
            return r;
        }
    }
};

// The wrapper of a host function that a kept pass cannot send again: made while recording,
// it keeps the pass from being kept; met while following a kept pass, the pass has gone
// another way than the kept one.
template <class Fn, Fn wdg_host_t::*Slot>
struct Unrepeatable;

template <class R, class... A, R (*wdg_host_t::*Slot)(A...)>
struct Unrepeatable<R (*)(A...), Slot> {
    static R call(A... a)
    {
        if (!cPaintCache::noteUnrepeatableCall())
            return R();
        return (s_real->*Slot)(a...);
    }
};

// Reading kept calls back for a replay.
struct Reader {
    std::vector<uint32_t>& words;
    const std::string& strings;
    size_t at;
    uint32_t next() { return words[at++]; }
};

// One argument of a replayed call: read in order, then handed to the host. Answers written
// through pointers are read (whether there is one, the value before) after every argument,
// and checked after the call.
template <class T>
struct Held {
    T v;
    explicit Held(Reader& r) : v(static_cast<T>(r.next())) {}
    void readBefore(Reader&) {}
    T get() { return v; }
    bool checkAfter(Reader&) { return true; }
};
template <>
struct Held<float> {
    float v;
    explicit Held(Reader& r) : v(fromBits(r.next())) {}
    void readBefore(Reader&) {}
    float get() { return v; }
    bool checkAfter(Reader&) { return true; }
};
template <>
struct Held<const float*> {
    float v[QUAD_FLOATS];
    explicit Held(Reader& r)
    {
        for (float& f : v)
            f = fromBits(r.next());
    }
    void readBefore(Reader&) {}
    const float* get() { return v; }
    bool checkAfter(Reader&) { return true; }
};
template <>
struct Held<const char*> {
    const char* v;
    explicit Held(Reader& r)
    {
        uint32_t at = r.next();
        v = at == NO_TEXT ? nullptr : r.strings.c_str() + at;
    }
    void readBefore(Reader&) {}
    const char* get() { return v; }
    bool checkAfter(Reader&) { return true; }
};
template <>
struct Held<float*> {
    bool present = false;
    float v = 0.0f;
    explicit Held(Reader&) {}
    void readBefore(Reader& r)
    {
        present = r.next() != 0;
        v = fromBits(r.next());
    }
    float* get() { return present ? &v : nullptr; }
    // Keeps the new answer; false when it differs from the kept one.
    bool checkAfter(Reader& r)
    {
        uint32_t& kept = r.words[r.at++];
        uint32_t now = present ? bits(v) : 0;
        bool same = kept == now;
        kept = now;
        return same;
    }
};

template <class R>
bool keepResult(Reader& r, R value)
{
    uint32_t now;
    if constexpr (std::is_same_v<R, float>)
        now = bits(value);
    else
        now = static_cast<uint32_t>(value);
    uint32_t& kept = r.words[r.at++];
    bool same = kept == now;
    kept = now;
    return same;
}

template <class Fn, Fn wdg_host_t::*Slot>
struct Replayed;

template <class R, class... A, R (*wdg_host_t::*Slot)(A...)>
struct Replayed<R (*)(A...), Slot> {
    // Sends one kept call (its operation word already read); false when an answer differs,
    // the new one then kept in its place.
    static bool send(const wdg_host_t& host, Reader& r) { return sendAll(host, r, std::index_sequence_for<A...>{}); }

    template <size_t... I>
    static bool sendAll(const wdg_host_t& host, Reader& r, std::index_sequence<I...>)
    {
        std::tuple<Held<A>...> held{Held<A>(r)...};  // a braced list is read in order
        (std::get<I>(held).readBefore(r), ...);
        bool same = true;
        if constexpr (std::is_void_v<R>) {
            (host.*Slot)(std::get<I>(held).get()...);
            ((same = std::get<I>(held).checkAfter(r) && same), ...);
        } else {
            R value = (host.*Slot)(std::get<I>(held).get()...);
            ((same = std::get<I>(held).checkAfter(r) && same), ...);
            same = keepResult(r, value) && same;
        }
        return same;
    }
};

// The host functions a pass sends again, with their operation numbers.
#define WDG_REPEATABLE_CALLS(X)      \
    X(R_SetBlendMode, 1)             \
    X(R_SetColor, 2)                 \
    X(R_SetColorCode, 3)             \
    X(R_DrawImage, 4)                \
    X(R_DrawImageQuad, 5)            \
    X(R_DrawImageRegion, 6)          \
    X(R_DrawFill, 7)                 \
    X(R_DrawChar, 8)                 \
    X(R_GetCharWidth, 9)             \
    X(R_DrawString, 10)              \
    X(R_DrawStringInBox, 11)         \
    X(R_DrawStringInBoxSized, 12)    \
    X(R_MeasureString, 13)           \
    X(R_MeasureStringInBox, 14)      \
    X(R_CountPrintableChars, 15)     \
    X(R_DrawStringSized, 16)         \
    X(R_MeasureStringSized, 17)      \
    X(R_MeasureStringInBoxSized, 18) \
    X(R_SetFontStyle, 19)            \
    X(R_SetScissor, 20)

// The other host functions the toolkit calls, except the three with a format and a variable
// argument list (the paths that print during a pass say so themselves, noteUnrepeatable).
#define WDG_UNREPEATABLE_CALLS(X) \
    X(Mem_AllocTagged)            \
    X(Mem_FreeBlock)              \
    X(Mem_CopyString)             \
    X(Mem_FreeString)             \
    X(Cvar_SetString)             \
    X(Cvar_SetInteger)            \
    X(Cvar_Lookup)                \
    X(Key_FindBoundKey)           \
    X(Key_GetKeyName)             \
    X(R_LoadImage)                \
    X(R_LoadFont)                 \
    X(S_LoadSample)               \
    X(IN_SetTextInput)            \
    X(Lang_Translate)             \
    X(S_PlayInterfaceSound)

// The host's table with every function it has (a missing one stays missing) replaced by
// its wrapper.
wdg_host_t wrapperTable(const wdg_host_t& real)
{
    wdg_host_t table = real;
#define WDG_WRAP(name, op) \
    if (real.name)         \
        table.name = &Wrapped<decltype(wdg_host_t::name), &wdg_host_t::name, op>::call;
    WDG_REPEATABLE_CALLS(WDG_WRAP)
#undef WDG_WRAP
#define WDG_WRAP(name) \
    if (real.name)     \
        table.name = &Unrepeatable<decltype(wdg_host_t::name), &wdg_host_t::name>::call;
    WDG_UNREPEATABLE_CALLS(WDG_WRAP)
#undef WDG_WRAP
    return table;
}

}  // namespace

void cPaintCache::setVerifier(void (*onMismatch)(const char*))
{
    s_verifier = onMismatch;
}

void cPaintCache::noteUnrepeatable()
{
    noteUnrepeatableCall();
}

bool cPaintCache::noteUnrepeatableCall()
{
    cPaintCache* c = s_active;
    if (!c)
        return true;
    if (c->mode_ == RECORD) {
        c->tainted_ = true;
        return true;
    }
    // A kept pass never made such a call: following it is no longer possible.
    c->mismatch("a call that is never kept");
    return !c->dry_;
}

void cPaintCache::mismatch(const char* what)
{
    if (diverged_)
        return;
    diverged_ = true;
    tainted_ = true;
    if (s_verifier)
        s_verifier(what);
    if (!dry_) {
        // The calls followed so far were made; the rest go to the host as the tree makes them.
        mode_ = RECORD;
    }
}

void cPaintCache::paintThrough(cWidget& root, int follow, bool dry)
{
    wdg_host_t real = g_host;
    mode_ = follow != 0 ? FOLLOW : RECORD;
    followLeft_ = follow;
    read_ = 0;
    stringsRead_ = 0;
    dry_ = dry;
    diverged_ = false;
    tainted_ = false;
    if (mode_ == RECORD) {
        words_.clear();
        strings_.clear();
    }
    s_real = &real;
    s_active = this;
    g_host = wrapperTable(real);
    root.paintChildren();
    g_host = real;
    s_active = nullptr;
    s_real = nullptr;
    if (dry && !diverged_ && read_ != words_.size())
        mismatch("fewer host calls");
}

int cPaintCache::replay()
{
    Reader r{words_, strings_, 0};
    int index = 0;
    while (r.at < words_.size()) {
        bool same = true;
        switch (r.next()) {
#define WDG_SEND(name, op)                                                                \
    case op:                                                                              \
        same = Replayed<decltype(wdg_host_t::name), &wdg_host_t::name>::send(g_host, r); \
        break;
            WDG_REPEATABLE_CALLS(WDG_SEND)
#undef WDG_SEND
        default:
            // Never kept; a recording that holds it is not sent again.
            kept_ = false;
            return index;
        }
        if (!same)
            return index;
        ++index;
    }
    return -1;
}

void cPaintCache::paint(cWidget& root)
{
    if (!cWidget::cachingEnabled()) {
        kept_ = false;
        root.paintChildren();
        return;
    }
    if (kept_ && !g_paintDirty) {
        if (s_verifier)
            paintThrough(root, -1, true);
        int differs = replay();
        ++replayedFrames_;
        if (differs < 0)
            return;
        if (!kept_) {
            // A damaged recording: the calls sent so far cannot be followed, nor taken back.
            g_paintDirty = false;
            paintThrough(root, 0, false);
            kept_ = !tainted_ && !g_paintDirty;
            return;
        }
        // Calls up to the differing one are made; the tree paints them again unseen and
        // goes on from there.
        g_paintDirty = false;
        paintThrough(root, differs + 1, false);
    } else {
        g_paintDirty = false;
        paintThrough(root, 0, false);
    }
    kept_ = !tainted_ && !g_paintDirty;
}

}  // namespace wdg
