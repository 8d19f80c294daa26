// The text field's buffer, editing core and undo history.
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

namespace {

// The tests reach the field as a user would: keys and characters go through the viewport to the
// focused panel, so a test has to call focus() before typing. Accessors such as capacity(),
// undoCount() and spareCount() then show the state behind the text.
class TextInput : public testhost::WdgFixture {
protected:
    void SetUp() override
    {
        testhost::WdgFixture::SetUp();
        // With translation on, the host puts a ~ in front of a text given to setText, which would
        // shift each length and capacity by one. It stays off except where a case turns it on.
        host.translate = false;
        field = make();
    }
    cTextInput* make()
    {
        ITextInput* made = g_viewport->createTextInput(10, 10, 200, 20);
        made->getWidget()->setParent(g_viewport->getWidget());
        // The viewport hands out the interface; the cast gives access to the buffer and history
        // accessors that the tests check.
        return dynamic_cast<cTextInput*>(made);
    }
    // Gives the field the focus, which selects all; the caret then goes to the end alone.
    void focus(cTextInput* f = nullptr)
    {
        g_viewport->setFocusedPanel(f ? f : field);
        // End drops the selection made by the focus. Without it the first typed character would
        // replace the whole text, because typing overwrites a selection.
        key(KEY_END);
    }
    // Sends press and release, and answers only whether the press was consumed.
    bool key(int k)
    {
        bool down = g_viewport->processKey(0, 0, true, k);
        g_viewport->processKey(0, 0, false, k);
        return down;
    }
    bool ctrl(int k)
    {
        // Control is held down around the whole press and release of k, then let go so that later
        // keys count as plain ones.
        g_viewport->processKey(0, 0, true, KEY_CONTROL);
        bool handled = key(k);
        g_viewport->processKey(0, 0, false, KEY_CONTROL);
        return handled;
    }
    void type(const std::string& s)
    {
        // The cast keeps bytes above 127 in the range 128 to 255; where char is signed they would
        // otherwise arrive as negative codes.
        for (char c : s)
            g_viewport->processChar(static_cast<unsigned char>(c));
    }
    std::string text() const
    {
        const char* t = field->getText();
        // A null text means the field has no buffer, while a text deleted down to nothing reads as
        // an empty string. The marker keeps the two apart in the comparisons.
        return t ? t : "<none>";
    }
    // The size is passed explicitly, so the length does not depend on finding a terminator.
    static void setClipboard(const std::string& s) { Plat_SetClipboardData(s.data(), static_cast<int>(s.size())); }
    static std::string clipboard()
    {
        char* t = Plat_GetClipboardData();
        std::string s = t ? t : "<empty>";
        Plat_FreeClipboardData(t);
        return s;
    }
    // Fills the field to `length` characters with a capacity of `capacity` under `maxLength`.
    void prepare(int maxLength, int length)
    {
        field->setMaxLength(maxLength);
        field->setText("abc");
        focus();
        // The three characters of "abc" are already there, so length must be at least 3; a smaller
        // one would turn into a huge unsigned count.
        type(std::string(static_cast<size_t>(length - 3), 'x'));
    }

