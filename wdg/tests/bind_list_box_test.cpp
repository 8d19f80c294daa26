// Key-binding list box: bindings and separators on rows, keys read from the host, the waiting
// row and the keys and clicks that end it, keys taken from other bindings, the console text
// and what it refuses, the records in the host's ledger, and the row painting.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cBindListBox.h"
#include "cViewport.h"
#include "draw.h"
#include "host.h"
#include "keys.h"
#include "wdg_testhost.h"

using namespace wdg;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// The sounds as the host records them: click3 when a row is selected, click1 when a row starts to
// wait, click2 when a key is assigned.
const std::string click1 = "S_PlayInterfaceSound(\"wdg/click1.wav\",1,1)";
const std::string click2 = "S_PlayInterfaceSound(\"wdg/click2.wav\",1,1)";
const std::string click3 = "S_PlayInterfaceSound(\"wdg/click3.wav\",1,1)";

// Row numbers in the order in which make() adds the rows. A row that a test adds afterwards
// therefore starts at index 5.
enum { ROW_ATTACK, ROW_JUMP, ROW_MOVEMENT, ROW_NOTHING, ROW_PLAIN };

// Builds a list through the viewport's factory and drives it with processKey. The tests then read
// back the binding records on the rows, the recorded host calls and the host's ledger of live
// blocks.
class BindListBox : public testhost::WdgFixture {
protected:
    void SetUp() override
    {
        testhost::WdgFixture::SetUp();
        // Keys need names here because the command text is written with them: a key without a name
        // gets no line.
        for (int key = 'A'; key <= 'Z'; ++key)
            host.keyNames[key] = std::string(1, static_cast<char>(key));
        host.keyNames[KEY_MOUSE1] = "MOUSE1";
        host.keyNames[KEY_MOUSE2] = "MOUSE2";
        host.keyNames[KEY_ESCAPE] = "ESCAPE";
        host.keyNames[KEY_DOWN] = "DOWNARROW";
        // These must be in place before make() runs, since addItemBind looks up a command's keys
        // at once. The list's edits do not come back here, so a second list in the same test
        // starts from the same keys.
        host.bindings["+attack"] = {'A'};
        host.bindings["+jump"] = {'B', 'C'};
    }
    // Rows 20 high in a 200 x 100 list at the screen's corner: Attack, Jump, the Movement
    // separator, Nothing (bound to no key) and a plain row.
    cBindListBox* make(int flags = 0)
    {
        IBindListBox* list = g_viewport->createBindListBox(20.0f, flags, 0, 0, 200, 100);
        EXPECT_NE(list, nullptr);
        list->getWidget()->setParent(g_viewport->getWidget());
        IListBox* rows = list->getListBox();
        for (const char* row : {"Attack", "Jump", "Movement", "Nothing", "Plain"})
            rows->addItem(row);
        list->addItemBind("Attack", "+attack");
        list->addItemBind("Jump", "+jump");
        list->addItemSeparator("Movement");
        list->addItemBind("Nothing", "noop");
        // Drops what building the list recorded, so that a test sees just the calls it causes
        // itself.
        host.calls.clear();
        return dynamic_cast<cBindListBox*>(list);
    }
    // Null for a plain row, and a separator's record has a null binding. Code that goes on to the
    // binding, as keys() does, must be given a binding row.
    static BindItemData* data(cBindListBox* list, int row)
    {
        return static_cast<BindItemData*>(list->getItem(row)->data);
    }
    // A binding row's edited keys as "key1,key2" with names, "-" for none.
    std::string keys(cBindListBox* list, int row)
    {
        // Reads key1 and key2, the edited pair. The host's pair, boundKey1 and boundKey2, stays as
        // it was last read until readSettings runs again.
        KeyBinding* b = data(list, row)->binding;
        auto name = [&](int k) { return k ? host.keyNames[k] : std::string("-"); };
        return name(b->key1) + "," + name(b->key2);
    }
    bool key(int k, bool down, int x = 0, int y = 0) { return g_viewport->processKey(x, y, down, k); }
    // Five pixels below the top of a 20 pixel row: row 3 gives y = 65, inside 60 to 79. This holds
    // while the list is not scrolled.
    void pointTo(int row) { key(KEY_NONE, false, 10, row * 20 + 5); }
    void click(int row, int button = KEY_MOUSE1)
    {
        // The move comes first so that the row is under the pointer when the button goes down.
        pointTo(row);
        key(button, true, 10, row * 20 + 5);
        key(button, false, 10, row * 20 + 5);
    }
    // Selects the row and activates it again, so that it waits.
    void wait(cBindListBox* list, int row)
    {
        click(row);
        // One click is enough when the row was already selected. A second click on a row that
        // waits would be taken as its new key, MOUSE1, so it is sent only if the first one merely
        // selected the row.
        if (list->getSelectedIndex() == row && list->getWaitingIndex() < 0)
            click(row);
        ASSERT_EQ(list->getWaitingIndex(), row);
        // The selecting and activating sounds are dropped; what a test finds afterwards comes from
        // ending the wait.
        host.calls.clear();
    }
    void press(int k)
    {
        key(k, true, 10, 95);
        key(k, false, 10, 95);
    }
    std::vector<std::string> sounds() const { return host.callsOf({"S_PlayInterfaceSound"}); }
    // Handle 7 with no style or size is what the recorded text calls show as 0x7.
    static Font font()
    {
        Font f;
        f.handle = 7;
        return f;
    }
    // Live host copies of the text, and live binding blocks.
    int copiesOf(const char* text) const
    {
        // Tag -1 marks the host's string copies. It is tested before the comparison, so strcmp
        // never runs over a block that is not text.
        int n = 0;
        for (auto& [block, info] : host.live)
            n += info.tag == -1 && std::strcmp(static_cast<char*>(block), text) == 0;
        return n;
    }
    int bindingBlocks() const
    {
        // A binding is recognised by its tag together with its size, since other toolkit blocks
        // carry TAG_WIDGET too.
        int n = 0;
        for (auto& [block, info] : host.live)
            n += info.tag == TAG_WIDGET && info.size == static_cast<int>(sizeof(KeyBinding));
        return n;
    }
    int liveStrings() const
    {
        int n = 0;
        for (auto& [block, info] : host.live)
            n += info.tag == -1;
        return n;
    }
};

