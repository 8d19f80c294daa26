// The text field towards the user: keys, characters, the pointer, focus, the caret blink,
// scrolling and drawing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cTextInput.h"
#include "cViewport.h"
#include "host.h"
#include "keys.h"
#include "platform.h"
#include "wdg_testhost.h"

using namespace wdg;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

std::vector<std::string> signals;
cTextInput* destroyOnSignal = nullptr;

int record(int event, int value)
{
    signals.push_back(std::to_string(event) + "/" + std::to_string(value));
    if (destroyOnSignal) {
        g_viewport->destroyPanel(destroyOnSignal);
        destroyOnSignal = nullptr;
    }
    return 1;
}

// The field sits at (10, 10), 200 x 20, on an 800 x 600 screen: the inset is 4, so the text
// starts at x 14 and each character of the recording host is 8 pixels wide.
class TextInputKeys : public testhost::WdgFixture {
protected:
    void SetUp() override
    {
        testhost::WdgFixture::SetUp();
        host.translate = false;
        signals.clear();
        destroyOnSignal = nullptr;
        field = dynamic_cast<cTextInput*>(g_viewport->createTextInput(10, 10, 200, 20));
        field->setParent(g_viewport->getWidget());
        Font font;
        font.handle = 5;
        field->setFont(font);
    }
    bool down(int k, int x = 0, int y = 0) { return g_viewport->processKey(x, y, true, k); }
    bool up(int k, int x = 0, int y = 0) { return g_viewport->processKey(x, y, false, k); }
    bool key(int k)
    {
        bool handled = down(k);
        up(k);
        return handled;
    }
    bool with(int modifier, int k)
    {
        down(modifier);
        bool handled = key(k);
        up(modifier);
        return handled;
    }
    void move(int x, int y = 15) { g_viewport->processKey(x, y, false, KEY_NONE); }
    void focus() { g_viewport->setFocusedPanel(field); }
    std::string text() const { return field->getText() ? field->getText() : "<none>"; }
    std::vector<int> selection() const { return {field->selectionStart(), field->selectionLength(), field->caret()}; }
    static std::string clipboard()
    {
        char* t = Plat_GetClipboardData();
        std::string s = t ? t : "<empty>";
        Plat_FreeClipboardData(t);
        return s;
    }
    void paint()
    {
        host.calls.clear();
        field->paintBackground();
        field->paintForeground();
    }

    cTextInput* field = nullptr;
};

TEST_F(TextInputKeys, KeysNeedTheFocusAndAllButTabAreConsumed)
{
    field->setText("abc");
    const int keys[] = {KEY_LEFT, KEY_RIGHT, KEY_HOME, KEY_END, KEY_BACKSPACE, KEY_DELETE, KEY_INSERT,
                        KEY_ESCAPE, 'a', 'z', 'q', 200};
    for (int k : keys) {
        EXPECT_FALSE(field->onKeyPressed(k)) << k;
        EXPECT_FALSE(field->onKeyReleased(k)) << k;
    }
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(field->caret(), 3);
    focus();
    for (int k : keys) {
        EXPECT_TRUE(field->onKeyPressed(k)) << k;
        EXPECT_TRUE(field->onKeyReleased(k)) << k;
    }
    EXPECT_FALSE(field->onKeyPressed(KEY_TAB));
    EXPECT_FALSE(field->onKeyReleased(KEY_TAB));
}

