// A host's view of the toolkit, compiled for the platform's own C++ ABI (clang++ --target=
// i686-pc-windows-msvc, freestanding): every operation of every interface is called through the
// interface's table as a host built with the platform's compiler calls it (thiscall, results of
// value types through a hidden pointer after `this`, overloads in that compiler's table order),
// and each call must return the right value and leave the stack pointer where it was.
//
// Nothing here calls into the library except through the tables: the value types are built
// from their bytes, since their exported members carry GCC's names, not this compiler's.
#include "wdg.h"

#include "abi_report.h"

using namespace wdg;

namespace {

// Where fail() and called() write their results. Both dereference it without a null check, so
// abi_call_every_operation sets it before its first measured call.
AbiReport* g_report;

// Stores the pointer, not a copy, so `text` has to outlive the report's reader. The macros pass
// string literals built with the # operator, which last as long as the module.
void fail(const char* text)
{
    // Once the array is full the text is dropped but the count still rises, so `failures` can
    // exceed the number of stored entries. A reader of `failed` has to stop at ABI_MAX_FAILURES.
    if (g_report->failures < ABI_MAX_FAILURES)
        g_report->failed[g_report->failures] = text;
    g_report->failures++;
}

// Has to be inlined: as a real call it would run below a pushed return address and report its own
// stack level instead of the caller's.
__attribute__((always_inline)) inline uint32_t stackPointer()
{
    uint32_t sp;
    // volatile keeps the two reads around a call separate. The asm has no inputs, so without it
    // the compiler could reuse the first result for the second, and the comparison would then pass
    // whatever the call did.
    __asm__ volatile("movl %%esp, %0" : "=r"(sp));
    return sp;
}

// Compares the stack pointer on both sides of one call. With thiscall the callee pops its own
// stack arguments, so a callee that left a 4-byte argument behind would give an `after` 4 lower
// than `before`.
void called(uint32_t before, uint32_t after, const char* text)
{
    // Counted before the comparison, so `calls` covers passing and failing calls alike.
    g_report->calls++;
    if (before != after)
        fail(text);
}

// One operation whose result is not kept.
#define CALL(expr)                                                       \
    do {                                                                 \
        uint32_t sp_ = stackPointer();                                   \
        expr;                                                            \
        called(sp_, stackPointer(), "stack pointer moved by " #expr);    \
    } while (0)
// One operation whose result initialises `var` (never assigned: Color's assignment is the
// library's own exported member).
#define GET(Type, var, expr)                \
    uint32_t var##Sp_ = stackPointer();     \
    Type var = expr;                        \
    called(var##Sp_, stackPointer(), "stack pointer moved by " #expr)
// Tests a value only: it does not add to `calls`, and the text of the condition itself becomes the
// failure message. Execution goes on after a failure, so later steps still run on whatever state
// the failed one left.
#define CHECK(cond)                         \
    do {                                    \
        if (!(cond))                        \
            fail(#cond);                    \
    } while (0)

// A setter and its getter: the value stored is the value read back.
#define ROUND_TRIP(object, setter, getter, Type, value)                       \
    do {                                                                      \
        CALL(object->setter(value));                                          \
        GET(Type, got_, object->getter());                                    \
        if (!(got_ == (value)))                                               \
            fail(#object "->" #getter "() after " #setter "(" #value ")");    \
    } while (0)
// Compares through bits() so that no operator of Color is needed. The colours passed in have four
// different bytes, such as 0x01020304, so a lost or swapped byte shows, and the value changes from
// one property to the next, so a getter that reads a neighbouring property shows too.
#define COLOR_ROUND_TRIP(object, setter, getter, abgr)                        \
    do {                                                                      \
        CALL(object->setter(color(abgr)));                                    \
        GET(Color, got_, object->getter());                                   \
        if (bits(got_) != (abgr))                                             \
            fail(#object "->" #getter "() after " #setter "(" #abgr ")");     \
    } while (0)

// Builds a T without running any of its value constructors: the bytes of `raw` are copied into a
// buffer that is then read as a T. Raw must have its fields at the same offsets as T.
template <typename T, typename Raw>
T fromBytes(const Raw& raw)
{
    // Only the total size is checked here. Fields in a different order with the same sum would
    // still compile, so a change to a value type in wdg.h has to be repeated in its Raw struct.
    static_assert(sizeof(T) == sizeof(Raw));
    // A plain char array may sit at any address; alignas gives the buffer the alignment that
    // reading it as a T requires.
    alignas(T) unsigned char bytes[sizeof(T)];
    __builtin_memcpy(bytes, &raw, sizeof(T));
    return *reinterpret_cast<T*>(bytes);  // the copy constructor is the trivial one
}

// The platform is little-endian, so the lowest byte of the number comes first in memory:
// 0xC8464646 is stored as 70, 70, 70, 200, with alpha last.
Color color(uint32_t abgr) { return fromBytes<Color>(abgr); }

// The inverse of color(): bits(color(x)) gives x again. It copies four bytes, and the size check
// in fromBytes<Color>(uint32_t) guarantees that Color has exactly that many.
uint32_t bits(const Color& c)
{
    uint32_t v;
    __builtin_memcpy(&v, &c, sizeof v);
    return v;
}

// Stands in for Texture's layout. Two padding bytes follow `handle`, so `blendMode` is at offset 4
// and the whole is 8 bytes; the padding is copied along, which is why the checks compare fields
// and not raw bytes.
struct RawTexture {
    uint16_t handle;
    int32_t blendMode;
};
// Stands in for Font's layout: 2 + 1 + 1 bytes fill the first four, so `size` is at offset 4 with
// no padding and the whole is 8 bytes.
struct RawFont {
    uint16_t handle;
    uint8_t style;
    uint8_t sized;
    int32_t size;
};

// String equality written out by hand, since a freestanding build cannot count on a C library for
// strcmp.
bool same(const char* a, const char* b)
{
    // A null never equals anything, not even another null, so a getter that unexpectedly returns
    // null ends as a failed check and not as a crash here.
    if (!a || !b)
        return false;
    // Stops at the first difference or at the end of `a`; testing `b` for its end is unnecessary,
    // because a terminator in `b` differs from any character still left in `a`.
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    // Tells a full match from a prefix: for "ab" and "abc" the loop stops with `a` at its
    // terminator and `b` at 'c', which gives false.
    return *a == *b;
}

// The recording host's translation of a text: the text behind a marker.
bool translatedAs(const char* shown, const char* text) { return shown && shown[0] == '~' && same(shown + 1, text); }

// Written by secondCallback and read by signalOperations. The start value -1 differs from the 178
// and 42 that are fired, so a callback that never ran cannot pass the check.
int g_event = -1;
int g_value = -1;
// Used for its address; it is replaced before the signal fires. Should it run after all, it
// records nothing and returns 0, so the checks after fire() would notice.
int firstCallback(int, int) { return 0; }
// Records its arguments and returns 1, the result that signalOperations expects to see as a true
// return from fire().
int secondCallback(int event, int value)
{
    g_event = event;
    g_value = value;
    return 1;
}

// Shared by the operations of each widget kind. It expects a widget that has no parent yet, so it
// can run only once per widget, and it leaves the widget attached to the viewport's root and
// visible, which later checks and the frames at the end build on.
void widgetOperations(IViewport* v, IWidget* w)
{
    // GET declares its variable and a matching `rootSp_` in the enclosing scope, so each GET in a
    // function needs a name of its own, and GET cannot be the lone body of an if.
    GET(IWidget*, root, v->getWidget());
    GET(IWidget*, before, w->getParent());
    CHECK(before == nullptr);
    CALL(w->setParent(root));
    GET(IWidget*, parent, w->getParent());
    CHECK(parent == root);
    // Both states are set and read back, so a getter that always gives the same answer fails one
    // of the two checks. Ending on true matters: panelOperations expects isShowing() afterwards.
    CALL(w->setVisible(false));
    GET(bool, hidden, w->isVisible());
    CHECK(!hidden);
    CALL(w->setVisible(true));
    GET(bool, shown, w->isVisible());
    CHECK(shown);
    // Painting and updating return nothing to compare; only the stack pointer is checked for these
    // three.
    CALL(w->paintBackground());
    CALL(w->paintForeground());
    CALL(w->update(0.25f));
}

// Follows one signal through its life: created with one callback, switched to another, fired, then
// added to the panel, removed and added again.
void signalOperations(IViewport* v, IPanel* sender)
{
    GET(IActionSignal*, s, v->createActionSignal(firstCallback));
    GET(ActionCallback, first, s->getCallback());
    CHECK(first == firstCallback);
    ROUND_TRIP(s, setCallback, getCallback, ActionCallback, secondCallback);
    GET(bool, handled, s->fire(sender, 178, 42));
    CHECK(handled);
    // The two numbers differ, so arguments delivered in the wrong order would be caught as well as
    // missing ones.
    CHECK(g_event == 178 && g_value == 42);
    GET(bool, added, sender->addActionSignal(s));
    CHECK(added);
    GET(bool, removed, sender->removeActionSignal(s));
    CHECK(removed);
    CALL(sender->addActionSignal(s));  // the panel owns it from here on
}

// Runs before any widget is created. The first loop has to come before ParseSchemeFile, while the
// built-in colours are still the ones in force, since it compares them with the table the host
// supplied.
void schemeOperations(IColorSchemeManager* m, const AbiExpected* expected)
{
    for (int i = 0; i < SC_COUNT; ++i) {
        GET(Color, c, m->getColor(static_cast<eSchemeColor>(i)));
        CHECK(bits(c) == expected->schemeColors[i]);
    }
    GET(Color, background, m->getColor(SC_BACKGROUND));
    CHECK(bits(background) == 0xC8464646u);  // "Default": 70, 70, 70, 200
    CALL(m->ParseSchemeFile("abi/schemes.txt"));
    GET(int, count, m->getSchemeCount());
    // One scheme exists from the start and the file adds one. The built-in scheme keeps index 0
    // and the parsed one follows at 1, as the two name checks confirm.
    CHECK(count == 2);
    GET(const char*, name0, m->getSchemeName(0));
    CHECK(same(name0, "Default"));
    GET(const char*, name1, m->getSchemeName(1));
    CHECK(same(name1, "night"));
    // The two overloads of setCurrentScheme sit in their own slots.
    CALL(m->setCurrentScheme("night"));
    GET(Color, night, m->getColor(SC_BACKGROUND));
    CHECK(bits(night) == 0xFF006633u);
    // The literal 0 selects the int overload, because int is an exact match while const char*
    // would need a conversion. The selections alternate, night, Default, night, so a call that did
    // nothing would leave the previous colour and fail the next check.
    CALL(m->setCurrentScheme(0));
    GET(Color, again, m->getColor(SC_BACKGROUND));
    CHECK(bits(again) == 0xC8464646u);
    CALL(m->setCurrentScheme(1));
    GET(Color, byNumber, m->getColor(SC_BACKGROUND));
    CHECK(bits(byNumber) == 0xFF006633u);
    // Puts the built-in scheme back, so the widgets created afterwards start from it and not from
    // "night".
    CALL(m->setCurrentScheme("Default"));
}

// Expects a panel created at 10, 20 with size 300 by 200. Each of these is read before it is
// changed, and because the four numbers differ, creation arguments that arrived in the wrong order
// would show.
void panelOperations(IViewport* v, IPanel* p)
{
    GET(IWidget*, w, p->getWidget());
    widgetOperations(v, w);
    GET(int, width, p->getWidth());
    CHECK(width == 300);
    ROUND_TRIP(p, setWidth, getWidth, int, 310);
    GET(int, height, p->getHeight());
    CHECK(height == 200);
    ROUND_TRIP(p, setHeight, getHeight, int, 210);
    GET(int, x, p->getX());
    CHECK(x == 10);
    ROUND_TRIP(p, setX, getX, int, 11);
    GET(int, y, p->getY());
    CHECK(y == 20);
    ROUND_TRIP(p, setY, getY, int, 21);
    // Relies on two earlier steps: the panel now hangs directly under the root, and x and y were
    // just moved to 11 and 21. The absolute position is expected to equal the local one.
    GET(int, ax, p->getAbsoluteX());
    CHECK(ax == 11);
    GET(int, ay, p->getAbsoluteY());
    CHECK(ay == 21);
    COLOR_ROUND_TRIP(p, setBackgroundColor, getBackgroundColor, 0x01020304u);
    COLOR_ROUND_TRIP(p, setForegroundColor, getForegroundColor, 0x05060708u);
    ROUND_TRIP(p, setBackgroundSchemeColor, getBackgroundSchemeColor, int, SC_BORDER);
    ROUND_TRIP(p, setForegroundSchemeColor, getForegroundSchemeColor, int, SC_CAPTION);
    // Only the range is tested for both alphas, so these checks do not depend on how far a fade
    // has come.
    GET(float, effective, p->getEffectiveAlpha());
    CHECK(effective >= 0.0f && effective <= 1.0f);
    GET(float, alpha, p->getAlpha());
    CHECK(alpha >= 0.0f && alpha <= 1.0f);
    ROUND_TRIP(p, setFadeSpeed, getFadeSpeed, float, 2.5f);
    GET(bool, showing, p->isShowing());
    CHECK(showing);
    // Must run before the focus is moved; abi_call_every_operation does that only after all widget
    // operations are done.
    GET(bool, focus, p->hasFocus());
    CHECK(!focus);
    CALL(p->setTexture(fromBytes<Texture>(RawTexture{7, 3})));
    GET(Texture, texture, p->getTexture());
    CHECK(texture.handle == 7 && texture.blendMode == 3);
    // Replaces the flags given at creation: the check below wants exactly these two, so
    // WDG_PANEL_FOCUSABLE is no longer set. It also has to precede getCloseButton(), which is
    // expected to return a button once the flag is there.
    CALL(p->setFlags(WDG_PANEL_CAPTION | WDG_PANEL_CLOSE_BUTTON));
    GET(int, flags, p->getFlags());
    CHECK(flags == (WDG_PANEL_CAPTION | WDG_PANEL_CLOSE_BUTTON));
    GET(IButton*, close, p->getCloseButton());
    CHECK(close != nullptr);
    COLOR_ROUND_TRIP(p, setBorderColor, getBorderColor, 0x090A0B0Cu);
    ROUND_TRIP(p, setBorderSchemeColor, getBorderSchemeColor, int, SC_DARKBORDER);
    CALL(p->setFont(fromBytes<Font>(RawFont{5, 1, 1, 14})));
    GET(Font, font, p->getFont());
    CHECK(font.handle == 5 && font.style && font.sized == 1 && font.size == 14);
    CALL(p->setCaption("Title"));
    GET(const char*, caption, p->getCaption());
    // The host marks translated texts with '~', so the caption is expected to read "~Title" and
    // not the text that was passed in.
    CHECK(translatedAs(caption, "Title"));
    ROUND_TRIP(p, setCaptionHeight, getCaptionHeight, int, 24);
    COLOR_ROUND_TRIP(p, setCaptionColor, getCaptionColor, 0x0D0E0F10u);
    ROUND_TRIP(p, setCaptionSchemeColor, getCaptionSchemeColor, int, SC_TEXT);
    CALL(p->setTabHighlighted(true));
    GET(bool, tab, p->isTabHighlighted());
    CHECK(tab);
    COLOR_ROUND_TRIP(p, setTabModeColor, getTabModeColor, 0x11121314u);
    ROUND_TRIP(p, setTabModeSchemeColor, getTabModeSchemeColor, int, SC_TABMODE);
    ROUND_TRIP(p, setUserValue, getUserValue, int, 77);
    CALL(p->fadeOut());
    CALL(p->fadeIn());
    signalOperations(v, p);
    CALL(p->setTextureScale(2.0f, 0.5f));
    CALL(p->setTextureOffset(0.25f, 0.75f));
}

// Expects a vertical bar 16 wide with no target. It leaves the bar horizontal and pointing at
// `target`, which matters for the order of destruction at the end.
void scrollBarOperations(IViewport* v, IScrollBar* s, IPanel* target)
{
    GET(IWidget*, w, s->getWidget());
    widgetOperations(v, w);
    GET(IPanel*, p, s->getPanel());
    GET(int, width, p->getWidth());
    CHECK(width == 16);
    GET(IPanel*, none, s->getTarget());
    CHECK(none == nullptr);
    CALL(s->setTarget(target));
    GET(IPanel*, t, s->getTarget());
    CHECK(t == target);
    COLOR_ROUND_TRIP(s, setHoverColor, getHoverColor, 0x21222324u);
    ROUND_TRIP(s, setHoverSchemeColor, getHoverSchemeColor, int, SC_HOVER);
    // 0.3f has no exact binary form, yet comparing with == works: the same float is stored and
    // returned, with no arithmetic in between that could round it.
    ROUND_TRIP(s, setThumbLength, getThumbLength, float, 0.3f);
    ROUND_TRIP(s, setValue, getValue, float, 0.6f);
    ROUND_TRIP(s, setStep, getStep, float, 0.125f);
    // The type from creation is read first; the round trip after it then switches to the other
    // type, so both values pass through the getter.
    GET(int, type, s->getType());
    CHECK(type == WDG_SB_VERTICAL);
    ROUND_TRIP(s, setType, getType, int, WDG_SB_HORIZONTAL);
}

// Expects a control without pages and two panels to put in it. It ends with page1 as the only page
// and page2 taken out again.
void pageControlOperations(IViewport* v, IPageControl* c, IPanel* page1, IPanel* page2)
{
    GET(IWidget*, w, c->getWidget());
    widgetOperations(v, w);
    GET(IPanel*, p, c->getPanel());
    GET(int, x, p->getX());
    CHECK(x == 30);
    GET(int, first, c->getCurrentPageIndex());
    // The index is 0 even while there are no pages, so 0 alone does not mean that a page exists.
    CHECK(first == 0);
    ROUND_TRIP(c, setTransitionMode, getTransitionMode, int, 2);
    CALL(c->addPage(page1));
    CALL(c->addPage(page2));
    GET(int, count, c->getPageCount());
    CHECK(count == 2);
    GET(IPanel*, second, c->getPage(1));
    CHECK(second == page2);
    // Index 1 is valid only because both pages were added above. hideAllPages() then turns the
    // index into -1, the value for no current page.
    ROUND_TRIP(c, setCurrentPageIndex, getCurrentPageIndex, int, 1);
    CALL(c->hideAllPages());
    GET(int, hidden, c->getCurrentPageIndex());
    CHECK(hidden == -1);
    CALL(c->removePage(page2));
    GET(int, count2, c->getPageCount());
    CHECK(count2 == 1);
}

// Works on the tab strip and its colours. The page control inside is only asked for its count, and
// no pages are added, so the tabs stay empty for the frames that follow.
void tabbedOperations(IViewport* v, ITabbedPageControl* t)
{
    GET(IWidget*, w, t->getWidget());
    widgetOperations(v, w);
    GET(IPanel*, p, t->getPanel());
    GET(int, y, p->getY());
    CHECK(y == 40);
    GET(IPageControl*, pages, t->getPageControl());
    GET(int, count, pages->getPageCount());
    CHECK(count == 0);
    ROUND_TRIP(t, setTabWidth, getTabWidth, int, 90);
    COLOR_ROUND_TRIP(t, setTextColor, getTextColor, 0x31323334u);
    COLOR_ROUND_TRIP(t, setHoverTextColor, getHoverTextColor, 0x35363738u);
    COLOR_ROUND_TRIP(t, setActiveTextColor, getActiveTextColor, 0x393A3B3Cu);
    ROUND_TRIP(t, setTextSchemeColor, getTextSchemeColor, int, SC_TEXT);
    ROUND_TRIP(t, setHoverTextSchemeColor, getHoverTextSchemeColor, int, SC_HOVER);
    ROUND_TRIP(t, setActiveTextSchemeColor, getActiveTextSchemeColor, int, SC_ACTIVE);
    CALL(t->setTabStripShown(false));
    GET(bool, strip, t->isTabStripShown());
    CHECK(!strip);
    // Shows the strip again, so the frames at the end run with it visible.
    CALL(t->setTabStripShown(true));
}

void labelOperations(IViewport* v, ILabel* l)
{
    GET(IWidget*, w, l->getWidget());
    widgetOperations(v, w);
    GET(IPanel*, p, l->getPanel());
    GET(int, height, p->getHeight());
    CHECK(height == 22);
    CALL(l->setText("Hello"));
    GET(const char*, text, l->getText());
    CHECK(translatedAs(text, "Hello"));
    COLOR_ROUND_TRIP(l, setTextColor, getTextColor, 0x41424344u);
    // The variable that receives the result is an eSchemeColor here, where other widgets use int.
    // An int does not convert to an enum implicitly, so this line compiles only while the getter
    // returns the enum itself.
    ROUND_TRIP(l, setTextSchemeColor, getTextSchemeColor, eSchemeColor, SC_DARKTEXT);
    ROUND_TRIP(l, setHorizontalAlignment, getHorizontalAlignment, int, 2);
    ROUND_TRIP(l, setVerticalAlignment, getVerticalAlignment, int, 1);
    ROUND_TRIP(l, setRevealSpeed, getRevealSpeed, float, 12.5f);
    ROUND_TRIP(l, setPadding, getPadding, int, 3);
}

// Expects a bar created with style 1 and width 120.
void progressOperations(IViewport* v, IProgressBar* b)
{
    GET(IWidget*, w, b->getWidget());
    widgetOperations(v, w);
    GET(IPanel*, p, b->getPanel());
    GET(int, width, p->getWidth());
    CHECK(width == 120);
    // The limits are set before the value, so that 20 already lies inside 5 to 50 when it is
    // stored and can be read back unchanged.
    ROUND_TRIP(b, setMinimum, getMinimum, int, 5);
    ROUND_TRIP(b, setMaximum, getMaximum, int, 50);
    ROUND_TRIP(b, setValue, getValue, int, 20);
    GET(int, style, b->getStyle());
    CHECK(style == 1);
    ROUND_TRIP(b, setStyle, getStyle, int, 0);
    CALL(b->setPercentageShown(true));
    GET(bool, percentage, b->isPercentageShown());
    CHECK(percentage);
    COLOR_ROUND_TRIP(b, setTextColor, getTextColor, 0x45464748u);
    ROUND_TRIP(b, setTextSchemeColor, getTextSchemeColor, eSchemeColor, SC_TEXT);
    ROUND_TRIP(b, setHorizontalAlignment, getHorizontalAlignment, int, 1);
    ROUND_TRIP(b, setVerticalAlignment, getVerticalAlignment, int, 2);
    ROUND_TRIP(b, setPadding, getPadding, int, 4);
}

// Covers the button's own operations and some reached through its label and its panel. Pressed,
// disabled and tone mode are each switched back, so the button enters the frames and key events at
// the end released and enabled.
void buttonOperations(IViewport* v, IButton* b)
{
    GET(IWidget*, w, b->getWidget());
    widgetOperations(v, w);
    GET(IPanel*, p, b->getPanel());
    GET(int, width, p->getWidth());
    CHECK(width == 100);
    GET(ILabel*, label, b->getLabel());
    CALL(label->setText("OK"));
    // Value results through the button's other tables, whose entries adjust `this` first.
    COLOR_ROUND_TRIP(label, setTextColor, getTextColor, 0x4D4E4F50u);
    // The flag bytes are 0 here and 1 in panelOperations, so both values of `style` and `sized`
    // make the trip through a Font result.
    CALL(p->setFont(fromBytes<Font>(RawFont{6, 0, 0, 10})));
    GET(Font, font, p->getFont());
    CHECK(font.handle == 6 && !font.style && font.sized == 0 && font.size == 10);
    CALL(b->setHoverTexture(fromBytes<Texture>(RawTexture{9, 1})));
    GET(Texture, texture, b->getHoverTexture());
    CHECK(texture.handle == 9 && texture.blendMode == 1);
    CALL(b->setHighlighted(true));
    GET(bool, highlighted, b->isHighlighted());
    CHECK(highlighted);
    CALL(b->setPressed(true));
    GET(bool, pressed, b->isPressed());
    CHECK(pressed);
    CALL(b->setPressed(false));
    CALL(b->setEnabled(false));
    GET(bool, enabled, b->isEnabled());
    CHECK(!enabled);
    CALL(b->setEnabled(true));
    CALL(b->setSkinned(true));
    GET(bool, skinned, b->isSkinned());
    CHECK(skinned);
    CALL(b->setToneMode(true));
    GET(bool, tone, b->isToneMode());
    CHECK(tone);
    CALL(b->setToneMode(false));
    COLOR_ROUND_TRIP(b, setHoverTextColor, getHoverTextColor, 0x51525354u);
    ROUND_TRIP(b, setHoverTextSchemeColor, getHoverTextSchemeColor, eSchemeColor, SC_HOVER);
}

// Pressed and disabled are undone as for the button, while the box stays highlighted and checked
// for the frames at the end.
void checkBoxOperations(IViewport* v, ICheckBox* c)
{
    GET(IWidget*, w, c->getWidget());
    widgetOperations(v, w);
    GET(IPanel*, p, c->getPanel());
    GET(int, height, p->getHeight());
    CHECK(height == 20);
    GET(ILabel*, label, c->getLabel());
    CALL(label->setText("Sound"));
    CALL(c->setHighlighted(true));
    GET(bool, highlighted, c->isHighlighted());
    CHECK(highlighted);
    CALL(c->setPressed(true));
    GET(bool, pressed, c->isPressed());
    CHECK(pressed);
    CALL(c->setPressed(false));
    CALL(c->setEnabled(false));
    GET(bool, enabled, c->isEnabled());
    CHECK(!enabled);
    CALL(c->setEnabled(true));
    ROUND_TRIP(c, setChecked, getChecked, int, 1);
    COLOR_ROUND_TRIP(c, setHoverTextColor, getHoverTextColor, 0x55565758u);
    ROUND_TRIP(c, setHoverTextSchemeColor, getHoverTextSchemeColor, eSchemeColor, SC_ACTIVE);
}

// Expects a list with 18-unit rows and both scroll bars, at x 50. After the properties it adds,
// marks and removes rows through both the text and the index overloads.
void listBoxOperations(IViewport* v, IListBox* l)
{
    GET(IWidget*, w, l->getWidget());
    widgetOperations(v, w);
    GET(IPanel*, p, l->getPanel());
    GET(int, x, p->getX());
    CHECK(x == 50);
    GET(float, row, l->getRowHeight());
    CHECK(row == 18.0f);
    ROUND_TRIP(l, setRowHeight, getRowHeight, float, 20.0f);
    COLOR_ROUND_TRIP(l, setTextColor, getTextColor, 0x61626364u);
    COLOR_ROUND_TRIP(l, setHoverColor, getHoverColor, 0x65666768u);
    COLOR_ROUND_TRIP(l, setMarkedColor, getMarkedColor, 0x696A6B6Cu);
    COLOR_ROUND_TRIP(l, setMarkedSelectedColor, getMarkedSelectedColor, 0x6D6E6F70u);
    COLOR_ROUND_TRIP(l, setHoverTextColor, getHoverTextColor, 0x71727374u);
    ROUND_TRIP(l, setTextSchemeColor, getTextSchemeColor, eSchemeColor, SC_TEXT);
    ROUND_TRIP(l, setHoverSchemeColor, getHoverSchemeColor, eSchemeColor, SC_HOVER);
    ROUND_TRIP(l, setMarkedSchemeColor, getMarkedSchemeColor, eSchemeColor, SC_SELECTION);
    ROUND_TRIP(l, setMarkedSelectedSchemeColor, getMarkedSelectedSchemeColor, eSchemeColor, SC_ACTIVE);
    ROUND_TRIP(l, setHoverTextSchemeColor, getHoverTextSchemeColor, eSchemeColor, SC_DARKTEXT);
    ROUND_TRIP(l, setHorizontalAlignment, getHorizontalAlignment, int, 1);
    ROUND_TRIP(l, setPadding, getPadding, int, 6);
    CALL(l->setSelectable(true));
    GET(bool, selectable, l->isSelectable());
    CHECK(selectable);
    GET(IScrollBar*, horizontal, l->getHorizontalScrollBar());
    CHECK(horizontal != nullptr);
    GET(IScrollBar*, vertical, l->getVerticalScrollBar());
    CHECK(vertical != nullptr);
    // Each overload in its own slot: the rows and values tell them apart.
    CALL(l->addItem("first", 5));
    CALL(l->addItem("second"));
    CALL(l->addItem("third", 9));
    GET(int, count, l->getItemCount());
    CHECK(count == 3);
    // A row is found by index or by text, and each lookup has its own expected value: 5 for row 0,
    // 9 for "third", and 0 for "second", which was added without a value.
    GET(int, byIndex, l->getItemValue(0));
    CHECK(byIndex == 5);
    GET(int, byText, l->getItemValue("third"));
    CHECK(byText == 9);
    GET(int, defaultValue, l->getItemValue("second"));
    CHECK(defaultValue == 0);
    // Needs the three rows above, since index 2 is the last of them.
    ROUND_TRIP(l, setSelectedIndex, getSelectedIndex, int, 2);
    CALL(l->setItemMarked(1, true));
    CALL(l->setItemMarked("third", true));
    // Rows close up after a removal. Without "first" the list is second, third, so index 1 gives
    // 9; removing index 0 then leaves only third, so index 0 gives 9.
    CALL(l->removeItem("first"));
    GET(int, afterText, l->getItemValue(1));
    CHECK(afterText == 9);
    CALL(l->removeItem(0));
    GET(int, afterIndex, l->getItemValue(0));
    CHECK(afterIndex == 9);
    CALL(l->setScrollBarsShown(true, true));
    CALL(l->fitScrollBars(true, true));
    CALL(l->clear());
    GET(int, empty, l->getItemCount());
    CHECK(empty == 0);
    // One row stays behind, so the frames at the end have something in the list.
    CALL(l->addItem("kept", 1));
}

// The rows belong to the inner list box, so they are added there first; the image calls then refer
// to them by text or by index.
void imageListOperations(IViewport* v, IImageListBox* l)
{
    GET(IWidget*, w, l->getWidget());
    widgetOperations(v, w);
    GET(IPanel*, p, l->getPanel());
    GET(int, y, p->getY());
    CHECK(y == 60);
    GET(IListBox*, rows, l->getListBox());
    COLOR_ROUND_TRIP(rows, setHoverTextColor, getHoverTextColor, 0x7D7E7F80u);
    CALL(rows->addItem("a"));
    CALL(rows->addItem("b"));
    GET(int, count, rows->getItemCount());
    CHECK(count == 2);
    ROUND_TRIP(l, setImageBorderStyle, getImageBorderStyle, int, 1);
    ROUND_TRIP(l, setImageOffset, getImageOffset, int, 8);
    COLOR_ROUND_TRIP(l, setImageBorderColor, getImageBorderColor, 0x81828384u);
    ROUND_TRIP(l, setImageBorderSchemeColor, getImageBorderSchemeColor, eSchemeColor, SC_BORDER);
    // Four calls cover the four pairings of row by text or index with image by number or path. The
    // cast makes the number an unsigned short, so the overload is chosen by exact type. Nothing is
    // read back, so these calls are judged by the stack pointer alone.
    CALL(l->setItemImage("a", static_cast<unsigned short>(3), 16, 16));
    CALL(l->setItemImage("b", "icons/b", 16, 16));
    CALL(l->setItemImage(0, "icons/a", 16, 16));
    CALL(l->setItemImage(1, static_cast<unsigned short>(4), 16, 16));
    CALL(l->removeItemImage("a"));
    CALL(l->removeItemImage(1));
}

// The rows are added to the inner list box first, because every item call here names its row by
// text.
void configListOperations(IViewport* v, IConfigListBox* c)
{
    GET(IWidget*, w, c->getWidget());
    widgetOperations(v, w);
    GET(IPanel*, p, c->getPanel());
    GET(int, x, p->getX());
    CHECK(x == 60);
    GET(IListBox*, rows, c->getListBox());
    CALL(rows->addItem("Video"));
    CALL(rows->addItem("Detail"));
    CALL(rows->addItem("Volume"));
    COLOR_ROUND_TRIP(c, setSeparatorColor, getSeparatorColor, 0x91929394u);
    ROUND_TRIP(c, setSeparatorSchemeColor, getSeparatorSchemeColor, eSchemeColor, SC_SEPARATOR);
    GET(const char*, none, c->getCommands());
    // There is no command text until buildCommands() has run, so this has to be read before that
    // call.
    CHECK(none == nullptr);
    CALL(c->addItemSeparator("Video"));
    // The result is the position of the state within its own row: "Low" becomes 0 and "High"
    // becomes 1.
    GET(int, low, c->addItemState("Detail", "Low"));
    CHECK(low == 0);
    GET(int, high, c->addItemState("Detail", "High"));
    CHECK(high == 1);
    // The search uses the text as shown, with the host's '~' in front, although the state was
    // added as plain "High".
    GET(int, found, c->findItemState("Detail", "~High"));
    CHECK(found == 1);
    GET(int, variable, c->addItemStateVariable("Detail", 1, "r_detail", "2"));
    CHECK(variable >= 0);
    CALL(c->addItemStateVariable("Detail", 0, "r_detail", "0"));
    CALL(c->addItemScroll("Volume", "s_volume", 0.0f, 1.0f, 0.1f, false));
    CALL(c->setItemDisabled("Volume", true));
    CALL(c->setItemDisabled("Volume", false));
    CALL(c->setItemApplyImmediately("Volume", false));
    // Settings are read before the question about flagged changes, so the answer describes a list
    // that has just been loaded and is expected to be false.
    CALL(c->readSettings());
    GET(bool, flagged, c->hasFlaggedChanges());
    CHECK(!flagged);
    CALL(c->buildCommands());
    GET(const char*, commands, c->getCommands());
    CHECK(commands != nullptr);
    // Comes last, since it clears the row whose states the steps above depend on.
    CALL(c->clearItem("Detail"));
}

// Same order as for the configuration list: rows first, then what is attached to them, then
// reading, then building the commands.
void bindListOperations(IViewport* v, IBindListBox* b)
{
    GET(IWidget*, w, b->getWidget());
    widgetOperations(v, w);
    GET(IPanel*, p, b->getPanel());
    GET(int, height, p->getHeight());
    CHECK(height == 140);
    GET(IListBox*, rows, b->getListBox());
    COLOR_ROUND_TRIP(b, setSeparatorColor, getSeparatorColor, 0xA1A2A3A4u);
    COLOR_ROUND_TRIP(b, setWaitingColor, getWaitingColor, 0xA5A6A7A8u);
    ROUND_TRIP(b, setSeparatorSchemeColor, getSeparatorSchemeColor, eSchemeColor, SC_SEPARATOR);
    ROUND_TRIP(b, setWaitingSchemeColor, getWaitingSchemeColor, eSchemeColor, SC_SELECTION);
    GET(const char*, none, b->getCommands());
    CHECK(none == nullptr);
    CALL(rows->addItem("Movement"));
    CALL(rows->addItem("Jump"));
    CALL(b->addItemSeparator("Movement"));
    CALL(b->addItemBind("Jump", "+jump"));
    // Still 2: the separator and the binding attach to rows that already exist and add none of
    // their own.
    GET(int, count, rows->getItemCount());
    CHECK(count == 2);
    CALL(b->readSettings());
    CALL(b->buildCommands());
    GET(const char*, commands, b->getCommands());
    CHECK(commands != nullptr);
}

// Leaves the input writable and limited to three characters and to digits, the state in which
// abi_call_every_operation later gives it the focus and sends it a character.
void textInputOperations(IViewport* v, ITextInput* t)
{
    GET(IWidget*, w, t->getWidget());
    widgetOperations(v, w);
    GET(IPanel*, p, t->getPanel());
    GET(int, x, p->getX());
    CHECK(x == 70);
    GET(const char*, none, t->getText());
    // An input that was never given a text returns null, not an empty string.
    CHECK(none == nullptr);
    CALL(t->setText("name"));
    GET(const char*, text, t->getText());
    CHECK(translatedAs(text, "name"));
    COLOR_ROUND_TRIP(t, setTextColor, getTextColor, 0xB1B2B3B4u);
    ROUND_TRIP(t, setTextSchemeColor, getTextSchemeColor, int, SC_TEXT);
    ROUND_TRIP(t, setHorizontalAlignment, getHorizontalAlignment, int, 1);
    ROUND_TRIP(t, setVerticalAlignment, getVerticalAlignment, int, 2);
    ROUND_TRIP(t, setPadding, getPadding, int, 2);
    CALL(t->setReadOnly(true));
    GET(bool, readOnly, t->isReadOnly());
    CHECK(readOnly);
    CALL(t->setReadOnly(false));
    // The limit also shortens text that is already there. The stored text is "~name", and the '~'
    // counts as one of the three characters, so "~na" remains.
    ROUND_TRIP(t, setMaxLength, getMaxLength, int, 3);
    GET(const char*, cut, t->getText());
    CHECK(same(cut, "~na"));
    CALL(t->setDigitsOnly(true));
    GET(bool, digits, t->isDigitsOnly());
    CHECK(digits);
}

// The appended text is not read back, and the height is only required not to be negative, so the
// test does not depend on the font's measurements.
void textBoxOperations(IViewport* v, ITextBox* t)
{
    GET(IWidget*, w, t->getWidget());
    widgetOperations(v, w);
    GET(IPanel*, p, t->getPanel());
    GET(int, x, p->getX());
    CHECK(x == 80);
    CALL(t->setText("line"));
    GET(const char*, text, t->getText());
    CHECK(translatedAs(text, "line"));
    COLOR_ROUND_TRIP(t, setTextColor, getTextColor, 0xC1C2C3C4u);
    ROUND_TRIP(t, setTextSchemeColor, getTextSchemeColor, int, SC_DARKTEXT);
    ROUND_TRIP(t, setHorizontalAlignment, getHorizontalAlignment, int, 2);
    ROUND_TRIP(t, setPadding, getPadding, int, 5);
    CALL(t->setWordWrap(true));
    GET(bool, wrap, t->isWordWrap());
    CHECK(wrap);
    GET(IScrollBar*, horizontal, t->getHorizontalScrollBar());
    CHECK(horizontal != nullptr);
    GET(IScrollBar*, vertical, t->getVerticalScrollBar());
    CHECK(vertical != nullptr);
    CALL(t->setScrollBarsShown(false, true));
    CALL(t->fitScrollBars(false, true));
    CALL(t->setScrollToEnd(false, true));
    CALL(t->appendText(" more"));
    GET(int, textHeight, t->getTextHeight());
    CHECK(textHeight >= 0);
    CALL(t->scrollToY(0));
}

// Expects a grid with both scroll bars at y 80. Its two items sit in mirrored cells, (0, 1) and
// (1, 0), so that swapped coordinates cannot go unnoticed.
void gridOperations(IViewport* v, IGrid* g)
{
    GET(IWidget*, w, g->getWidget());
    widgetOperations(v, w);
    GET(IPanel*, p, g->getPanel());
    GET(int, y, p->getY());
    CHECK(y == 80);
    ROUND_TRIP(g, setCellWidth, getCellWidth, float, 40.0f);
    ROUND_TRIP(g, setCellHeight, getCellHeight, float, 30.0f);
    CALL(g->setSelectable(true));
    GET(bool, selectable, g->isSelectable());
    CHECK(selectable);
    COLOR_ROUND_TRIP(g, setTextColor, getTextColor, 0xD1D2D3D4u);
    ROUND_TRIP(g, setTextSchemeColor, getTextSchemeColor, int, SC_TEXT);
    COLOR_ROUND_TRIP(g, setHoverColor, getHoverColor, 0xD5D6D7D8u);
    ROUND_TRIP(g, setHoverSchemeColor, getHoverSchemeColor, int, SC_HOVER);
    COLOR_ROUND_TRIP(g, setHoverTextColor, getHoverTextColor, 0xD9DADBDCu);
    ROUND_TRIP(g, setHoverTextSchemeColor, getHoverTextSchemeColor, int, SC_DARKTEXT);
    COLOR_ROUND_TRIP(g, setMarkedColor, getMarkedColor, 0xDDDEDFE0u);
    ROUND_TRIP(g, setMarkedSchemeColor, getMarkedSchemeColor, int, SC_SELECTION);
    COLOR_ROUND_TRIP(g, setMarkedTextColor, getMarkedTextColor, 0xE1E2E3E4u);
    ROUND_TRIP(g, setMarkedTextSchemeColor, getMarkedTextSchemeColor, int, SC_ACTIVE);
    ROUND_TRIP(g, setHorizontalAlignment, getHorizontalAlignment, int, 2);
    ROUND_TRIP(g, setVerticalAlignment, getVerticalAlignment, int, 0);
    ROUND_TRIP(g, setPadding, getPadding, int, 1);
    GET(IScrollBar*, horizontal, g->getHorizontalScrollBar());
    CHECK(horizontal != nullptr);
    GET(IScrollBar*, verticalBar, g->getVerticalScrollBar());
    CHECK(verticalBar != nullptr);
    // Each overload in its own slot: the cells and indices tell them apart.
    CALL(g->addItem("axe", 0, 1, 4));
    CALL(g->addItem("bow", 1, 0));
    GET(int, count, g->getItemCount());
    CHECK(count == 2);
    // With the coordinates exchanged this would find "axe" in cell (0, 1) instead of "bow". The
    // lookup by index below follows the order of adding, so 0 is "axe".
    GET(const char*, byCell, g->getItemName(1, 0));
    CHECK(same(byCell, "bow"));
    GET(const char*, byIndex, g->getItemName(0));
    CHECK(same(byIndex, "axe"));
    ROUND_TRIP(g, setSelectedIndex, getSelectedIndex, int, 1);
    CALL(g->setItemMarked(0, true));
    CALL(g->setItemMarked(1, 0, true));
    CALL(g->setItemImage(0, 1, "icons/axe", 32, 32));
    CALL(g->removeItemImage(0, 1));
    CALL(g->setItemText(1, 0, "x2"));
    CALL(g->clearItemText(1, 0));
    CALL(g->setScrollBarsShown(true, true));
    CALL(g->fitScrollBars(true, true));
    CALL(g->clear());
    GET(int, empty, g->getItemCount());
    CHECK(empty == 0);
    // Leaves one item in the grid for the frames that follow.
    CALL(g->addItem("kept", 0, 0, 1));
}

}  // namespace

// extern "C" gives the entry point a plain name that code from another compiler can link to. The
// viewport has to be a new one of 800 by 600 with one colour scheme. The counters in `report` are
// only ever increased here, so the caller has to set them to zero first.
extern "C" void abi_call_every_operation(IViewport* v, const AbiExpected* expected, AbiReport* report)
{
    // Has to stay first: the very next GET already writes through g_report.
    g_report = report;
    GET(int, width, v->getWidth());
    CHECK(width == 800);
    GET(int, height, v->getHeight());
    CHECK(height == 600);
    CALL(v->loadSounds());
    GET(IColorSchemeManager*, schemes, v->getColorSchemeManager());
    schemeOperations(schemes, expected);

    // The numbers passed to each create call are checked again inside the matching operations
    // function, so the two places have to be changed together.
    GET(IPanel*, panel, v->createPanel(WDG_PANEL_FOCUSABLE, 10, 20, 300, 200));
    panelOperations(v, panel);
    GET(IScrollBar*, bar, v->createScrollBar(WDG_SB_VERTICAL, 20, 30, 16, 100));
    scrollBarOperations(v, bar, panel);
    GET(IPanel*, page1, v->createPanel(0, 0, 0, 50, 50));
    GET(IPanel*, page2, v->createPanel(0, 0, 0, 50, 50));
    GET(IPageControl*, pages, v->createPageControl(30, 30, 200, 150));
    pageControlOperations(v, pages, page1, page2);
    GET(ITabbedPageControl*, tabs, v->createTabbedPageControl(40, 40, 300, 200));
    tabbedOperations(v, tabs);
    GET(ILabel*, label, v->createLabel(10, 10, 100, 22));
    labelOperations(v, label);
    GET(IProgressBar*, progress, v->createProgressBar(1, 10, 400, 120, 16));
    progressOperations(v, progress);
    GET(IButton*, button, v->createButton(150, 200, 100, 30));
    buttonOperations(v, button);
    GET(ICheckBox*, check, v->createCheckBox(10, 300, 120, 20));
    checkBoxOperations(v, check);
    // The row height is a float ahead of int arguments. listBoxOperations reads back 18.0f and x
    // 50, which would not hold if the arguments were shifted.
    GET(IListBox*, list, v->createListBox(18.0f, WDG_SB_BOTH, 50, 50, 200, 120));
    listBoxOperations(v, list);
    GET(IImageListBox*, images, v->createImageListBox(24.0f, WDG_SB_VERTICAL, 60, 60, 200, 120));
    imageListOperations(v, images);
    GET(IConfigListBox*, settings, v->createConfigListBox(20.0f, WDG_SB_VERTICAL, 60, 60, 260, 140));
    configListOperations(v, settings);
    GET(IBindListBox*, binds, v->createBindListBox(20.0f, WDG_SB_VERTICAL, 60, 60, 260, 140));
    bindListOperations(v, binds);
    GET(ITextInput*, input, v->createTextInput(70, 70, 150, 20));
    textInputOperations(v, input);
    GET(ITextBox*, box, v->createTextBox(WDG_SB_BOTH, 80, 80, 240, 100));
    textBoxOperations(v, box);
    GET(IGrid*, grid, v->createGrid(WDG_SB_BOTH, 90, 80, 200, 200));
    gridOperations(v, grid);

    // The frame, the input and the focus, with every widget in the tree.
    CALL(v->runFrame(2.5f, 0.05f));
    GET(float, time, v->getTime());
    CHECK(time == 2.5f);
    // Whether a key event was handled is not tested, so the result is dropped. GET is still used,
    // so that the bool is received as a host would receive it and the stack pointer is compared.
    GET(bool, moved, v->processKey(200, 215, true, 0));
    (void)moved;
    GET(bool, pressed, v->processKey(200, 215, true, 178));
    (void)pressed;
    GET(bool, released, v->processKey(200, 215, false, 178));
    (void)released;
    GET(IPanel*, inputPanel, input->getPanel());
    // Focus is given and taken away explicitly, and the character is sent in between, while the
    // input has it. '7' is a digit because textInputOperations left the input accepting digits
    // only.
    CALL(v->setFocusedPanel(inputPanel));
    GET(bool, focused, inputPanel->hasFocus());
    CHECK(focused);
    GET(bool, typed, v->processChar('7'));
    (void)typed;
    CALL(v->setFocusedPanel(nullptr));
    GET(bool, unfocused, inputPanel->hasFocus());
    CHECK(!unfocused);
    // A second frame at a later time, after the key events and the focus changes, so the tree is
    // also run in the state they left.
    CALL(v->runFrame(2.6f, 0.1f));

    // The bar goes first, because it still has `panel` as its target from scrollBarOperations; in
    // this order it never outlives the panel it points to. The inner getPanel() and destroyPanel()
    // are measured together as one call.
    CALL(v->destroyPanel(bar->getPanel()));
    CALL(v->destroyPanel(panel));
}
