// Settings list rows: giving rows their kinds, misuse, reading the host's console variables,
// the command text of the changed rows (and what it refuses to pass on), writes at once, and
// the release of every settings record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "cConfigListBox.h"
#include "cViewport.h"
#include "host.h"
#include "wdg_testhost.h"

using namespace wdg;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Fixture that turns a settings list into something tests can drive without a user: rows get their
// kinds through the box's own methods, and the tests then write baseline and current straight into
// the row's payload. A build compares those two values, so setting current by hand stands in for a
// user's change. Console variables live in host.cvars, and a row picks up their flags when it is
// bound, so a flagged variable has to be planted before the row that names it.
class ConfigList : public testhost::WdgFixture {
protected:
    cConfigListBox* make(std::initializer_list<const char*> rows = {})
    {
        // Rows go in through the plain list box interface, so they start without a kind and
        // settingsOf gives null for them until an addItemState, addItemScroll or addItemSeparator
        // call succeeds.
        IConfigListBox* box = g_viewport->createConfigListBox(20.0f, 0, 10, 20, 300, 200);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns a pointer.
        EXPECT_NE(box, nullptr);
        box->getWidget()->setParent(g_viewport->getWidget());
        for (const char* row : rows)
            box->getListBox()->addItem(row);
        // The factory hands out the interface; the tests need the concrete class for settingsOf,
        // findItem and applyItem. The cast gives null if the viewport ever makes another class,
        // which the first test asserts against.
        return dynamic_cast<cConfigListBox*>(box);
    }
    // A host console variable with a text value, a float value and flag bits.
    void cvar(const std::string& name, const std::string& text, float value = 0.0f, int flags = 0)
    {
        // The entry is overwritten in place, so a row that already holds its address sees the new
        // values. Resetting it first keeps fields from an earlier call with the same name from
        // leaking into the next step.
        HostCvar& v = host.cvars[name];
        v = HostCvar{};
        // Callers pass literals, so text is a temporary that is gone when the call ends; the
        // variable has to point at the string that host.keep hands back.
        v.string = host.keep(text);
        v.value = value;
        v.flags = flags;
    }
    static ConfigScroll* scrollOf(cConfigListBox* box, const char* row)
    {
        // Nothing checks the kind here: the row must exist and already be a scroll item, or this
        // reads through null or casts the payload to the wrong type.
        return static_cast<ConfigScroll*>(cConfigListBox::settingsOf(box->findItem(row))->payload);
    }
    static ConfigStateList* statesOf(cConfigListBox* box, const char* row)
    {
        // The same precondition as scrollOf, for state items.
        return static_cast<ConfigStateList*>(cConfigListBox::settingsOf(box->findItem(row))->payload);
    }
    static std::string commands(cConfigListBox* box)
    {
        // Each call rebuilds the text, and with it the answer of hasFlaggedChanges. The result is
        // copied into a string, so it outlives the next build, and "(none)" keeps a missing text
        // apart from an empty one.
        box->buildCommands();
        const char* text = box->getCommands();
        return text ? text : "(none)";
    }
    // A state row "q" with states low (q_a = 0, q_b = low) and high (q_a = 1, q_b = high).
    void quality(cConfigListBox* box)
    {
        // A state's index is its place in the order of adding, so low is 0 and high is 1; the
        // variable calls below rely on that.
        box->addItemState("q", "low");
        box->addItemState("q", "high");
        box->addItemStateVariable("q", 0, "q_a", "0");
        box->addItemStateVariable("q", 0, "q_b", "low");
        box->addItemStateVariable("q", 1, "q_a", "1");
        box->addItemStateVariable("q", 1, "q_b", "high");
    }
};