TEST_F(BindListBox, BindingsReadTheirKeysFromTheHost)
{
    host.calls.clear();
    cBindListBox* list = make();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(keys(list, ROW_ATTACK), "A,-");
    EXPECT_EQ(keys(list, ROW_JUMP), "B,C");
    EXPECT_EQ(keys(list, ROW_NOTHING), "-,-");
    KeyBinding* jump = data(list, ROW_JUMP)->binding;
    EXPECT_EQ(jump->boundKey1, 'B');
    EXPECT_EQ(jump->boundKey2, 'C');
    EXPECT_STREQ(jump->command, "+jump");
    EXPECT_EQ(data(list, ROW_MOVEMENT)->kind, BIND_ITEM_SEPARATOR);
    EXPECT_EQ(data(list, ROW_MOVEMENT)->binding, nullptr);
    EXPECT_EQ(list->getItem(ROW_PLAIN)->data, nullptr);
    EXPECT_FALSE(list->getItem(ROW_MOVEMENT)->keyboardSkip);
    EXPECT_EQ(list->getHorizontalAlignment(), 1);
    EXPECT_EQ(list->getWaitingIndex(), -1);
    EXPECT_EQ(list->getCommands(), nullptr);

    // The second key is asked for after the first, also when there is none.
    host.calls.clear();
    list->readSettings();
    // A search from -1 finds the first key, and the next one starts from that result: 65 is 'A'
    // and 66 is 'B'. For "noop" the first search gives 0, and the second starts from there.
    EXPECT_THAT(host.callsOf({"Key_FindBoundKey"}),
                ElementsAre("Key_FindBoundKey(-1,\"+attack\")", "Key_FindBoundKey(65,\"+attack\")",
                            "Key_FindBoundKey(-1,\"+jump\")", "Key_FindBoundKey(66,\"+jump\")",
                            "Key_FindBoundKey(-1,\"noop\")", "Key_FindBoundKey(0,\"noop\")"));

    // readSettings replaces the edits with the host's current bindings.
    host.bindings["+attack"] = {'X', 'Y'};
    list->readSettings();
    EXPECT_EQ(keys(list, ROW_ATTACK), "X,Y");
    EXPECT_EQ(data(list, ROW_ATTACK)->binding->boundKey2, 'Y');
}