TEST_F(TextInputKeys, ClipboardKeys)
{
    field->setText("hello");
    focus();  // selects all
    Plat_SetClipboardData(nullptr, -1);
    key(KEY_INSERT);  // neither modifier: nothing
    EXPECT_EQ(clipboard(), "<empty>");
    with(KEY_CONTROL, KEY_INSERT);
    EXPECT_EQ(clipboard(), "hello");
    key(KEY_HOME);
    with(KEY_SHIFT, KEY_RIGHT);
    with(KEY_SHIFT, KEY_RIGHT);
    with(KEY_SHIFT, KEY_DELETE);
    EXPECT_EQ(clipboard(), "he");
    EXPECT_EQ(text(), "llo");
    key(KEY_END);
    with(KEY_SHIFT, KEY_INSERT);
    EXPECT_EQ(text(), "llohe");
    with(KEY_CONTROL, 'a');
    with(KEY_CONTROL, 'c');
    EXPECT_EQ(clipboard(), "llohe");
    with(KEY_CONTROL, 'x');
    EXPECT_EQ(text(), "");
    with(KEY_CONTROL, 'v');
    with(KEY_CONTROL, 'v');
    EXPECT_EQ(text(), "llohellohe");

    // Read-only: cut copies only, paste does nothing.
    field->setReadOnly(true);
    with(KEY_CONTROL, 'a');
    key(KEY_RIGHT);
    with(KEY_SHIFT, KEY_LEFT);
    with(KEY_SHIFT, KEY_DELETE);
    EXPECT_EQ(clipboard(), "e");
    with(KEY_CONTROL, 'x');
    with(KEY_CONTROL, 'v');
    with(KEY_SHIFT, KEY_INSERT);
    EXPECT_EQ(text(), "llohellohe");
}

TEST_F(TextInputKeys, ActionKeysFireTheSignalsWithValueZero)
{
    field->addActionSignal(g_viewport->createActionSignal(record));
    field->setUserValue(7);
    field->setReadOnly(true);
    focus();
    EXPECT_TRUE(down(KEY_ENTER));
    EXPECT_THAT(signals, ElementsAre("13/0"));
    EXPECT_TRUE(up(KEY_ENTER));
    key(KEY_UP);
    key(KEY_DOWN);
    key('d');
    with(KEY_CONTROL, 'd');
    EXPECT_THAT(signals, ElementsAre("13/0", "132/0", "133/0", "100/0"));

    // A callback may destroy the field it was fired for.
    destroyOnSignal = field;
    EXPECT_TRUE(key(KEY_ENTER));
    EXPECT_EQ(g_viewport->registry().count(), 0);
    EXPECT_EQ(g_viewport->getFocusedPanel(), nullptr);
}

TEST_F(TextInputKeys, CharacterFilter)
{
    struct Case {
        bool digitsOnly, readOnly;
        int character;
        bool answer;
        const char* text;
    } cases[] = {
        {false, false, 'a', true, "xa"},   {false, false, 31, false, "x"},  {false, false, 0, false, "x"},
        {true, false, 65, false, "x"},     {true, false, 49, true, "x1"},   {true, false, '0' - 1, false, "x"},
        {false, true, 'a', true, "x"},     {true, true, 65, false, "x"},
        // One byte a character: codes above 255 are refused, not cut to their low byte.
        {false, false, 255, true, "x\xff"}, {false, false, 0x141, false, "x"}, {false, false, 256, false, "x"},
        {false, true, 256, false, "x"},
    };
    for (const Case& c : cases) {
        field->setText("x");
        field->setDigitsOnly(c.digitsOnly);
        field->setReadOnly(c.readOnly);
        focus();
        key(KEY_END);
        EXPECT_EQ(g_viewport->processChar(c.character), c.answer) << c.character;
        EXPECT_EQ(text(), c.text) << c.character;
        g_viewport->setFocusedPanel(nullptr);
    }
    // Typing replaces the selection.
    field->setDigitsOnly(false);
    field->setReadOnly(false);
    field->setText("abc");
    focus();
    g_viewport->processChar('q');
    EXPECT_EQ(text(), "q");
}

TEST_F(TextInputKeys, NoZeroByteEntersTheText)
{
    // Neither a code whose low byte is zero nor a zero inside a pasted or host text ends the
    // text early: what follows is still within the buffer and moves with it.
    focus();
    EXPECT_FALSE(g_viewport->processChar(256));
    for (int i = 0; i < 40; ++i)
        g_viewport->processChar('a' + i % 26);
    EXPECT_EQ(field->length(), 40);
    EXPECT_EQ(std::string(field->getText()).size(), 40u);

    field->setText("xy");
    focus();
    key(KEY_END);
    const char pasted[] = {'p', '\0', 'q'};
    Plat_SetClipboardData(pasted, 3);
    with(KEY_CONTROL, 'v');
    EXPECT_EQ(text(), "xyp");
    EXPECT_EQ(field->length(), 3);
}

