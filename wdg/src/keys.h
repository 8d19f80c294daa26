// The host's key codes, as the toolkit compares them. Printable characters are their own codes.
#ifndef WDG_KEYS_H
#define WDG_KEYS_H

namespace wdg {

enum eKey {
    KEY_NONE = 0,  // no key: the pointer moved
    KEY_TAB = 9,
    KEY_ENTER = 13,
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_BACKSPACE = 127,
    KEY_UP = 132,
    KEY_DOWN = 133,
    KEY_LEFT = 134,
    KEY_RIGHT = 135,
    KEY_MODIFIER_136 = 136,  // recorded, read by nothing
    KEY_CONTROL = 137,
    KEY_SHIFT = 138,
    KEY_INSERT = 139,
    KEY_DELETE = 140,
    KEY_HOME = 143,
    KEY_END = 144,
    KEY_MOUSE1 = 178,
    KEY_MOUSE2 = 179,
    KEY_MOUSE1_DOUBLE = 186,  // delivered only as a release inside a panel
    KEY_MOUSE2_DOUBLE = 187,
    KEY_SCROLL_FORWARD = 188,
    KEY_SCROLL_BACK = 189,
};

}  // namespace wdg

#endif