// The first click selects, the second makes the row wait, and the release of the next key assigns
// it. Attack holds A already, so D goes to the free second place.
TEST_F(BindListBox, SelectThenActivateThenAKeyAssignsIt)
{
    cBindListBox* list = make();
    click(ROW_ATTACK);
    EXPECT_EQ(list->getSelectedIndex(), ROW_ATTACK);
    EXPECT_EQ(list->getWaitingIndex(), -1);
    EXPECT_THAT(sounds(), ElementsAre(click3));

    host.calls.clear();
    click(ROW_ATTACK);
    EXPECT_EQ(list->getWaitingIndex(), ROW_ATTACK);
    EXPECT_THAT(sounds(), ElementsAre(click1));

    host.calls.clear();
    // Press and release are sent apart to show which of the two assigns. Acting on the release
    // means that the whole keystroke belongs to the wait.
    EXPECT_TRUE(key('D', true, 10, 5));
    EXPECT_EQ(list->getWaitingIndex(), ROW_ATTACK) << "a press only is consumed";
    EXPECT_TRUE(key('D', false, 10, 5));
    EXPECT_EQ(list->getWaitingIndex(), -1);
    EXPECT_EQ(keys(list, ROW_ATTACK), "A,D");
    EXPECT_THAT(sounds(), ElementsAre(click2));

    // Enter on the selected, hovered row activates it as a click does.
    host.calls.clear();
    // The clicks above left the row selected, and (10, 5) keeps the pointer on it; Enter needs
    // both here.
    key(KEY_ENTER, true, 10, 5);
    key(KEY_ENTER, false, 10, 5);
    EXPECT_EQ(list->getWaitingIndex(), ROW_ATTACK);
    EXPECT_THAT(sounds(), ElementsAre(click1));
}

TEST_F(BindListBox, AnAssignedKeyLeavesEveryOtherBinding)
{
    // The row that waits, the key it is given, and the pairs that the three binding rows must show
    // afterwards.
    struct Case {
        int row;
        int key;
        const char* attack;
        const char* jump;
        const char* nothing;
        bool sound;
    };
    // Each case starts from Attack (A), Jump (B, C) and Nothing without keys. Giving D to the full
    // Jump pushes out B, the older key, and moves C to the first place: (C, D). Giving B to Attack
    // takes it from Jump, whose C moves up.
    const Case cases[] = {
        {ROW_ATTACK, 'B', "A,B", "C,-", "-,-", true},    // the other's key 1: its key 2 moves up
        {ROW_ATTACK, 'C', "A,C", "B,-", "-,-", true},    // the other's key 2
        {ROW_JUMP, 'D', "A,-", "C,D", "-,-", true},      // a third key: the two newest stay
        {ROW_NOTHING, 'A', "-,-", "B,C", "A,-", true},   // the first key of an empty binding
        {ROW_JUMP, 'B', "A,-", "B,C", "-,-", false},     // its own key: nothing changes
        {ROW_JUMP, 'C', "A,-", "B,C", "-,-", false},
        {ROW_NOTHING, KEY_MOUSE2, "A,-", "B,C", "MOUSE2,-", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "/" + std::to_string(c.key));
        cBindListBox* list = make();
        wait(list, c.row);
        // Called directly, so the case depends on the assignment alone and not on how a key event
        // reaches it.
        list->assignKey(c.key);
        EXPECT_EQ(list->getWaitingIndex(), -1);
        EXPECT_EQ(keys(list, ROW_ATTACK), c.attack);
        EXPECT_EQ(keys(list, ROW_JUMP), c.jump);
        EXPECT_EQ(keys(list, ROW_NOTHING), c.nothing);
        // A key the row already has ends the wait but makes no sound, as nothing was changed.
        EXPECT_EQ(sounds().size(), c.sound ? 1u : 0u);
        // The next case puts its list at the same corner, so this one must be gone before the
        // clicks are sent.
        g_viewport->destroyPanel(list);
    }
}