    cTextInput* field = nullptr;
};

TEST_F(TextInput, DefaultsRegistrationAndReadOnly)
{
    EXPECT_EQ(field->getText(), nullptr);
    EXPECT_EQ(field->getMaxLength(), 255);
    EXPECT_EQ(field->getPadding(), 4);
    EXPECT_EQ(field->getHorizontalAlignment(), 0);
    EXPECT_EQ(field->getVerticalAlignment(), 1);
    EXPECT_EQ(field->getTextSchemeColor(), SC_TEXT);
    EXPECT_EQ(field->getFlags(), WDG_PANEL_FRAME | WDG_PANEL_TRACK_MOUSE | WDG_PANEL_FOCUSABLE);
    EXPECT_EQ(field->getBackgroundSchemeColor(), SC_BACKGROUND);
    EXPECT_EQ(field->getForegroundSchemeColor(), SC_SELECTION);
    Color selection = field->getForegroundColor();
    EXPECT_EQ((std::vector<int>{selection.r, selection.g, selection.b, selection.a}),
              (std::vector<int>{50, 50, 200, 255}));
    EXPECT_FALSE(field->isReadOnly());
    EXPECT_FALSE(field->isDigitsOnly());
    EXPECT_TRUE(field->isTabStop());
    EXPECT_EQ(field->getTabIndex(), 0);
    EXPECT_TRUE(g_viewport->registry().contains(static_cast<cPanel*>(field)));
    // A new field starts with ten history entries on the spare list and none in use.
    EXPECT_EQ(field->spareCount(), 10);
    EXPECT_EQ(field->undoCount(), 0);
    // The index counts on from field to field: the fixture's field has 0, the next one 1.
    EXPECT_EQ(make()->getTabIndex(), 1);

    field->setReadOnly(true);
    EXPECT_FALSE(field->isTabStop());
    field->setReadOnly(false);
    EXPECT_TRUE(field->isTabStop());
}

// The capacity is the text's length plus 32, limited by the maximum: "abc" gives 3 + 32 = 35, the
// translated "~abc" 36, and "abcdef" under a maximum of 4 is cut to 4 with no room to spare. An
// empty text leaves no buffer at all.
TEST_F(TextInput, SetTextCutsToTheMaximumAndLeavesRoomToGrow)
{
    struct Case {
        std::string text;
        int maxLength;
        bool translate;
        std::string expected;
        int capacity;
    } cases[] = {
        {std::string(300, 'q'), 255, false, std::string(255, 'q'), 255},
        {"abc", 255, false, "abc", 35},
        {"abc", 255, true, "~abc", 36},
        {"abcdef", 4, false, "abcd", 4},
        {"", 255, false, "<none>", 0},
    };
    for (const Case& c : cases) {
        field->setMaxLength(c.maxLength);
        // An old text is in place before each case, so the empty case shows that the buffer is
        // really given up. It is set with translation still off.
        field->setText("old");
        host.translate = c.translate;
        field->setText(c.text.c_str());
        host.translate = false;
        EXPECT_EQ(text(), c.expected) << c.text;
        EXPECT_EQ(field->capacity(), c.capacity) << c.text;
        int length = c.expected == "<none>" ? 0 : static_cast<int>(c.expected.size());
        EXPECT_EQ(field->length(), length) << c.text;
        EXPECT_EQ(field->caret(), length) << c.text;
    }
    field->setText(nullptr);
    EXPECT_EQ(field->getText(), nullptr);

    // A full field refuses another character and records nothing.
    field->setMaxLength(255);
    field->setText(std::string(300, 'q').c_str());
    focus();
    // The key counts as handled even though the character does not go in.
    EXPECT_TRUE(g_viewport->processChar('z'));
    EXPECT_EQ(text(), std::string(255, 'q'));
    EXPECT_EQ(field->undoCount(), 0);
}

TEST_F(TextInput, SetTextWithItsOwnTextCopiesBeforeFreeing)
{
    field->setText("hello world");
    field->setText(field->getText());
    EXPECT_EQ(text(), "hello world");
    // The pointer now lies inside the field's own buffer, at the w of "world". If the old block
    // were freed before the copy, this would read released memory.
    field->setText(field->getText() + 6);
    EXPECT_EQ(text(), "world");
}

TEST_F(TextInput, TypingGrowsTheBufferOncePerStep)
{
    field->setText("abc");
    ASSERT_EQ(field->capacity(), 35);
    focus();
    host.calls.clear();
    // The first 32 characters fill the capacity of 35; the 33rd needs a length of 36 and adds one
    // step of 32, giving 67. The block is one byte larger, 68, for the terminator.
    type(std::string(33, 'x'));
    EXPECT_EQ(field->capacity(), 67);
    EXPECT_EQ(field->length(), 36);
    EXPECT_EQ(text(), "abc" + std::string(33, 'x'));
    // One undo entry for the run of typing, one new block for the text.
    EXPECT_THAT(host.callsOf({"Mem_AllocTagged"}), ElementsAre("Mem_AllocTagged(68,16,0,0)"));
}

TEST_F(TextInput, SetMaxLengthCutsTheTextAndTheSelection)
{
    field->setText("hello");
    focus();
    ctrl('a');
    // The cut reaches everything that refers to the text: the selection of five characters shrinks
    // to three and the caret moves from 5 to 3. It is not recorded as an undo step.
    field->setMaxLength(3);
    EXPECT_EQ(text(), "hel");
    EXPECT_EQ(field->capacity(), 3);
    EXPECT_EQ(field->selectionStart(), 0);
    EXPECT_EQ(field->selectionLength(), 3);
    EXPECT_EQ(field->caret(), 3);
    EXPECT_EQ(field->undoCount(), 0);

    // A larger maximum leaves the buffer; it grows when typing reaches it.
    field->setMaxLength(5);
    EXPECT_EQ(field->capacity(), 3);
    key(KEY_END);
    // The p needs a fourth place, so the buffer grows from 3, but only to the maximum of 5. After
    // the x the field is full, and y and z are refused.
    type("pxyz");
    EXPECT_EQ(text(), "helpx");
    EXPECT_EQ(field->capacity(), 5);

    // A negative maximum holds nothing.
    field->setMaxLength(-4);
    EXPECT_EQ(field->getMaxLength(), 0);
    EXPECT_EQ(text(), "");
    type("a");
    EXPECT_EQ(text(), "");
}

TEST_F(TextInput, PasteGrowsTheBufferAndIsCutOnlyByTheMaximum)
{
    struct Case {
        const char* name;
        int maxLength;
        int length;  // typed into a field made from a three-character text
        std::string paste;
        int pasted;
        int capacity;
    } cases[] = {
        // The capacity is already the maximum: only what is left goes in.
        {"full capacity", 10, 8, "ABCDE", 2, 10},
        // Growth is limited by the maximum, and the paste by the room under it.
        {"limited growth", 40, 30, "ABCDEFGHIJ", 10, 40},
        {"cut by the maximum", 40, 30, "ABCDEFGHIJKL", 10, 40},
        {"free growth", 255, 30, "ABCDEFGHIJ", 10, 67},
        {"at the maximum", 10, 10, "ABC", 0, 10},
    };
    // Growth adds a step of 32 to the old capacity, then the maximum limits it. In "limited
    // growth" 30 + 10 exceeds the capacity of 35, and 67 is limited to 40; in "free growth" the 67
    // stands.
    for (const Case& c : cases) {
        field->setMaxLength(255);
        prepare(c.maxLength > 35 ? 255 : c.maxLength, c.length);
        field->setMaxLength(c.maxLength);
        int capacityBefore = field->capacity();
        setClipboard(c.paste);
        // The key is consumed even when nothing fits, as in the last case.
        EXPECT_TRUE(ctrl('v')) << c.name;
        EXPECT_EQ(field->length(), c.length + c.pasted) << c.name << " capacity before " << capacityBefore;
        EXPECT_EQ(text().substr(static_cast<size_t>(c.length)), c.paste.substr(0, static_cast<size_t>(c.pasted)))
            << c.name;
        EXPECT_EQ(field->capacity(), c.capacity) << c.name;
    }
}

TEST_F(TextInput, LongOutsideTextsNeverOverrunTheBuffer)
{
    // Clipboard and host texts of any length are cut to the maximum.
    std::string huge(100000, 'h');
    setClipboard(huge);
    focus();
    ctrl('v');
    EXPECT_EQ(text(), std::string(255, 'h'));
    EXPECT_EQ(field->capacity(), 255);
    ctrl('v');
    EXPECT_EQ(field->length(), 255);

    field->setMaxLength(60000);
    field->setText(huge.c_str());
    EXPECT_EQ(field->length(), 60000);
    // With the caret at the start a paste would have to push the whole text along, which a full
    // buffer has no room for.
    key(KEY_HOME);
    ctrl('v');  // full: nothing goes in
    EXPECT_EQ(field->length(), 60000);

    field->setText("ab");
    key(KEY_LEFT);
    setClipboard(std::string(70000, 'p'));
    // In the middle, cut to what the maximum leaves: the tail moves behind the pasted text.
    ctrl('v');
    // The maximum leaves 60000 - 2 = 59998 places. The pasted characters take indexes 1 to 59998
    // between a and b, and b ends up at 59999.
    EXPECT_EQ(field->capacity(), 60000);
    ASSERT_EQ(field->length(), 60000);
    EXPECT_EQ(field->getText()[0], 'a');
    EXPECT_EQ(field->getText()[59998], 'p');
    EXPECT_EQ(field->getText()[59999], 'b');
}

TEST_F(TextInput, PasteReplacesTheSelectionAndIsNotFiltered)
{
    field->setDigitsOnly(true);
    field->setText("12345");
    focus();
    // One step left puts the caret at 4, and two more with Shift select "34", from 2 to 4. The
    // four pasted characters then end at 2 + 4 = 6.
    key(KEY_LEFT);
    g_viewport->processKey(0, 0, true, KEY_SHIFT);
    key(KEY_LEFT);
    key(KEY_LEFT);
    g_viewport->processKey(0, 0, false, KEY_SHIFT);
    // Letters and a tab get in although the field takes digits only: that filter applies to typed
    // characters, not to pasted ones.
    setClipboard("ab\tc");
    ctrl('v');
    EXPECT_EQ(text(), "12ab\tc5");
    EXPECT_EQ(field->caret(), 6);
    // The deletion and the insertion are two steps.
    EXPECT_EQ(field->undoCount(), 2);
    ctrl('z');
    EXPECT_EQ(text(), "125");
    ctrl('z');
    EXPECT_EQ(text(), "12345");

    // An empty clipboard still deletes the selection.
    Plat_SetClipboardData(nullptr, -1);
    ctrl('a');
    ctrl('v');
    EXPECT_EQ(text(), "");
}

TEST_F(TextInput, TypingAndDeletingRunsAreSingleUndoSteps)
{
    focus();
    type("ab");
    key(KEY_LEFT);
    // Moving the caret does not end a run of typing, so one undo removes a, b and c together.
    type("c");
    EXPECT_EQ(text(), "acb");
    ctrl('z');
    EXPECT_EQ(text(), "");

    field->setText("abcdef");
    key(KEY_END);
    key(KEY_BACKSPACE);
    key(KEY_BACKSPACE);
    key(KEY_HOME);
    // Backspace and Delete belong to the same run even with a caret move between them: three
    // deletions at both ends come back with one undo.
    key(KEY_DELETE);
    EXPECT_EQ(text(), "bcd");
    ctrl('z');
    EXPECT_EQ(text(), "abcdef");
    EXPECT_EQ(field->caret(), 6);
    EXPECT_EQ(field->selectionLength(), 0);
}

TEST_F(TextInput, ARestoredShorterTextLeavesNoOldBytesBehind)
{
    // Insertions inside the text rely on the bytes after it being zero.
    focus();
    type("abcdef");
    ctrl('z');
    ASSERT_EQ(text(), "");
    // If undo left the old bytes in place, this x would be followed by "bcdef" and the text would
    // not end after it.
    type("x");
    key(KEY_HOME);
    type("y");
    EXPECT_EQ(text(), "yx");
    setClipboard("pq");
    // The caret stands after y, so the paste has to move x behind "pq" and still find a zero after
    // it.
    ctrl('v');
    EXPECT_EQ(text(), "ypqx");
}

TEST_F(TextInput, UndoAndRedoWalkBackAndForth)
{
    focus();
    std::vector<std::string> seen;
    type("x");
    seen.push_back(text());
    key(KEY_BACKSPACE);
    seen.push_back(text());
    // Typing x and deleting it are separate steps: the undos pass through "x" to the empty text,
    // and the redos through "x" to the empty text again.
    for (int k : {'z', 'z', 'r', 'r'}) {
        ctrl(k);
        seen.push_back(text());
    }
    EXPECT_THAT(seen, ElementsAre("x", "", "x", "", "x", ""));
    // An edit after an undo keeps the redo entries.
    ctrl('z');
    ctrl('z');
    type("q");
    EXPECT_EQ(text(), "q");
    // Redo brings back the most recently undone texts that differ from the current one.
    ctrl('r');
    EXPECT_EQ(text(), "");
    ctrl('r');
    EXPECT_EQ(text(), "x");
}

TEST_F(TextInput, TheHistoryHoldsTenSteps)
{
    focus();
    // Each paste is a step of its own, whereas eleven typed characters would merge into one.
    for (int i = 0; i < 11; ++i) {
        setClipboard(std::string(1, static_cast<char>('a' + i)));
        ctrl('v');
    }
    EXPECT_EQ(text(), "abcdefghijk");
    EXPECT_EQ(field->undoCount(), 10);
    std::vector<std::string> seen;
    for (int i = 0; i < 10; ++i) {
        ctrl('z');
        seen.push_back(text());
    }
    // Nine undos each take off one letter, down to "ab"; the tenth leaves the text as it is.
    // Neither "a" nor the empty text from the start comes back.
    EXPECT_THAT(seen, ElementsAre("abcdefghij", "abcdefghi", "abcdefgh", "abcdefg", "abcdef", "abcde", "abcd",
                                  "abc", "ab", "ab"));
    // Entries move between the undo list and the spare list, and their sum stays at ten.
    EXPECT_EQ(field->undoCount() + field->spareCount(), 10);
}

TEST_F(TextInput, RedoEntriesThatOutliveSetTextFitTheNewBuffer)
{
    const std::string long100(100, 'L');
    field->setText(long100.c_str());
    focus();
    type("x");
    ctrl('z');
    ASSERT_EQ(text(), long100);
    ASSERT_EQ(field->undoCount(), 0);  // the redo entries stay on the spare list

    field->setText("ab");
    // The new buffer holds 2 + 32 = 34 characters, too few for the 100 that redo is about to bring
    // back, so redo must enlarge it before copying.
    ASSERT_EQ(field->capacity(), 34);
    ctrl('r');
    EXPECT_EQ(text(), long100);
    EXPECT_GE(field->capacity(), 100);
    ctrl('r');
    EXPECT_EQ(text(), long100 + "x");

    // Without a buffer, and under a smaller maximum.
    ctrl('z');
    // This takes the buffer away, so the next redo has to make one, and it must cut the 100
    // characters to the maximum of 50.
    field->setText(nullptr);
    ASSERT_EQ(field->getText(), nullptr);
    field->setMaxLength(50);
    ctrl('r');
    EXPECT_EQ(text(), std::string(50, 'L'));
    EXPECT_EQ(field->capacity(), 50);
    type("y");
    EXPECT_EQ(field->length(), 50);
}

TEST_F(TextInput, SetTextAndReadOnlyLeaveTheHistoryAlone)
{
    field->setText("abc");
    focus();
    type("d");
    field->setText("new");
    // Setting a text empties the undo list, so the undo below cannot bring back "abc".
    EXPECT_EQ(field->undoCount(), 0);
    ctrl('z');
    EXPECT_EQ(text(), "new");

    type("e");
    field->setReadOnly(true);
    // Keys are consumed only by a focused field, and the answers below depend on that.
    g_viewport->setFocusedPanel(field);
    // A read-only field still consumes these keys, but undo, redo, cut and paste all leave its
    // text unchanged.
    for (int k : {'z', 'r', 'x', 'v'})
        EXPECT_TRUE(ctrl(k)) << k;
    key(KEY_BACKSPACE);
    key(KEY_DELETE);
    EXPECT_TRUE(g_viewport->processChar('q'));
    EXPECT_EQ(text(), "newe");
}

TEST_F(TextInput, HostWithoutBlocksLeavesTheTextAsItWas)
{
    field->setText("abc");
    focus();
    // From here the host refuses every new block; setting -1 further down lifts the limit.
    host.allocationsLeft = 0;
    type(std::string(40, 'x'));
    // Typing goes on inside the existing buffer until its 35 places are used, then each further
    // character is dropped.
    EXPECT_EQ(field->length(), 35);
    EXPECT_EQ(field->capacity(), 35);
    // Shortening works without a new block: "abc" and seven x remain.
    field->setMaxLength(10);
    EXPECT_EQ(text(), "abcxxxxxxx");
    EXPECT_EQ(field->capacity(), 10);
    field->setText("longer text");
    EXPECT_EQ(text(), "abcxxxxxxx") << "a refused new text leaves the old one";
    host.allocationsLeft = -1;

    // A field made without any block still edits, with no history.
    host.allocationsLeft = 1;  // the registry's entry only
    cTextInput* bare = dynamic_cast<cTextInput*>(g_viewport->createTextInput(0, 0, 50, 20));
    host.allocationsLeft = -1;
    ASSERT_NE(bare, nullptr);
    bare->setParent(g_viewport->getWidget());
    EXPECT_EQ(bare->spareCount(), 0);
    focus(bare);
    // Blocks are available again, so the first character can create the text buffer. The history
    // entries are not made up for, and the undo that follows changes nothing.
    type("ok");
    ctrl('z');
    EXPECT_STREQ(bare->getText(), "ok");
}

}  // namespace
