// The host calls of the last paint pass, kept so that a frame in which nothing the painting
// depends on has changed sends the host the same calls again without walking the tree.
#ifndef WDG_CPAINTCACHE_H
#define WDG_CPAINTCACHE_H

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "wdg.h"

namespace wdg {

class cWidget;

// Whether anything a paint pass draws from may have changed since the last pass was kept:
// every operation that changes a widget, the schemes or the input state sets it, and so does
// every update that moves a fade, a caret or a text reveal.
extern bool g_paintDirty;
inline void markPaintDirty() { g_paintDirty = true; }

// Marks the painting dirty when any watched value differs at the end of the scope from what
// it was at its start (an update that moved a fade or a caret).
template <class... T>
class PaintWatch {
public:
    explicit PaintWatch(T&... values) : values_(values...), start_(values...) {}
    ~PaintWatch()
    {
        if (values_ != start_)
            markPaintDirty();
    }
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;

private:
    std::tuple<T&...> values_;
    std::tuple<T...> start_;
};

class cPaintCache {
public:
    cPaintCache() = default;
    cPaintCache(const cPaintCache&) = delete;
    cPaintCache& operator=(const cPaintCache&) = delete;

    // Paints the root's children as cWidget::paintChildren does. When nothing has changed
    // since the kept pass, its calls are sent again instead, each call whose answer the
    // painting uses (measured text, drawn string ends) asked again; from the first answer
    // that differs on, the tree paints the rest itself (its earlier calls already made, and
    // answered as they were), so the host sees the very calls a fresh pass would make.
    void paint(cWidget& root);
    // A call made during the pass that cannot be sent again from a recording (a message, an
    // allocation, a look-up of the host's records): the pass is not kept.
    static void noteUnrepeatable();
    // The same for the wrappers of such host calls; false when the call must not be made
    // (a check without the host).
    static bool noteUnrepeatableCall();
    // Test support: before each replay the tree paints again against the kept pass, without
    // the host, and every difference goes to the handler (null: no check).
    static void setVerifier(void (*onMismatch)(const char* what));
    // How many frames were sent from a kept pass, wholly or up to a changed answer.
    int replayedFrames() const { return replayedFrames_; }

    // The modes the host-call wrappers work in while a pass runs.
    enum Mode { RECORD, FOLLOW };

    // Used by the wrappers of the host's functions, one call at a time.
    struct Call;
    friend struct Call;

private:
    // Sends the kept calls again; returns the number of the first call whose answer differs
    // (its new answer now kept), or -1 when none does.
    int replay();
    // Paints the tree with the host's functions swapped for the recording wrappers; the first
    // `follow` calls are not sent but checked against the kept ones and answered from them.
    void paintThrough(cWidget& root, int follow, bool dry);
    void mismatch(const char* what);

    wdg_host_t real_{};               // the host's table while a pass runs
    std::vector<uint32_t> words_;     // the kept calls: operation, arguments, answers
    std::string strings_;             // the texts the kept calls were given, each ended by a 0
    bool kept_ = false;               // words_ holds a whole pass that may be sent again
    // While a pass runs:
    Mode mode_ = RECORD;
    size_t read_ = 0;                 // FOLLOW: the next word to check
    size_t stringsRead_ = 0;          // FOLLOW: the end of the texts checked so far
    int followLeft_ = 0;              // FOLLOW: calls before switching to RECORD (-1: never)
    bool dry_ = false;                // FOLLOW to the end without the host
    bool diverged_ = false;
    bool tainted_ = false;
    int replayedFrames_ = 0;
};

}  // namespace wdg

#endif