TEST_F(BindListBox, WhileWaitingEscapeCancelsAndTheMouseButtonsAssign)
{
    cBindListBox* list = make();
    wait(list, ROW_NOTHING);
    // (10, 95) lies on the plain row, away from the waiting one: keys go to the wait wherever the
    // pointer is in the list.
    EXPECT_TRUE(key(KEY_ESCAPE, true, 10, 95));
    EXPECT_EQ(list->getWaitingIndex(), ROW_NOTHING) << "Escape pressed is only consumed";
    EXPECT_TRUE(key('Q', true, 10, 95)) << "every key press is consumed while waiting";
    EXPECT_EQ(list->getWaitingIndex(), ROW_NOTHING);
    EXPECT_TRUE(key(KEY_ESCAPE, false, 10, 95));
    EXPECT_EQ(list->getWaitingIndex(), -1);
    EXPECT_EQ(keys(list, ROW_NOTHING), "-,-");
    EXPECT_THAT(sounds(), IsEmpty());

    // The right button anywhere in the list; the left one only on the waiting row.
    wait(list, ROW_NOTHING);
    // The click falls on Attack, yet MOUSE2 goes to the waiting row and the selection does not
    // move.
    click(ROW_ATTACK, KEY_MOUSE2);
    EXPECT_EQ(keys(list, ROW_NOTHING), "MOUSE2,-");
    EXPECT_EQ(list->getSelectedIndex(), ROW_NOTHING);
    wait(list, ROW_NOTHING);
    // The left button is both a key to bind and the way to select, so the row under the pointer
    // decides: on the waiting row it becomes the second key.
    click(ROW_NOTHING);
    EXPECT_EQ(keys(list, ROW_NOTHING), "MOUSE2,MOUSE1");
    // A single sound shows that the click was used up by the assignment and did not also select or
    // activate the row.
    EXPECT_THAT(sounds(), ElementsAre(click2));

    // A click on another row selects it and ends the waiting without a key.
    wait(list, ROW_NOTHING);
    click(ROW_JUMP);
    EXPECT_EQ(list->getWaitingIndex(), -1);
    EXPECT_EQ(list->getSelectedIndex(), ROW_JUMP);
    EXPECT_EQ(keys(list, ROW_NOTHING), "MOUSE2,MOUSE1");
    EXPECT_THAT(sounds(), ElementsAre(click3));

    // Without a wait the right button does nothing.
    host.calls.clear();
    click(ROW_JUMP, KEY_MOUSE2);
    EXPECT_EQ(keys(list, ROW_JUMP), "B,C");
    EXPECT_THAT(sounds(), IsEmpty());
}

// These rows have no binding to receive a key, so a key leaves them waiting. The release of Escape
// ends the wait, even without a press before it.
TEST_F(BindListBox, SeparatorsAndPlainRowsWaitWithoutEffect)
{
    cBindListBox* list = make();
    for (int row : {ROW_MOVEMENT, ROW_PLAIN}) {
        wait(list, row);
        EXPECT_TRUE(key('Q', true, 10, 95));
        EXPECT_TRUE(key('Q', false, 10, 95));
        EXPECT_EQ(list->getWaitingIndex(), row) << "the key is consumed and the row still waits";
        EXPECT_THAT(sounds(), IsEmpty());
        key(KEY_ESCAPE, false, 10, 95);
        EXPECT_EQ(list->getWaitingIndex(), -1);
    }
    EXPECT_EQ(keys(list, ROW_ATTACK), "A,-");
    EXPECT_EQ(list->getItem(ROW_PLAIN)->data, nullptr);
}

// A row keeps the kind it was first given. Of the five calls, the two that would change a kind are
// reported; repeating the same kind and naming a row that does not exist pass silently.
TEST_F(BindListBox, KindsAreFixedAndMisuseIsReported)
{
    cBindListBox* list = make();
    list->addItemSeparator("Attack");
    list->addItemBind("Movement", "+forward");
    list->addItemSeparator("Movement");
    list->addItemBind("No such row", "+forward");
    list->addItemSeparator("No such row");
    EXPECT_THAT(host.errors, ElementsAre("cBindListBox::addItemSeparator for non-separator item",
                                         "cBindListBox::addItemBind for non-bind item"));
    EXPECT_EQ(data(list, ROW_ATTACK)->kind, BIND_ITEM_BINDING);
    EXPECT_EQ(data(list, ROW_MOVEMENT)->kind, BIND_ITEM_SEPARATOR);

    // A null command is refused and the row stays plain.
    host.errors.clear();
    list->addItemBind("Plain", nullptr);
    EXPECT_EQ(list->getItem(ROW_PLAIN)->data, nullptr);
    EXPECT_EQ(host.errors.size(), 1u);
}

TEST_F(BindListBox, BindingARowAgainReplacesItsCommand)
{
    cBindListBox* list = make();
    // Taken before the replacement: one copy is made and one freed, so the count must come out the
    // same.
    int strings = liveStrings();
    char command[] = "+jump";
    list->addItemBind("Attack", command);
    std::strcpy(command, "+xxxx");  // the list keeps its own copy
    EXPECT_EQ(liveStrings(), strings) << "the old command copy is freed";
    EXPECT_STREQ(data(list, ROW_ATTACK)->binding->command, "+jump");
    // The keys are looked up again for the new command, so A gives way to the two keys of "+jump".
    EXPECT_EQ(keys(list, ROW_ATTACK), "B,C");
}