TEST_F(ConfigList, FactoryMakesARightAlignedBoxThatTracksThePointerOutside)
{
    cConfigListBox* box = make();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getHorizontalAlignment(), 1);
    EXPECT_EQ(box->getFlags(), WDG_PANEL_FRAME | WDG_PANEL_TRACK_MOUSE);
    EXPECT_EQ(box->getCloseButton(), nullptr);
    Color sep = box->getSeparatorColor();
    EXPECT_EQ(sep.r, 150);
    EXPECT_EQ(sep.g, 255);
    EXPECT_EQ(sep.b, 150);
    EXPECT_EQ(sep.a, 255);
    EXPECT_EQ(box->getSeparatorSchemeColor(), SC_SEPARATOR);
    EXPECT_EQ(box->getCommands(), nullptr);
    EXPECT_FALSE(box->hasFlaggedChanges());
    IConfigListBox* config = box;
    // Both sides are converted to the same base before they are compared, since the bases of one
    // object may lie at different addresses.
    EXPECT_EQ(config->getListBox(), static_cast<IListBox*>(box));
    EXPECT_EQ(config->getPanel(), static_cast<IPanel*>(box));
    // The qualified name calls the list box's own getWidget directly, without virtual dispatch, so
    // the interface's answer is checked against that one.
    EXPECT_EQ(config->getWidget(), box->cListBox::getWidget());
    EXPECT_TRUE(g_viewport->registry().contains(static_cast<cPanel*>(box)));
}

TEST_F(ConfigList, RowsTakeTheirKindOnceAndMisuseIsReported)
{
    cConfigListBox* box = make({"state", "slider", "sep", "blank"});
    EXPECT_EQ(box->addItemState("state", "a"), 0);
    EXPECT_EQ(box->addItemState("state", "b"), 1);
    EXPECT_EQ(box->addItemState("state", "c"), 2);
    box->addItemScroll("slider", "s_v", 0.0f, 1.0f, 0.1f, false);
    box->addItemSeparator("sep");
    // An assertion, since the list compared further down must hold the errors of the misuse table
    // and nothing from this setup.
    ASSERT_THAT(host.errors, IsEmpty());
    EXPECT_TRUE(box->findItem("sep")->keyboardSkip);
    EXPECT_FALSE(box->findItem("state")->keyboardSkip);

    // Each case runs as the table is built, in order; kNone marks an operation without a result.
    const int kNone = -2;
    struct Case {
        const char* what;
        int result;
        const char* error;  // null: silent
    };
    // Elements of a braced list are evaluated from left to right, so the errors reach the host in
    // table order. The void methods are wrapped as (call, kNone): the comma operator runs the call
    // and yields -2, which cannot be mistaken for the -1 of a refused operation.
    const Case cases[] = {
        {"state on slider", box->addItemState("slider", "x"), "cConfigListBox::addItemState for non-state item"},
        {"state on separator", box->addItemState("sep", "x"), "cConfigListBox::addItemState for non-state item"},
        {"variable on slider", box->addItemStateVariable("slider", 0, "v", "1"),
         "cConfigListBox::addItemStateVariable for non-state item"},
        {"find on slider", box->findItemState("slider", "x"), "cConfigListBox::findItemState for non-state item"},
        {"scroll on state", (box->addItemScroll("state", "v", 0, 1, 1, false), kNone),
         "cConfigListBox::addItemScroll for non-scroll item"},
        {"separator on slider", (box->addItemSeparator("slider"), kNone),
         "cConfigListBox::addItemSeparator for non-separator item"},
        {"variable on row without kind", box->addItemStateVariable("blank", 0, "v", "1"), nullptr},
        {"find on row without kind", box->findItemState("blank", "a"), nullptr},
        {"no such row", box->addItemState("nothing", "a"), nullptr},
        {"state index past the end", box->addItemStateVariable("state", 3, "v", "1"), nullptr},
        {"negative state index", box->addItemStateVariable("state", -1, "v", "1"), nullptr},
    };
    std::vector<std::string> expected;
    // The operations have already run by now; this loop checks the stored results and gathers the
    // expected messages.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.result != kNone) {
            EXPECT_EQ(c.result, -1);
        }
        if (c.error)
            expected.push_back(c.error);
    }
    // Comparing the whole list also proves the silent cases silent. Six of the eleven cases
    // report, so a message from one of the other five would make the lists differ.
    EXPECT_EQ(host.errors, expected);
    EXPECT_THAT(host.callsOf({"Com_ReportError"}), testing::Each(testing::StartsWith("Com_ReportError(0,")));
    // Nothing changed: the kinds stay and the variable-less row is still blank.
    EXPECT_EQ(cConfigListBox::settingsOf(box->findItem("slider"))->kind, CONFIG_SCROLL_ITEM);
    EXPECT_EQ(cConfigListBox::settingsOf(box->findItem("sep"))->kind, CONFIG_SEPARATOR);
    EXPECT_EQ(cConfigListBox::settingsOf(box->findItem("blank")), nullptr);
    // Still a, b and c, at 0 to 2. That is why index 3 in the table is the first one past the end.
    EXPECT_EQ(statesOf(box, "state")->states.count(), 3);
    // Disabled and apply-immediately marks only for rows that have a kind.
    box->setItemDisabled("blank", true);
    EXPECT_FALSE(box->findItem("blank")->disabled);
    box->setItemDisabled("state", true);
    EXPECT_TRUE(box->findItem("state")->disabled);
    box->setItemApplyImmediately("slider", true);
    EXPECT_TRUE(cConfigListBox::settingsOf(box->findItem("slider"))->applyImmediately);
}

