// A toolkit fixture that sends the pointer, keys and clicks through the viewport as the host
// would, and reads back the sounds they play.
#ifndef WDG_TESTS_INPUT_FIXTURE_H
#define WDG_TESTS_INPUT_FIXTURE_H

#include <string>
#include <vector>

#include "cViewport.h"
#include "host.h"
#include "keys.h"
#include "wdg_testhost.h"

namespace wdgtest {

class InputFixture : public testhost::WdgFixture {
protected:
    bool key(int k, bool down, int x = 0, int y = 0) { return wdg::g_viewport->processKey(x, y, down, k); }
    void move(int x, int y) { key(wdg::KEY_NONE, false, x, y); }
    // Moves the pointer there, then presses and releases the button.
    void click(int x, int y, int button = wdg::KEY_MOUSE1)
    {
        move(x, y);
        key(button, true, x, y);
        key(button, false, x, y);
    }
    std::vector<std::string> sounds() const { return host.callsOf({"S_"}); }
};

}  // namespace wdgtest

#endif