TEST_F(BindListBox, RecordsThatCannotBeMadeLeaveTheRowPlain)
{
    cBindListBox* list = make();
    list->getListBox()->addItem("More");
    // With 0 the first allocation is refused, with 1 the second, after something has already been
    // made. In both cases the row must not be left with half a record; -1 lifts the limit.
    for (int left : {0, 1}) {
        host.allocationsLeft = left;
        list->addItemBind("More", "+more");
        host.allocationsLeft = -1;
        EXPECT_EQ(list->getItem(5)->data, nullptr) << left;
    }
    // One refusal covers the separator, which needs a record but no binding.
    host.allocationsLeft = 0;
    list->addItemSeparator("More");
    host.allocationsLeft = -1;
    EXPECT_EQ(list->getItem(5)->data, nullptr);
}

TEST_F(BindListBox, CommandsUnbindWhatLeftThenBindWhatCame)
{
    cBindListBox* list = make();
    EXPECT_EQ(list->getCommands(), nullptr);
    host.calls.clear();
    list->buildCommands();
    ASSERT_NE(list->getCommands(), nullptr);
    EXPECT_STREQ(list->getCommands(), "") << "no edits: the empty text";
    // The text is put together in a 32768 byte block with TAG_COMMAND_TEXT. What getCommands
    // returns is a separate copy of the finished text, so the large block does not stay live.
    EXPECT_THAT(host.callsOf({"Mem_AllocTagged"}), ElementsAre("Mem_AllocTagged(32768,24,0,0)"));

    // B moves from Jump to Attack's second key; Jump keeps C as its first.
    wait(list, ROW_ATTACK);
    // Attack becomes (A, B) and Jump, having lost B, becomes (C, none).
    list->assignKey('B');
    // Jump then gets D: (C, D). Nothing gets E.
    wait(list, ROW_JUMP);
    list->assignKey('D');
    wait(list, ROW_NOTHING);
    list->assignKey('E');
    // Places are compared one by one with the host's pair. Jump went from (B, C) to (C, D), so C
    // is unbound as the old second key and bound again as the new first one. The unbind lines must
    // come before the bind lines: B moves from Jump to Attack, and a later "unbind B" would undo
    // its new binding. A has not moved and gets no line.
    const char* want =
        "unbind B\n"
        "unbind C\n"
        "bind B \"+attack\"\n"
        "bind C \"+jump\"\n"
        "bind D \"+jump\"\n"
        "bind E \"noop\"\n";
    list->buildCommands();
    EXPECT_STREQ(list->getCommands(), want);
    int blocks = host.liveBlocks();
    list->buildCommands();
    // Building does not mark the edits as done. They are still measured against the keys last read
    // from the host, so a second build gives the same text.
    EXPECT_STREQ(list->getCommands(), want) << "the bound keys do not change";
    EXPECT_EQ(host.liveBlocks(), blocks) << "the old text and the build buffer are freed";
    // The build buffer is the block with this tag, so finding none shows that it went back to the
    // host.
    for (auto& [block, info] : host.live)
        EXPECT_NE(info.tag, TAG_COMMAND_TEXT);
    EXPECT_THAT(host.errors, IsEmpty());

    // (B, C) to (D, none): both old keys are unbound and D is bound.
    host.bindings["+jump"] = {'B', 'C'};
    list->readSettings();
    KeyBinding* jump = data(list, ROW_JUMP)->binding;
    jump->key1 = 'D';
    jump->key2 = 0;
    // Attack and Nothing are set level with the host's keys, so that the lines come from Jump
    // alone.
    data(list, ROW_ATTACK)->binding->key1 = data(list, ROW_ATTACK)->binding->boundKey1;
    data(list, ROW_ATTACK)->binding->key2 = data(list, ROW_ATTACK)->binding->boundKey2;
    data(list, ROW_NOTHING)->binding->key1 = 0;
    list->buildCommands();
    EXPECT_STREQ(list->getCommands(), "unbind B\nunbind C\nbind D \"+jump\"\n");

    // A key without a name gives no line; a build buffer that cannot be had leaves no text.
    jump->key1 = 300;
    list->buildCommands();
    EXPECT_STREQ(list->getCommands(), "unbind B\nunbind C\n");
    // The earlier text does not outlive a failed build: a caller gets null, not commands for older
    // edits.
    host.allocationsLeft = 0;
    list->buildCommands();
    host.allocationsLeft = -1;
    EXPECT_EQ(list->getCommands(), nullptr);
}