TEST_F(ConfigList, StatesAreFoundByTheirTranslatedNames)
{
    // The test host's translation puts "~" in front of a name, so the state added as "high" is
    // stored or compared as "~high". The search text has to be translated by the caller, and its
    // case counts.
    cConfigListBox* box = make({"q"});
    quality(box);
    EXPECT_EQ(box->findItemState("q", "~high"), 1);
    EXPECT_EQ(box->findItemState("q", "~low"), 0);
    EXPECT_EQ(box->findItemState("q", "high"), -1) << "the given text is not translated";
    EXPECT_EQ(box->findItemState("q", "~HIGH"), -1);
    EXPECT_EQ(box->findItemState("nothing", "~high"), -1);
    EXPECT_THAT(host.errors, IsEmpty());
}

TEST_F(ConfigList, ScrollRangeIsOrderedAndRebindingKeepsValuesAndFlag)
{
    cvar("s_hot", "1", 1.0f, 0x80);
    cvar("s_cold", "1", 1.0f, 0);
    cConfigListBox* box = make({"s"});
    // The bounds are given in the wrong order on purpose: 10 and 0 come out as minimum 0 and
    // maximum 10.
    box->addItemScroll("s", "s_hot", 10.0f, 0.0f, 2.0f, true);
    ConfigScroll* scroll = scrollOf(box, "s");
    EXPECT_EQ(scroll->minimum, 0.0f);
    EXPECT_EQ(scroll->maximum, 10.0f);
    EXPECT_EQ(scroll->step, 2.0f);
    EXPECT_TRUE(scroll->integer);
    EXPECT_TRUE(scroll->flagged);
    EXPECT_EQ(scroll->cvar, &host.cvars["s_hot"]);
    // Set by hand to values that neither variable holds, so a rebind that read the variable again
    // or reset the record would show.
    scroll->baseline = 3.0f;
    scroll->current = 4.0f;
    // Rebinding reuses the row's record, so the scroll pointer taken above stays valid. The
    // current value 4 lies outside the new range of -1 to 1 and is still left alone.
    box->addItemScroll("s", "s_cold", -1.0f, 1.0f, 0.5f, false);
    EXPECT_STREQ(scroll->variableName, "s_cold");
    EXPECT_EQ(scroll->cvar, &host.cvars["s_cold"]);
    EXPECT_EQ(scroll->minimum, -1.0f);
    EXPECT_FALSE(scroll->integer);
    EXPECT_TRUE(scroll->flagged) << "a flagged slider stays flagged";
    EXPECT_EQ(scroll->baseline, 3.0f);
    EXPECT_EQ(scroll->current, 4.0f);
}