TEST_F(TextInputKeys, CaretAndSelectionKeys)
{
    field->setText("abcdefg");
    focus();
    // Home and End without Shift drop the selection.
    key(KEY_HOME);
    EXPECT_EQ(selection(), (std::vector<int>{0, 0, 0}));
    key(KEY_RIGHT);
    key(KEY_RIGHT);
    EXPECT_EQ(selection(), (std::vector<int>{2, 0, 2}));
    for (int i = 0; i < 3; ++i)
        with(KEY_SHIFT, KEY_RIGHT);
    EXPECT_EQ(selection(), (std::vector<int>{2, 3, 5}));
    with(KEY_SHIFT, KEY_LEFT);
    EXPECT_EQ(selection(), (std::vector<int>{2, 2, 4}));
    // Shift+Home runs from the start to the end of the selection away from the caret.
    with(KEY_SHIFT, KEY_HOME);
    EXPECT_EQ(selection(), (std::vector<int>{0, 2, 0}));
    with(KEY_SHIFT, KEY_LEFT);  // at the start: nothing
    EXPECT_EQ(selection(), (std::vector<int>{0, 2, 0}));
    key(KEY_LEFT);
    EXPECT_EQ(selection(), (std::vector<int>{0, 0, 0}));

    struct Case {
        int caret;           // reached with Home and Right
        int shiftLefts;      // then selected leftwards
        int keyWithShift;    // Home or End
        std::vector<int> expected;
    } cases[] = {
        {5, 0, KEY_HOME, {0, 5, 0}},
        {5, 2, KEY_HOME, {0, 5, 0}},
        {3, 0, KEY_END, {3, 4, 7}},
        {5, 2, KEY_END, {5, 2, 7}},
    };
    for (const Case& c : cases) {
        key(KEY_HOME);
        for (int i = 0; i < c.caret; ++i)
            key(KEY_RIGHT);
        for (int i = 0; i < c.shiftLefts; ++i)
            with(KEY_SHIFT, KEY_LEFT);
        with(KEY_SHIFT, c.keyWithShift);
        EXPECT_EQ(selection(), c.expected) << c.caret << " " << c.shiftLefts << " " << c.keyWithShift;
    }
    // With the caret at the far end, Shift+End extends the selection to the end.
    key(KEY_HOME);
    key(KEY_RIGHT);
    with(KEY_SHIFT, KEY_RIGHT);
    with(KEY_SHIFT, KEY_END);
    EXPECT_EQ(selection(), (std::vector<int>{1, 6, 7}));
    key(KEY_END);
    EXPECT_EQ(selection(), (std::vector<int>{7, 0, 7}));
    with(KEY_SHIFT, KEY_RIGHT);  // at the end: nothing
    EXPECT_EQ(selection(), (std::vector<int>{7, 0, 7}));
}

TEST_F(TextInputKeys, BackspaceAndDelete)
{
    field->setText("abcde");
    focus();
    key(KEY_BACKSPACE);  // the whole selection
    EXPECT_EQ(text(), "");
    field->setText("abcde");
    key(KEY_HOME);
    key(KEY_RIGHT);
    key(KEY_RIGHT);
    key(KEY_BACKSPACE);
    EXPECT_EQ(text(), "acde");
    key(KEY_DELETE);
    EXPECT_EQ(text(), "ade");
    EXPECT_EQ(selection(), (std::vector<int>{1, 0, 1}));
    key(KEY_HOME);
    key(KEY_BACKSPACE);  // nothing before the caret
    key(KEY_END);
    key(KEY_DELETE);     // nothing after it
    EXPECT_EQ(text(), "ade");
    with(KEY_SHIFT, KEY_LEFT);
    key(KEY_DELETE);
    EXPECT_EQ(text(), "ad");
}