// A line has the form bind NAME "COMMAND". A quote in the command would close it early and a line
// break would start another line, so such a line is refused. The name stands without quotes, so a
// space or ';' in it is refused as well. A refused line is left out whole and reported once.
TEST_F(BindListBox, NoKeyNameOrCommandCanChangeWhatTheLinesDo)
{
    struct Case {
        const char* name;
        const char* command;
        bool kept;
    };
    const Case cases[] = {
        {"F1", "+attack; wait; +jump", true},   // ';' inside the quotes stays in the binding
        {"F1", "say \"hi\"; quit", false},
        {"F1", "+attack\nquit", false},
        {"F1", "+attack\rquit", false},
        {"F 1", "+attack", false},
        {"F1\nquit", "+attack", false},
        {"F\"1", "+attack", false},
        {"F;quit", "+attack", false},
        {"F//1", "+attack", false},
        {"F/1", "+attack", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.command);
        host.errors.clear();
        host.keyNames[400] = c.name;
        // Without this, the cases that use "+attack" would begin with A from the fixture; now key
        // 400 is the row's first key.
        host.bindings.erase(c.command);
        cBindListBox* list = make();
        list->addItemBind("Plain", c.command);
        wait(list, ROW_PLAIN);
        list->assignKey(400);
        list->buildCommands();
        std::string wanted = std::string("bind ") + c.name + " \"" + c.command + "\"\n";
        EXPECT_EQ(list->getCommands(), c.kept ? wanted : std::string());
        EXPECT_EQ(host.errors.size(), c.kept ? 0u : 1u);

        // The same name as a key that leaves its binding: no "unbind" line either.
        host.bindings[c.command] = {400};
        // Where the command is "+attack", the Attack row reads key 400 too. Its pair stays
        // unedited, so the one line expected still comes from the plain row.
        list->readSettings();
        data(list, ROW_PLAIN)->binding->key1 = 0;
        list->buildCommands();
        // An unbind line contains the name but not the command. With the name F1 it is written
        // even where the command had its bind line refused.
        bool nameSafe = c.kept || std::string(c.name) == "F1";
        EXPECT_EQ(list->getCommands(), nameSafe ? "unbind " + std::string(c.name) + "\n" : std::string());
        host.bindings.erase(c.command);
        g_viewport->destroyPanel(list);
    }
}

TEST_F(BindListBox, LinesAreWholeOrLeftOut)
{
    // "bind A \"...\"\n" is 10 characters plus the command: 501 fit the 511 of a line.
    for (int length : {501, 502}) {
        cBindListBox* list = make();
        list->getListBox()->addItem("Row");
        std::string command(static_cast<size_t>(length), 'x');
        list->addItemBind("Row", command.c_str());
        // The fields are set directly, so A is not taken from Attack as assignKey would do; the
        // line for Attack's key below does that by hand.
        data(list, 5)->binding->key1 = 'A';
        data(list, 5)->binding->boundKey1 = 0;
        data(list, ROW_ATTACK)->binding->key1 = 0;  // "unbind A" first
        host.errors.clear();
        list->buildCommands();
        // At 502 the bind line would be 512 characters long and is dropped whole, with one error.
        // The unbind line before it still stands.
        std::string want = "unbind A\n";
        if (length == 501)
            want += "bind A \"" + command + "\"\n";
        EXPECT_EQ(list->getCommands(), want) << length;
        EXPECT_EQ(host.errors.size(), length == 501 ? 0u : 1u);
        g_viewport->destroyPanel(list);
    }

    // Seventy lines of 500 characters do not fit 32767: the text holds whole lines only.
    cBindListBox* list = make();
    std::string command(490, 'y');
    for (int i = 0; i < 70; ++i) {
        std::string row = "R" + std::to_string(i);
        list->getListBox()->addItem(row.c_str());
        list->addItemBind(row.c_str(), command.c_str());
        // The names run from K1000 to K1069, all five characters, which keeps the lines equally
        // long and lets the expected count be worked out by division.
        host.keyNames[1000 + i] = "K" + std::to_string(1000 + i);
        data(list, 5 + i)->binding->key1 = 1000 + i;
    }
    host.errors.clear();
    list->buildCommands();
    std::string text = list->getCommands();
    EXPECT_LE(text.size(), 32767u);
    // The text may stop short of the limit by less than about one line; stopping earlier would
    // mean that a line which fits was left out.
    EXPECT_GT(text.size(), 32767u - 510u);
    size_t lines = 0;
    for (size_t at = 0; at < text.size(); ++lines) {
        size_t end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "the text ends inside a line";
        std::string line = text.substr(at, end - at);
        // The number in the name follows the line count, so this also shows that lines come in row
        // order with none skipped.
        EXPECT_EQ(line, "bind K" + std::to_string(1000 + lines) + " \"" + command + "\"");
        at = end + 1;
    }
    // A line is 12 characters up to the opening quote, 490 of command and 2 to close: 504. Then 65
    // lines make 32760 characters, and a 66th would pass 32767.
    EXPECT_EQ(lines, 32767u / text.substr(0, text.find('\n') + 1).size());
    // Five of the seventy lines do not fit, but the full text is reported once.
    EXPECT_THAT(host.errors, ElementsAre(HasSubstr("full")));
}