TEST_F(ConfigList, ReadSettingsPicksTheFirstMatchingStateAndTheSliderValue)
{
    cConfigListBox* box = make({"q", "open", "miss", "s", "s_none"});
    quality(box);
    box->addItemState("open", "any");  // no assignments: matches at once
    box->addItemState("open", "other");
    box->addItemState("miss", "a");
    box->addItemState("miss", "b");
    // m_unknown is never planted in the host, so neither state of this row can match.
    box->addItemStateVariable("miss", 0, "m_unknown", "0");
    box->addItemStateVariable("miss", 1, "m_unknown", "1");
    box->addItemScroll("s", "s_vol", 0.0f, 1.0f, 0.1f, false);
    box->addItemScroll("s_none", "s_unknown", 2.0f, 5.0f, 1.0f, false);

    // The variables appear after the rows were bound: they are looked up again and kept.
    cvar("q_a", "1");
    cvar("q_b", "high");
    // Text and float value differ on purpose: the slider must come out as 7.5, the float, and not
    // as 7. It also lies above the slider's maximum of 1.
    cvar("s_vol", "7", 7.5f);
    // Makes current differ from baseline, so that a read without a match which reset either of
    // them, or copied one to the other, would be caught.
    statesOf(box, "miss")->current = 1;
    box->readSettings();
    EXPECT_EQ(statesOf(box, "q")->baseline, 1);
    EXPECT_EQ(statesOf(box, "q")->current, 1);
    EXPECT_EQ(statesOf(box, "open")->current, 0);
    EXPECT_EQ(statesOf(box, "miss")->baseline, 0) << "no match keeps the values from before";
    EXPECT_EQ(statesOf(box, "miss")->current, 1);
    EXPECT_EQ(scrollOf(box, "s")->baseline, 7.5f) << "taken unclamped";
    EXPECT_EQ(scrollOf(box, "s")->current, 7.5f);
    EXPECT_EQ(scrollOf(box, "s")->cvar, &host.cvars["s_vol"]);
    EXPECT_EQ(scrollOf(box, "s_none")->current, 2.0f) << "an unknown variable reads the minimum";

    // Exact, case-sensitive comparison of the text value; every assignment must match.
    cvar("q_b", "HIGH");
    // q_a is still "1", so state 1 matches on its first assignment and fails on "HIGH" against
    // "high"; state 0 fails on both. The row keeps the 1 from the previous read.
    box->readSettings();
    EXPECT_EQ(statesOf(box, "q")->current, 1) << "neither state matches";
    cvar("q_a", "0");
    cvar("q_b", "low");
    box->readSettings();
    EXPECT_EQ(statesOf(box, "q")->current, 0);
    EXPECT_EQ(statesOf(box, "q")->baseline, 0);
}

TEST_F(ConfigList, CommandsNameEveryVariableOfEachChangedRowInOrder)
{
    cvar("r_a", "0");
    cvar("r_b", "high");
    cvar("s_vol", "5", 5.0f);
    cConfigListBox* box = make({"r", "sep", "s_vol"});
    box->addItemState("r", "high");
    box->addItemState("r", "low");
    box->addItemStateVariable("r", 0, "r_a", "0");
    box->addItemStateVariable("r", 0, "r_b", "high");
    box->addItemStateVariable("r", 1, "r_a", "1");
    box->addItemStateVariable("r", 1, "r_b", "low");
    box->addItemSeparator("sep");
    box->addItemScroll("s_vol", "s_vol", 0.0f, 10.0f, 1.0f, true);
    // Sets the baselines from the host: r_a "0" with r_b "high" is state 0, and the slider reads
    // 5. Later changes are measured against these.
    box->readSettings();
    EXPECT_EQ(commands(box), "") << "no change: an empty text, not none";
    EXPECT_NE(box->getCommands(), nullptr);

    host.calls.clear();
    // Moving from state 0 to state 1 writes both of the row's variables. The slider goes from 5 to
    // 7.9 and is written as 7, because an integer slider drops the fraction. The separator between
    // them adds no line.
    statesOf(box, "r")->current = 1;
    scrollOf(box, "s_vol")->current = 7.9f;
    EXPECT_EQ(commands(box), "r_a \"1\"\nr_b \"low\"\ns_vol \"7\"\n");
    EXPECT_EQ(commands(box), "r_a \"1\"\nr_b \"low\"\ns_vol \"7\"\n") << "building moves no baseline";
    // The build buffer is a 32 KB block of the command-text tag, released once copied.
    EXPECT_THAT(host.callsOf({"Mem_AllocTagged"}), testing::Contains("Mem_AllocTagged(32768,24,0,0)"));
    // host.live holds the blocks not yet given back, so a build buffer that was kept would turn up
    // here with its tag.
    for (auto& [block, info] : host.live)
        EXPECT_NE(info.tag, TAG_COMMAND_TEXT);
    EXPECT_THAT(host.errors, IsEmpty());
}

