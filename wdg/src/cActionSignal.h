// One host callback, attached to (and owned by) at most one panel.
#ifndef WDG_CACTIONSIGNAL_H
#define WDG_CACTIONSIGNAL_H

#include "wdg.h"

namespace wdg {

class cActionSignal : public IActionSignal {
public:
    explicit cActionSignal(ActionCallback callback);

    ActionCallback getCallback() override;                       // IActionSignal::getCallback
    void setCallback(ActionCallback callback) override;          // IActionSignal::setCallback
    bool fire(IPanel* sender, int event, int value) override;    // IActionSignal::fire
    virtual ~cActionSignal() = default;

private:
    ActionCallback callback_;
};

}  // namespace wdg

#endif