TEST_F(TextInputKeys, PressPlacesTheCaretOnlyWithTheFocus)
{
    field->setText("abcdef");
    // The press reaches the field before the focus does: it changes nothing, the focus selects all.
    down(KEY_MOUSE1, 30, 15);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(selection(), (std::vector<int>{0, 6, 6}));
    EXPECT_EQ(field->dragAnchor(), -1);
    up(KEY_MOUSE1, 30, 15);

    struct Case {
        int x;
        int caret;
    } cases[] = {
        {30, 2},   // on the boundary between b and c
        {33, 2},   // left of c's middle
        {34, 3},   // exactly on c's middle: after it
        {120, 6},  // right of the text
        {14, 0},
        {17, 0},
        {18, 1},
    };
    for (const Case& c : cases) {
        down(KEY_MOUSE1, c.x, 15);
        EXPECT_EQ(field->caret(), c.caret) << c.x;
        EXPECT_EQ(field->dragAnchor(), c.caret) << c.x;
        EXPECT_EQ(field->selectionLength(), 0) << c.x;
        up(KEY_MOUSE1, c.x, 15);
        EXPECT_EQ(field->dragAnchor(), -1);
    }
    // Points beyond the field's edges count as its edges.
    field->onMouse1Pressed(-50, 15);
    EXPECT_EQ(field->caret(), 0);
    field->onMouse1Pressed(900, 15);
    EXPECT_EQ(field->caret(), 6);
}

TEST_F(TextInputKeys, DraggingSelectsAndStepsOutsideTheField)
{
    field->setText("abcdef");
    focus();
    down(KEY_MOUSE1, 38, 15);  // caret 3
    move(54);
    EXPECT_EQ(selection(), (std::vector<int>{3, 2, 5}));
    move(22);
    EXPECT_EQ(selection(), (std::vector<int>{1, 2, 1}));
    move(30);
    // Left of the field each move steps the caret one character, down to 0.
    std::vector<int> carets;
    for (int i = 0; i < 4; ++i) {
        move(5);
        carets.push_back(field->caret());
    }
    EXPECT_THAT(carets, ElementsAre(1, 0, 0, 0));
    EXPECT_EQ(selection(), (std::vector<int>{0, 3, 0}));
    // Right of it, up to the end; the pointer is tracked outside the field.
    carets.clear();
    for (int i = 0; i < 7; ++i) {
        move(400, 300);
        carets.push_back(field->caret());
    }
    EXPECT_THAT(carets, ElementsAre(1, 2, 3, 4, 5, 6, 6));
    EXPECT_EQ(selection(), (std::vector<int>{3, 3, 6}));
    up(KEY_MOUSE1, 400, 300);
    move(14);
    EXPECT_EQ(selection(), (std::vector<int>{3, 3, 6})) << "the release ended the drag";
}

TEST_F(TextInputKeys, DragAnchorStaysInsideATextThatShrinks)
{
    field->setText("abcdef");
    focus();
    down(KEY_MOUSE1, 62, 15);  // caret and anchor at 6
    key(KEY_BACKSPACE);
    key(KEY_BACKSPACE);
    move(14);
    EXPECT_EQ(selection(), (std::vector<int>{0, 4, 0}));
    key(KEY_DELETE);
    EXPECT_EQ(text(), "");
    up(KEY_MOUSE1, 14, 15);
}

TEST_F(TextInputKeys, DoubleClickFocusAndTextEntryMode)
{
    field->setText("abcdef");
    field->onMouse1DoubleClicked();  // also without the focus
    EXPECT_EQ(selection(), (std::vector<int>{0, 6, 6}));
    focus();
    EXPECT_EQ(field->caretAlpha(), 1.0f);
    key(KEY_RIGHT);
    g_viewport->processKey(30, 15, false, KEY_MOUSE1_DOUBLE);
    EXPECT_EQ(selection(), (std::vector<int>{0, 6, 6}));

    // Losing the focus shows the text from its start; the selection stays.
    g_viewport->setFocusedPanel(nullptr);
    EXPECT_EQ(selection(), (std::vector<int>{0, 6, 0}));

    host.calls.clear();
    move(20);
    move(500, 500);
    field->setReadOnly(true);
    move(20);
    move(500, 500);
    EXPECT_THAT(host.callsOf({"IN_"}), ElementsAre("IN_SetTextInput(1)", "IN_SetTextInput(0)", "IN_SetTextInput(0)"));
}