TEST_F(ConfigList, SliderChangesByKind)
{
    cConfigListBox* box = make({"s"});
    box->addItemScroll("s", "s_x", -10.0f, 10.0f, 1.0f, false);
    ConfigScroll* scroll = scrollOf(box, "s");
    // One slider is reused for all cases. An integer slider counts as changed when the truncated
    // values differ, a float slider when the values themselves do. The variable s_x does not exist
    // in the host, and its command is written all the same.
    struct Case {
        bool integer;
        float baseline, current;
        const char* commands;
    };
    // The fractions that get printed are exact in binary, so the six decimals in the expected text
    // do not depend on rounding.
    const Case cases[] = {
        {true, 5.2f, 5.9f, ""},  // both truncate to 5
        {true, 5.2f, 6.0f, "s_x \"6\"\n"},
        {true, -0.5f, 0.5f, ""},  // toward zero: both 0
        {true, -1.5f, 0.5f, "s_x \"0\"\n"},
        {false, 0.0f, 0.5f, "s_x \"0.500000\"\n"},
        {false, 0.25f, 0.25f, ""},
        {false, 0.0f, -2.125f, "s_x \"-2.125000\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands);
        scroll->integer = c.integer;
        scroll->baseline = c.baseline;
        scroll->current = c.current;
        EXPECT_EQ(commands(box), c.commands);
    }
    // A slider whose variable was cleared writes nothing.
    scroll->current = 3.0f;
    // Clearing drops the variable name but keeps the record, so scroll may still be read
    // afterwards.
    box->clearItem("s");
    EXPECT_EQ(scroll->variableName, nullptr);
    EXPECT_EQ(commands(box), "");
    box->applyItem(box->findItem("s"));
    EXPECT_THAT(host.callsOf({"Cvar_Set"}), IsEmpty());
    // Binding the row again brings the pending change back: the last case left baseline 0 and a
    // float slider, current was set to 3, and both survive the clear and the rebind.
    box->addItemScroll("s", "s_y", -10.0f, 10.0f, 1.0f, false);
    EXPECT_EQ(commands(box), "s_y \"3.000000\"\n");
}

TEST_F(ConfigList, FlaggedChangesNeedAChangedFlaggedRow)
{
    // Either bit, 0x02 or 0x80, is enough to flag a row. These variables must exist before the
    // rows are bound, as the flag is expected right after binding, with no readSettings in
    // between.
    cvar("f_state", "0", 0.0f, 0x02);
    cvar("f_slider", "0", 0.0f, 0x80);
    cvar("plain", "0", 0.0f, 0x7D);  // every bit but the two
    cConfigListBox* box = make({"st", "sl", "pl"});
    box->addItemState("st", "a");
    box->addItemState("st", "b");
    box->addItemStateVariable("st", 1, "f_state", "1");  // flags the row, though in state 1 only
    box->addItemScroll("sl", "f_slider", 0.0f, 1.0f, 0.1f, false);
    box->addItemState("pl", "a");
    box->addItemState("pl", "b");
    box->addItemStateVariable("pl", 1, "plain", "1");
    EXPECT_TRUE(statesOf(box, "st")->flagged);
    EXPECT_FALSE(statesOf(box, "pl")->flagged);

    // The text is ignored here; the build is run because it is what updates hasFlaggedChanges.
    commands(box);
    EXPECT_FALSE(box->hasFlaggedChanges()) << "unchanged flagged rows";
    // A changed row without the flag must not count, and it stays changed for the rest of the
    // test.
    statesOf(box, "pl")->current = 1;
    commands(box);
    EXPECT_FALSE(box->hasFlaggedChanges());
    statesOf(box, "st")->current = 1;
    commands(box);
    EXPECT_TRUE(box->hasFlaggedChanges());
    // Back to its baseline, so the slider alone has to account for the next true.
    statesOf(box, "st")->current = 0;
    scrollOf(box, "sl")->current = 0.5f;
    commands(box);
    EXPECT_TRUE(box->hasFlaggedChanges());
    box->clear();
    EXPECT_TRUE(box->hasFlaggedChanges()) << "clear leaves the field to the next build";
    EXPECT_EQ(box->getCommands(), nullptr);
}

TEST_F(ConfigList, AnInvalidCurrentStateWritesNothing)
{
    cConfigListBox* box = make({"q"});
    quality(box);
    // With two states the valid indexes are 0 and 1, so these are the nearest wrong values on
    // either side. Both differ from the baseline of 0, so the row counts as changed and the index
    // check has to stop the write.
    for (int current : {2, -1}) {
        statesOf(box, "q")->current = current;
        EXPECT_EQ(commands(box), "");
        box->applyItem(box->findItem("q"));
    }
    // Emptied by clearItem: the row stays a state item and takes new states.
    statesOf(box, "q")->current = 1;
    box->clearItem("q");
    EXPECT_EQ(statesOf(box, "q")->states.count(), 0);
    EXPECT_EQ(commands(box), "");
    EXPECT_EQ(box->addItemState("q", "only"), 0);
    EXPECT_EQ(box->addItemStateVariable("q", 0, "v", "1"), 0);
    // clearItem and the new state leave current at 1, which is out of range again now that the row
    // has a single state at index 0.
    EXPECT_EQ(statesOf(box, "q")->current, 1);
    // "Cvar_Set" covers both Cvar_SetString and Cvar_SetInteger, so this one check spans all the
    // applyItem calls above.
    EXPECT_THAT(host.callsOf({"Cvar_Set"}), IsEmpty());
    EXPECT_THAT(host.errors, IsEmpty());
}

TEST_F(ConfigList, WritesAtOnceByKindAndKeepTheBaseline)
{
    cConfigListBox* box = make({"q", "i", "f", "sep"});
    quality(box);
    box->addItemScroll("i", "s_int", 0.0f, 10.0f, 1.0f, true);
    box->addItemScroll("f", "s_float", 0.0f, 10.0f, 1.0f, false);
    box->addItemSeparator("sep");
    statesOf(box, "q")->current = 1;
    // Below the slider's minimum of 0 and with a fraction: it is written as -3, cut toward zero
    // and not clamped to the range.
    scrollOf(box, "i")->current = -3.7f;
    scrollOf(box, "f")->current = 0.25f;
    host.calls.clear();
    for (const char* row : {"q", "i", "f", "sep"})
        box->applyItem(box->findItem(row));
    // State values and float sliders go out as text, integer sliders through the integer setter,
    // and the separator makes no call. No row was marked to apply immediately, so applyItem does
    // not depend on that mark.
    EXPECT_THAT(host.callsOf({"Cvar_Set"}),
                ElementsAre("Cvar_SetString(\"q_a\",\"1\")", "Cvar_SetString(\"q_b\",\"high\")",
                            "Cvar_SetInteger(\"s_int\",-3)", "Cvar_SetString(\"s_float\",\"0.250000\")"));
    // The rows still count as changed after being written, because applyItem leaves the baseline
    // where it was.
    EXPECT_EQ(commands(box), "q_a \"1\"\nq_b \"high\"\ns_int \"-3\"\ns_float \"0.250000\"\n");
}

TEST_F(ConfigList, LinesThatWouldBreakTheCommandTextAreLeftOut)
{
    cConfigListBox* box = make({"before", "bad", "after"});
    box->addItemState("before", "a");
    box->addItemState("before", "b");
    box->addItemStateVariable("before", 1, "ok_1", "x; y");  // quoted: stays one value
    box->addItemState("bad", "a");
    box->addItemState("bad", "b");
    // Each pair has one bad half. A quote would close the value early and a line break would end
    // the command; a name is not quoted, so a blank, ";", "//", a control character or no name at
    // all would change how the line is read.
    const char* unsafe[][2] = {
        {"v_quote", "1\"; quit; \""}, {"v_newline", "1\nquit"}, {"v_return", "1\rquit"},
        {"v name", "1"},              {"v;quit", "1"},          {"v//c", "1"},
        {"", "1"},                    {"v\x7f", "1"},
    };
    // The row accepts all of these pairs; they are refused later, when the text is built.
    for (auto& pair : unsafe)
        box->addItemStateVariable("bad", 1, pair[0], pair[1]);
    // Added last, to show that refused lines do not cost the row its remaining ones.
    box->addItemStateVariable("bad", 1, "ok_2", "fine");
    box->addItemScroll("after", "ok_3", 0.0f, 1.0f, 1.0f, true);
    statesOf(box, "before")->current = 1;
    statesOf(box, "bad")->current = 1;
    scrollOf(box, "after")->current = 1.0f;
    EXPECT_EQ(commands(box), "ok_1 \"x; y\"\nok_2 \"fine\"\nok_3 \"1\"\n");
    // One report for each refused line. The count holds because the text has been built just once
    // so far.
    EXPECT_EQ(host.errors.size(), std::size(unsafe));
    for (const std::string& error : host.errors)
        EXPECT_THAT(error, testing::StartsWith("cConfigListBox::buildCommands: "));
    // The host still gets the values as they are through its own setter.
    box->setItemApplyImmediately("bad", true);
    // Forgets the calls made so far, so the setter calls checked below come from applyItem.
    host.calls.clear();
    box->applyItem(box->findItem("bad"));
    EXPECT_THAT(host.callsOf({"Cvar_SetString"}), testing::Contains("Cvar_SetString(\"v_newline\",\"1\nquit\")"));
}

TEST_F(ConfigList, ALineThatWouldBeCutIsLeftOutWhole)
{
    cConfigListBox* box = make({"q"});
    box->addItemState("q", "a");
    box->addItemState("q", "b");
    // name + blank + two quotes + newline: 511 characters fit the line buffer, 512 do not.
    std::string fits(511 - 4 - 1, 'v');
    // With the one-letter name this makes 1 + 4 + 507 = 512 characters, one too many; the value
    // above has 506 and makes 511, which leaves room for the terminator in 512 bytes.
    std::string tooLong(512 - 4 - 1, 'w');
    // The line that is too long comes first, so the test also shows that the build goes on with
    // the next variable.
    box->addItemStateVariable("q", 1, "a", tooLong.c_str());
    box->addItemStateVariable("q", 1, "b", fits.c_str());
    statesOf(box, "q")->current = 1;
    EXPECT_EQ(commands(box), "b \"" + fits + "\"\n");
    EXPECT_EQ(host.errors.size(), 1u);
}

TEST_F(ConfigList, TheCommandTextNeverGrowsPastItsBufferAndEndsOnAWholeLine)
{
    // 80 rows of lines of 500 characters: 40,000 in all, more than the 32,767 that fit.
    std::vector<std::string> rows;
    cConfigListBox* box = make();
    // Name 6, blank, quotes and newline 4, value 490: each line is exactly 500 characters.
    std::string value(500 - 4 - 6, 'x');
    for (int i = 0; i < 80; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "row%03d", i);
        rows.push_back(name);
        box->getListBox()->addItem(name);
        box->addItemState(name, "a");
        box->addItemState(name, "b");
        box->addItemStateVariable(name, 1, name, value.c_str());
        statesOf(box, name)->current = 1;
    }
    std::string text = commands(box);
    EXPECT_EQ(text.size(), 65u * 500u) << "65 whole lines fit in 32,767 characters";
    EXPECT_LE(text.size(), 32767u);
    EXPECT_EQ(text.substr(text.size() - 500), "row064 \"" + value + "\"\n");
    // Rows 065 to 079 are all missing, yet there is a single report, and it names the first row
    // that did not fit.
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_THAT(host.errors[0], testing::HasSubstr("row065"));
}

