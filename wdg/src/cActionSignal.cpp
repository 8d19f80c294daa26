#include "cActionSignal.h"
#include "cPaintCache.h"

namespace wdg {

// Stands in for a null callback: ignores the event and reports it unhandled.
static int ignoreEvent(int, int)
{
    return 0;
}

cActionSignal::cActionSignal(ActionCallback callback) : callback_(callback ? callback : ignoreEvent) {}

ActionCallback cActionSignal::getCallback()
{
    return callback_;
}

void cActionSignal::setCallback(ActionCallback callback)
{
    markPaintDirty();
    callback_ = callback ? callback : ignoreEvent;
}

bool cActionSignal::fire(IPanel*, int event, int value)
{
    markPaintDirty();
    // Only the low 8 bits of the host's result count.
    return static_cast<uint8_t>(callback_(event, value)) != 0;
}

}  // namespace wdg