TEST_F(BindListBox, RowsLeaveWithTheirBindingsAndTheWaitStaysWithItsRow)
{
    cBindListBox* list = make();
    // Leaves a command text behind, an empty one, so that clear() below has it to free.
    list->buildCommands();
    EXPECT_EQ(copiesOf("+attack"), 1);
    EXPECT_EQ(bindingBlocks(), 3);

    wait(list, ROW_NOTHING);
    // Row 0 goes, so the waiting row moves from 3 to 2. The wait is kept as an index and must be
    // shifted along, or the next key would go to the plain row.
    list->getListBox()->removeItem("Attack");
    EXPECT_EQ(list->getWaitingIndex(), ROW_NOTHING - 1) << "the wait moves up with its row";
    EXPECT_EQ(copiesOf("+attack"), 0);
    EXPECT_EQ(bindingBlocks(), 2);
    list->getListBox()->removeItem(ROW_NOTHING - 1);
    EXPECT_EQ(list->getWaitingIndex(), -1) << "the wait ends with its row";
    EXPECT_EQ(copiesOf("noop"), 0);

    wait(list, 0);
    list->clear();
    EXPECT_EQ(list->getWaitingIndex(), -1);
    EXPECT_EQ(list->getCommands(), nullptr);
    EXPECT_EQ(copiesOf("+jump"), 0);
    EXPECT_EQ(copiesOf(""), 0) << "the command text is freed";
    EXPECT_EQ(bindingBlocks(), 0);
    // A row added at the old position was never activated: a key goes by it.
    list->getListBox()->addItem("Attack");
    list->addItemBind("Attack", "+attack");
    // The release alone would assign if a wait were left over from before clear(), and Q would
    // then show as the second key.
    key('Q', false, 10, 5);
    EXPECT_EQ(keys(list, 0), "A,-");

    // Gives the list a text again, so that its destruction has both a binding and a command text
    // to free.
    list->buildCommands();
    g_viewport->destroyPanel(list);
    EXPECT_EQ(copiesOf("+attack"), 0);
    EXPECT_EQ(copiesOf(""), 0);
    EXPECT_EQ(bindingBlocks(), 0);
}

TEST_F(BindListBox, TheLayoutCountsTheKeyColumn)
{
    cBindListBox* list = make(WDG_SB_BOTH);
    // The recording host's characters are 8 pixels wide, and the list measures each name with its
    // leading "~": 9 characters make 72.
    list->setFont(font());
    // "~Movement" is the widest row: 72 pixels, so 144 with the key column.
    EXPECT_EQ(list->getContentWidth(), 144);
    list->fitScrollBars(true, false);
    EXPECT_FALSE(list->getHorizontalScrollBar()->getWidget()->isVisible()) << "144 + 32 <= 200";
    list->getListBox()->addItem("abcdefghijk");  // 12 characters: 96, so 192 + 32 > 200
    list->fitScrollBars(true, false);
    EXPECT_TRUE(list->getHorizontalScrollBar()->getWidget()->isVisible());
    EXPECT_EQ(list->getContentWidth(), 192);
    IScrollBar* bar = list->getHorizontalScrollBar();
    // A step is 16 pixels as a fraction of what can be scrolled: 192 + 32 - 200 leaves 24, so 16 /
    // 24, about 0.67.
    EXPECT_FLOAT_EQ(bar->getStep(), 16.0f / static_cast<float>(192 + 32 - list->getWidth()));
}