TEST_F(TextInputKeys, TheViewScrollsToTheCaret)
{
    // 30 characters are 240 pixels in an area of 192.
    field->setText(std::string(30, 'w').c_str());
    EXPECT_EQ(field->scroll(), 48.0f);
    focus();
    key(KEY_HOME);
    EXPECT_EQ(field->scroll(), 0.0f);
    for (int i = 0; i < 25; ++i)
        key(KEY_RIGHT);
    EXPECT_EQ(field->scroll(), 8.0f);  // caret at 200
    key(KEY_LEFT);
    EXPECT_EQ(field->scroll(), 8.0f);
    key(KEY_END);
    // A press is measured against the scrolled text: x 14 is character 6's left edge.
    down(KEY_MOUSE1, 14, 15);
    EXPECT_EQ(field->caret(), 6);
    up(KEY_MOUSE1, 14, 15);
    EXPECT_EQ(field->scroll(), 48.0f);
    g_viewport->setFocusedPanel(nullptr);
    EXPECT_EQ(field->scroll(), 0.0f);

    struct Case {
        float value, scroll;
    } cases[] = {{0.5f, 24.0f}, {1.0f, 48.0f}, {2.0f, 48.0f}, {-1.0f, 0.0f}, {0.25f, 12.0f}};
    for (const Case& c : cases) {
        field->onScrollBarChanged(nullptr, c.value);
        EXPECT_EQ(field->scroll(), c.scroll) << c.value;
    }
    field->setText("short");
    field->onScrollBarChanged(nullptr, 1.0f);
    EXPECT_EQ(field->scroll(), 0.0f);
}

TEST_F(TextInputKeys, CaretBlinksWhileVisible)
{
    std::vector<float> alphas;
    for (float dt : {0.25f, 0.25f, 0.25f, 0.5f, 0.25f})
        alphas.push_back((g_viewport->runFrame(0.0f, dt), field->caretAlpha()));
    EXPECT_THAT(alphas, ElementsAre(0.5f, 1.0f, 0.5f, 0.0f, 0.5f));
    field->setVisible(false);
    g_viewport->runFrame(0.0f, 0.25f);
    EXPECT_EQ(field->caretAlpha(), 0.0f);
}

TEST_F(TextInputKeys, EditingDrawsCharacterByCharacterWithSelectionAndCaret)
{
    field->setText("abc");
    focus();  // all selected, caret at the end, shown at once
    key(KEY_LEFT);
    with(KEY_SHIFT, KEY_LEFT);  // b selected, caret 1
    paint();
    EXPECT_THAT(host.callsOf({"R_SetScissor", "R_Measure", "R_SetColor", "R_DrawFill", "R_DrawChar",
                              "R_SetFontStyle", "R_DrawString", "R_DrawImageQuad(st=0.5,0.765625"}),
                ElementsAre(
                    // background: picture 18 in the background pair (scheme 2)
                    "R_SetColor(0.27451,0.27451,0.27451,0.784314)",
                    "R_DrawImageQuad(st=0.5,0.765625,1,0.765625,1,0.96875,0.5,0.96875;xy=10,10,210,10,210,30,10,30;0,1)",
                    "R_SetScissor(10,10,200,20)", "R_MeasureString(\"abc\",1,0x5)",
                    // selection of b: 22..30 in the selection pair (scheme 11)
                    "R_SetColor(1,0.392157,0.392157,1)", "R_DrawFill(22,13,8,14)",
                    "R_SetColor(1,1,1,1)", "R_SetFontStyle(0)", "R_DrawChar(14,15,97,0x5)",
                    "R_DrawChar(22,15,98,0x5)", "R_DrawChar(30,15,99,0x5)", "R_SetFontStyle(0)",
                    // caret after a
                    "R_SetColor(1,1,1,1)", "R_DrawFill(22,13,1,14)", "R_SetScissor(0,0,0,0)",
                    // the frame in the border pair
                    "R_SetColor(1,1,1,1)"));

    // Without the focus one string call draws the text, and no caret or selection shows.
    g_viewport->setFocusedPanel(nullptr);
    paint();
    EXPECT_THAT(host.callsOf({"R_Measure", "R_DrawFill", "R_DrawChar", "R_DrawString"}),
                ElementsAre("R_MeasureString(\"abc\",0,0x5)", "R_DrawString(14,15,\"abc\",0x5,14,0)"));
}