TEST_F(ConfigList, EverySettingsRecordGoesWithItsRow)
{
    cConfigListBox* box = make();
    // Taken after the box is made, so the count covers the box's own blocks and later differences
    // come from the rows and the command text.
    int empty = host.liveBlocks();
    auto fill = [&] {
        for (const char* row : {"q", "s", "sep", "blank"})
            box->getListBox()->addItem(row);
        quality(box);
        box->addItemScroll("s", "s_v", 0.0f, 1.0f, 0.1f, false);
        box->addItemSeparator("sep");
    };
    fill();
    // Puts a command text in place, so that clear has to release it along with the row records.
    box->buildCommands();
    box->getListBox()->clear();
    EXPECT_EQ(box->getCommands(), nullptr);
    EXPECT_EQ(host.liveBlocks(), empty);

    fill();
    // Removal is tried by name and by index. Once "q" is gone the next row moves up, which is why
    // index 0 means "s" below.
    box->getListBox()->removeItem("q");
    box->getListBox()->removeItem(0);  // "s"
    box->getListBox()->removeItem("sep");
    box->getListBox()->removeItem("blank");
    EXPECT_EQ(host.liveBlocks(), empty);

    // Destruction releases the rest; the fixture checks that nothing is left.
    fill();
    // Destruction has to free a built command text too, not just the rows. The box pointer is dead
    // after the next line.
    box->buildCommands();
    g_viewport->destroyPanel(box->getPanel());
}