TEST_F(BindListBox, RowsPaintTheirNamesKeysAndFills)
{
    cBindListBox* list = make();
    list->setFont(font());
    list->setHoverTextSchemeColor(SC_NONE);
    list->setHoverTextColor(Color());  // empty: hovered rows use the text pair
    list->setTextSchemeColor(SC_NONE);
    list->setTextColor(Color(51, 51, 51, 255));
    list->setSeparatorSchemeColor(SC_NONE);
    list->setSeparatorColor(Color(0, 0, 255, 255));
    // The pointer stays on this row, so it is hovered as well as waiting. That is why the hover
    // pair was emptied above.
    wait(list, ROW_NOTHING);

    // Half of max(200 - 16, 144) is 92; the key column starts at 92 + 24.
    host.calls.clear();
    list->paintForeground();
    EXPECT_THAT(host.callsOf({"R_DrawString"}),
                ElementsAre("R_DrawStringInBox(8,5,92,\"~Attack\",1,-1,0x7,8,0)",
                            "R_DrawString(116,5,\"A\",0x7,116,0)",
                            "R_DrawStringInBox(8,25,92,\"~Jump\",1,-1,0x7,8,0)",
                            "R_DrawString(116,25,\"B, C\",0x7,116,0)",
                            "R_DrawStringInBox(8,45,184,\"~Movement\",2,-1,0x7,8,0)",
                            "R_DrawStringInBox(8,65,92,\"~Nothing\",1,-1,0x7,8,0)",
                            "R_DrawString(116,65,\"???\",0x7,116,0)"));
    EXPECT_THAT(host.callsOf({"R_SetColor("}), testing::Contains("R_SetColor(0,0,1,1)"));

    // Fills: the separator in the background pair, the waiting row in the waiting pair, the
    // plain row none; the others as in a list box.
    list->setBackgroundSchemeColor(SC_NONE);
    list->setBackgroundColor(Color(255, 0, 0, 255));
    list->setWaitingSchemeColor(SC_NONE);
    list->setWaitingColor(Color(0, 255, 0, 255));
    std::vector<std::string> colours;
    std::vector<int> tops;
    host.calls.clear();
    // The fills are painted row by row without the rest of the list, so colours and quads can be
    // matched to rows by their order.
    for (int row = 0; row < 5; ++row)
        list->paintItemBackground(list->getItem(row), 0, row * 20, 1.0f);
    for (const std::string& call : host.calls) {
        // xy[0] and xy[1] are the top left corner, xy[4] and xy[5] the opposite one. A result of
        // 18, sixteen coordinates and two numbers, means that the whole call was read.
        float st[8], xy[8];
        unsigned unused, image;
        if (call.rfind("R_SetColor(", 0) == 0)
            colours.push_back(call);
        else if (std::sscanf(call.c_str(), "R_DrawImageQuad(st=%f,%f,%f,%f,%f,%f,%f,%f;xy=%f,%f,%f,%f,%f,%f,%f,%f;%u,%u)",
                             &st[0], &st[1], &st[2], &st[3], &st[4], &st[5], &st[6], &st[7], &xy[0], &xy[1],
                             &xy[2], &xy[3], &xy[4], &xy[5], &xy[6], &xy[7], &unused, &image) == 18) {
            tops.push_back(static_cast<int>(xy[1]));
            EXPECT_EQ(xy[4], 200.0f);
            EXPECT_EQ(xy[5] - xy[1], 20.0f);
        }
    }
    // Row 4 would have its top at 80; its absence shows that the plain row has no fill.
    EXPECT_THAT(tops, ElementsAre(0, 20, 40, 60));
    // One colour for each filled row, so index 2 belongs to the separator and index 3 to the
    // waiting row.
    ASSERT_EQ(colours.size(), 4u);
    EXPECT_EQ(colours[2], "R_SetColor(1,0,0,1)");
    EXPECT_EQ(colours[3], "R_SetColor(0,1,0,1)");

    // A plain row draws no text either.
    host.calls.clear();
    list->paintItem(list->getItem(ROW_PLAIN), 0, 80, 1.0f);
    EXPECT_THAT(host.callsOf({"R_"}), IsEmpty());
}

}  // namespace