TEST_F(TextInputKeys, SizedFontAdvancesByItsSizeAndShiftsCaretAndSelection)
{
    Font font;
    font.handle = 5;
    font.sized = 1;
    font.size = 10;
    font.style = true;
    field->setFont(font);
    field->setText("abc");
    focus();
    paint();
    EXPECT_THAT(host.callsOf({"R_DrawFill", "R_DrawChar", "R_SetFontStyle", "R_GetCharWidth"}),
                ElementsAre("R_DrawFill(16,13,30,14)", "R_SetFontStyle(257)", "R_DrawChar(14,15,97,0x1010005)",
                            "R_DrawChar(24,15,98,0x1010005)", "R_DrawChar(34,15,99,0x1010005)",
                            "R_SetFontStyle(0)", "R_DrawFill(46,13,1,14)"));
    // A press counts from sx(2) further left: x 40 is 24 into the text, before c's middle at
    // 25; x 41 is on it.
    for (auto [x, caret] : {std::pair{40, 2}, {41, 3}}) {
        down(KEY_MOUSE1, x, 15);
        EXPECT_EQ(field->caret(), caret) << x;
        up(KEY_MOUSE1, x, 15);
    }
}

TEST_F(TextInputKeys, CaretAnchorsAlignmentsAndNothingWhenInvisible)
{
    struct Case {
        int alignment;
        const char* text;
        const char* caret;
    } cases[] = {
        {0, "", "R_DrawFill(14,13,1,14)"},
        {1, "", "R_DrawFill(206,13,1,14)"},
        {2, "", "R_DrawFill(110,13,1,14)"},
        {1, "ab", "R_DrawFill(206,13,1,14)"},  // the text ends at the inset
        {2, "ab", "R_DrawFill(118,13,1,14)"},
    };
    for (const Case& c : cases) {
        field->setText(c.text);
        field->setHorizontalAlignment(c.alignment);
        focus();
        key(KEY_END);
        paint();
        std::vector<std::string> fills = host.callsOf({"R_DrawFill"});
        ASSERT_FALSE(fills.empty());
        EXPECT_EQ(fills.back(), c.caret) << c.alignment << " " << c.text;
        g_viewport->setFocusedPanel(nullptr);
    }
    // Vertical alignments place the text top.
    field->setText("ab");
    for (auto [alignment, y] : {std::pair{0, 14}, {1, 15}, {2, 16}}) {
        field->setVerticalAlignment(alignment);
        paint();
        EXPECT_THAT(host.callsOf({"R_DrawString"}), ElementsAre(testing::HasSubstr("," + std::to_string(y) + ",\"ab\"")));
    }
    // Without a font nothing is measured or drawn but the caret, at the anchor.
    field->setFont(Font());
    field->setHorizontalAlignment(0);
    focus();
    paint();
    EXPECT_THAT(host.callsOf({"R_Measure", "R_DrawChar", "R_DrawString", "R_GetCharWidth"}), IsEmpty());
    EXPECT_EQ(host.callsOf({"R_DrawFill"}).back(), "R_DrawFill(14,13,1,14)");

    // An empty background colour draws no picture; an invisible field draws nothing.
    field->setBackgroundSchemeColor(SC_NONE);
    field->setBackgroundColor(Color());
    paint();
    EXPECT_THAT(host.callsOf({"R_DrawImageQuad(st=0.5,0.765625"}), IsEmpty());
    field->setVisible(false);
    paint();
    EXPECT_THAT(host.calls, IsEmpty());
}

TEST_F(TextInputKeys, TabCursorOutline)
{
    key(KEY_TAB);
    EXPECT_TRUE(field->hasFocus());
    paint();
    std::vector<std::string> fills = host.callsOf({"R_SetColor", "R_DrawFill"});
    ASSERT_GE(fills.size(), 5u);
    EXPECT_THAT(std::vector<std::string>(fills.end() - 5, fills.end()),
                ElementsAre("R_SetColor(1,1,1,0.501961)", "R_DrawFill(10,10,200,1)", "R_DrawFill(10,10,1,20)",
                            "R_DrawFill(10,29,200,1)", "R_DrawFill(209,10,1,20)"));
    move(500, 500);
    paint();
    EXPECT_THAT(host.callsOf({"R_SetColor(1,1,1,0.501961)"}), IsEmpty());
}

}  // namespace