TEST_F(ConfigList, NoHostBlockLeavesTheBoxUnchanged)
{
    cConfigListBox* box = make({"q", "s", "sep"});
    // Set after make, which needs blocks itself. The number is how many more allocations succeed:
    // 0 refuses the next one and -1 lifts the limit.
    host.allocationsLeft = 0;
    EXPECT_EQ(box->addItemState("q", "a"), -1);
    box->addItemScroll("s", "v", 0.0f, 1.0f, 1.0f, false);
    box->addItemSeparator("sep");
    for (const char* row : {"q", "s", "sep"})
        EXPECT_EQ(cConfigListBox::settingsOf(box->findItem(row)), nullptr);
    // The keyboard mark has to wait for the record, or the row would be skipped like a separator
    // without being one.
    EXPECT_FALSE(box->findItem("sep")->keyboardSkip);
    // The build buffer cannot be had either, so the build ends without a text and getCommands
    // stays null.
    box->buildCommands();
    EXPECT_EQ(box->getCommands(), nullptr);

    // One block: the row's record, but no payload for it.
    host.allocationsLeft = 1;
    EXPECT_EQ(box->addItemState("q", "a"), -1);
    // The record has to be taken back when its payload fails. A record left behind would give the
    // row a kind with a null payload.
    EXPECT_EQ(cConfigListBox::settingsOf(box->findItem("q")), nullptr);
    host.allocationsLeft = -1;
    EXPECT_EQ(box->addItemState("q", "a"), 0);
    host.allocationsLeft = 0;
    // The row already has its record and payload here, so this tries the failure while adding to a
    // working list; the state added before must survive, as the final count shows.
    EXPECT_EQ(box->addItemState("q", "b"), -1);
    EXPECT_EQ(box->addItemStateVariable("q", 0, "v", "1"), -1);
    host.allocationsLeft = -1;
    EXPECT_EQ(statesOf(box, "q")->states.count(), 1);
}

}  // namespace
