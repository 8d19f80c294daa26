/*
 * Tests the colour scheme manager against a recording host that logs calls, console text and live
 * memory blocks, and against files set up in memory. A manager starts with one built-in scheme;
 * further schemes come from findOrCreateScheme or from parsed text, and getColor reads from
 * whichever scheme is current. Some tests use a local cColorSchemeManager, others the one owned by
 * the viewport, so that panels and the interface are covered too. Parsing is checked by a table of
 * texts, each with its expected messages and the complete resulting schemes. Console text
 * accumulates within a test, so a test that compares only later output has to clear it first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "cColorSchemeManager.h"
#include "filesystem.h"
#include "host.h"
#include "wdg_testhost.h"

using namespace wdg;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

std::string str(Color c)
{
    // Four components of up to three digits, with brackets, commas and the terminator, need 18
    // bytes; snprintf would cut longer text instead of overrunning the buffer.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "(%d,%d,%d,%d)", c.r, c.g, c.b, c.a);
    return buffer;
}

// The built-in scheme's colours, index 0 to 12.
const Color builtIn[SC_COUNT] = {
    Color(0, 0, 0, 0),         Color(255, 255, 255, 255), Color(70, 70, 70, 200),    Color(255, 255, 255, 255),
    Color(100, 100, 100, 255), Color(255, 100, 100, 255), Color(255, 255, 255, 255), Color(200, 200, 200, 255),
    Color(255, 255, 0, 255),   Color(255, 100, 100, 255), Color(255, 100, 50, 255),  Color(255, 100, 100, 255),
    Color(255, 255, 255, 128),
};

const char* const WARN_NO_SCHEME_1 = "^3WARNING: No such color scheme 1\n";

class Schemes : public testhost::WdgFixture {
protected:
    IColorSchemeManager* viewportSchemes() { return wdg_getViewport()->getColorSchemeManager(); }

    // The colours of scheme `number`, made current for the reading.
    Color colorOf(cColorSchemeManager& m, int number, int index)
    {
        // getColor takes no scheme argument, so the scheme has to be switched and then put back
        // for the caller's later checks. The number must exist: a bad one would select scheme 0,
        // log a warning and return a colour of "Default".
        int current = m.getCurrentScheme();
        m.setCurrentScheme(number);
        Color c = m.getColor(static_cast<eSchemeColor>(index));
        m.setCurrentScheme(current);
        return c;
    }
};

TEST_F(Schemes, NewManagerHoldsTheBuiltInScheme)
{
    cColorSchemeManager m;
    EXPECT_EQ(m.getSchemeCount(), 1);
    EXPECT_STREQ(m.getSchemeName(0), "Default");
    EXPECT_EQ(m.getCurrentScheme(), 0);
    // Colours are compared as text so that a failure prints the four components.
    for (int i = 0; i < SC_COUNT; ++i)
        EXPECT_EQ(str(m.getColor(static_cast<eSchemeColor>(i))), str(builtIn[i])) << "index " << i;
    EXPECT_EQ(host.console, "");
}

TEST_F(Schemes, ConstructionAndDestructionUseTheHostAllocator)
{
    int before = host.liveBlocks();
    auto* m = new cColorSchemeManager;
    // ElementsAre demands exactly these calls in this order. The log is not cleared beforehand, so
    // this also relies on nothing before the construction having logged a Mem_ call.
    EXPECT_THAT(host.callsOf({"Mem_"}), ElementsAre("Mem_CopyString(\"Default\")", "Mem_AllocTagged(12,16,0,0)"));
    m->findOrCreateScheme("second");
    // Construction made one string and one tagged block, and the second scheme adds two more. The
    // four frees expected below match these four.
    EXPECT_EQ(host.liveBlocks(), before + 4);
    // Without this the log would still hold the allocations, and the exact list below would not
    // match.
    host.calls.clear();
    delete m;
    EXPECT_THAT(host.callsOf({"Mem_"}),
                ElementsAre("Mem_FreeString()", "Mem_FreeString()", "Mem_FreeBlock()", "Mem_FreeBlock()"));
    EXPECT_EQ(host.liveBlocks(), before);
}

TEST_F(Schemes, FindOrCreateIgnoresCase)
{
    cColorSchemeManager m;
    ColorScheme* night = m.findOrCreateScheme("Night");
    ASSERT_NE(night, nullptr);
    // The same pointer must come back, not an equal copy, which shows that no second scheme was
    // made for the other spelling.
    EXPECT_EQ(m.findOrCreateScheme("NIGHT"), night);
    // A scheme keeps the spelling it was created with, whatever spelling finds it later.
    EXPECT_STREQ(m.findOrCreateScheme("default")->name, "Default");
    EXPECT_EQ(m.getSchemeCount(), 2);
    for (int i = 0; i < SC_COUNT; ++i)
        EXPECT_TRUE(night->get(static_cast<eSchemeColor>(i)).isEmpty());
}

TEST_F(Schemes, NamesAndTheirWarnings)
{
    IColorSchemeManager* m = viewportSchemes();
    EXPECT_STREQ(m->getSchemeName(0), "Default");
    EXPECT_STREQ(m->getSchemeName(1), "???");
    EXPECT_STREQ(m->getSchemeName(-1), "???");
    // The valid lookup of scheme 0 leaves no text, so only the two failed lookups appear, in call
    // order.
    EXPECT_EQ(host.console, std::string(WARN_NO_SCHEME_1) + "^3WARNING: No such color scheme -1\n");
    EXPECT_THAT(host.callsOf({"Con_"}), ElementsAre("Con_PrintMessage(\"^3WARNING: No such color scheme 1\n\")",
                                                    "Con_PrintMessage(\"^3WARNING: No such color scheme -1\n\")"));
}

TEST_F(Schemes, SelectingByNameAndNumber)
{
    cColorSchemeManager m;
    // Numbers follow the order of creation: "Default" is 0, "night" 1 and "day" 2, which the
    // selections below depend on.
    m.findOrCreateScheme("night")->set(SC_HOVER, Color(1, 2, 3, 4));
    m.findOrCreateScheme("day");

    m.setCurrentScheme("NIGHT");
    EXPECT_EQ(m.getCurrentScheme(), 1);
    EXPECT_EQ(str(m.getColor(SC_HOVER)), "(1,2,3,4)");
    m.setCurrentScheme("DEFAULT");
    EXPECT_EQ(m.getCurrentScheme(), 0);
    m.setCurrentScheme(2);
    EXPECT_EQ(m.getCurrentScheme(), 2);
    EXPECT_EQ(host.console, "");

    struct Case {
        const char* name;
        int number;  // used when name is "#"
        const char* warning;
    };
    const Case cases[] = {
        {"dusk", 0, "^3WARNING: No such color scheme \"dusk\"\n"},
        {"", 0, "^3WARNING: No such color scheme \"\"\n"},
        {nullptr, 0, "^3WARNING: No such color scheme \"\"\n"},
        {"#", 3, "^3WARNING: No such color scheme 3\n"},
        {"#", -1, "^3WARNING: No such color scheme -1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        // Each case starts from scheme 1, so ending at 0 proves the fallback; starting from 0, a
        // call that did nothing would pass as well.
        m.setCurrentScheme(1);
        host.console.clear();
        // The null test must come first because strcmp may not be given null. A null name goes to
        // the else branch, where its type const char* still picks the overload that takes a name.
        if (c.name && std::strcmp(c.name, "#") == 0)
            m.setCurrentScheme(c.number);
        else
            m.setCurrentScheme(c.name);
        EXPECT_EQ(m.getCurrentScheme(), 0);
        EXPECT_EQ(host.console, c.warning);
    }
}

TEST_F(Schemes, ColourIndexOutsideTheSchemeIsEmpty)
{
    IColorSchemeManager* m = viewportSchemes();
    // Valid indexes are 0 to 12, so 13 is the first one past the end; the others cover a negative
    // and very large values. Unlike a bad scheme number, a bad colour index logs nothing.
    for (int index : {13, 14, 255, -1, 1 << 30})
        EXPECT_TRUE(m->getColor(static_cast<eSchemeColor>(index)).isEmpty()) << index;
    EXPECT_EQ(host.console, "");
}

TEST_F(Schemes, ParsedSchemeIsSelectedThroughTheViewport)
{
    FS_SetMemoryFile("ui/schemes.txt",
                     "// the night scheme\n"
                     "night\n{\n  hover 0 200 255 255\n  background 10 10 20 220\n}\n");
    IColorSchemeManager* m = viewportSchemes();
    m->ParseSchemeFile("ui/schemes.txt");
    EXPECT_EQ(host.console, "Loading: \"ui/schemes.txt\"\n");
    // The parser has to close the file it opened.
    EXPECT_EQ(FS_OpenFileCount(), 0);
    ASSERT_EQ(m->getSchemeCount(), 2);
    EXPECT_STREQ(m->getSchemeName(1), "night");
    EXPECT_EQ(str(m->getColor(SC_HOVER)), "(255,255,0,255)");  // still "Default"
    m->setCurrentScheme("night");
    EXPECT_EQ(str(m->getColor(SC_HOVER)), "(0,200,255,255)");
    EXPECT_EQ(str(m->getColor(SC_BACKGROUND)), "(10,10,20,220)");
    EXPECT_TRUE(m->getColor(SC_TEXT).isEmpty());
}

TEST_F(Schemes, PanelColoursFollowTheCurrentScheme)
{
    IViewport* viewport = wdg_getViewport();
    IPanel* panel = viewport->createPanel(0, 0, 0, 10, 10);
    panel->getWidget()->setParent(viewport->getWidget());
    // The panel is given an index, not a colour. Its drawn background therefore changes after
    // setCurrentScheme below without another call on the panel.
    panel->setBackgroundSchemeColor(SC_BACKGROUND);
    FS_SetMemoryFile("s.txt", "night { background 51 102 0 255 }");
    viewport->getColorSchemeManager()->ParseSchemeFile("s.txt");
    // Repaints the panel and returns its first R_SetColor call. The log is cleared so that an
    // earlier paint cannot be picked up, and a paint that sets no colour gives an empty string,
    // since front() on an empty vector is undefined.
    auto drawnColour = [&] {
        host.calls.clear();
        panel->getWidget()->paintBackground();
        std::vector<std::string> colours = host.callsOf({"R_SetColor("});
        return colours.empty() ? std::string() : colours.front();
    };
    char defaultBackground[64];
    std::snprintf(defaultBackground, sizeof defaultBackground, "R_SetColor(%g,%g,%g,%g)", 70 / 255.0f, 70 / 255.0f,
                  70 / 255.0f, 200 / 255.0f);
    EXPECT_EQ(drawnColour(), defaultBackground);
    viewport->getColorSchemeManager()->setCurrentScheme("night");
    // The file's 51 102 0 255 divided by 255 gives 0.2, 0.4, 0 and 1.
    EXPECT_EQ(drawnColour(), "R_SetColor(0.2,0.4,0,1)");
    // An index past the scheme's colours resolves to the empty colour.
    panel->setBackgroundSchemeColor(13);
    EXPECT_EQ(drawnColour(), "R_SetColor(0,0,0,0)");
    EXPECT_EQ(host.console, "Loading: \"s.txt\"\n");
}

TEST_F(Schemes, ParsingNeverChangesTheCurrentScheme)
{
    cColorSchemeManager m;
    FS_SetMemoryFile("s.txt", "one { text 1 1 1 1 } two { text 2 2 2 2 }");
    m.ParseSchemeFile("s.txt");
    EXPECT_EQ(m.getCurrentScheme(), 0);
    m.setCurrentScheme("two");
    // Replaces the first file's text while "two" is current. Parsing it appends "three" as number
    // 3 and changes "two" and "default" in place, so number 2 still means "two" and the count
    // becomes 4: Default, one, two, three.
    FS_SetMemoryFile("s.txt", "three { } two { text 5 5 5 5 } default { text 9 9 9 9 }");
    m.ParseSchemeFile("s.txt");
    EXPECT_EQ(m.getCurrentScheme(), 2);
    EXPECT_EQ(str(m.getColor(SC_TEXT)), "(5,5,5,5)");
    EXPECT_EQ(m.getSchemeCount(), 4);
}

// A colour expected in a scheme after parsing.
struct Expected {
    // Matched with strcmp, so it must be spelled exactly as in the case's schemes list, although
    // the manager itself ignores case.
    const char* scheme;
    eSchemeColor index;
    Color colour;
};

struct FileCase {
    const char* what;
    const char* text;  // null: no such file
    std::string console;
    std::vector<const char*> schemes;  // names in order
    std::vector<Expected> colours;     // the rest: built-in for "Default", empty for the others
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name
// instead of the raw bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.what;
}

// LOADING and INCOMPLETE must stay above fileCases: objects in one source file are initialised in
// order of definition, and the table copies both strings.
const std::string LOADING = "Loading: \"s.txt\"\n";
const std::string INCOMPLETE = "^3Error parsing scheme file: file is incomplete\n";

class SchemeFiles : public Schemes, public testing::WithParamInterface<FileCase> {};

TEST_P(SchemeFiles, MessagesAndResultingSchemes)
{
    const FileCase& c = GetParam();
    if (c.text)
        FS_SetMemoryFile("s.txt", c.text);
    // Counted before the inner block creates the manager and compared after that block has
    // destroyed it, so a block leaked by parsing, also after an error, shows up.
    int before = host.liveBlocks();
    {
        cColorSchemeManager m;
        m.ParseSchemeFile("s.txt");
        EXPECT_EQ(host.console, c.console);
        EXPECT_EQ(FS_OpenFileCount(), 0);
        EXPECT_EQ(m.getCurrentScheme(), 0);
        // This has to stop the test on a mismatch, because the loop uses the manager's count to
        // index c.schemes and could read past its end.
        ASSERT_EQ(m.getSchemeCount(), static_cast<int>(c.schemes.size()));
        for (int n = 0; n < m.getSchemeCount(); ++n) {
            EXPECT_STREQ(m.getSchemeName(n), c.schemes[n]);
            for (int i = 0; i < SC_COUNT; ++i) {
                // Starts from the default expectation and lets a listed colour replace it, so
                // every index not listed is checked as unchanged too.
                Color want = n == 0 ? builtIn[i] : Color();
                for (const Expected& e : c.colours)
                    if (std::strcmp(e.scheme, c.schemes[n]) == 0 && e.index == i)
                        want = e.colour;
                EXPECT_EQ(str(colorOf(m, n, i)), str(want)) << c.schemes[n] << " index " << i;
            }
        }
    }
    EXPECT_EQ(host.liveBlocks(), before);
}

// An error ends the parsing: its own message is followed by INCOMPLETE, and what was read before
// it stays. In ClosingBraceTooMany, "a" keeps its colour but "b" is never created. Text that ends
// inside a scheme gives INCOMPLETE alone, while text ending right after a title gives no error.
// Numbers are limited to 0 to 255, so -5 becomes 0, 300 becomes 255 and 12abc is read as 12;
// numbers missing at the end count as 0, so "hover 1 2" gives (1,2,0,0).
const FileCase fileCases[] = {
    {"MissingFile", nullptr, "^3cColorSchemeManager :: ParseSchemeFile: failed to load \"s.txt\"\n", {"Default"}, {}},
    {"EmptyFile", "", LOADING, {"Default"}, {}},
    {"OnlyComments", "  // nothing here\n\n", LOADING, {"Default"}, {}},
    {"ChangesOnlyTheGivenKeyOfDefault", "default\n{\n hover 1 2 3 4\n}\n", LOADING, {"Default"},
     {{"Default", SC_HOVER, Color(1, 2, 3, 4)}}},
    {"KeysAndTitlesIgnoreCase", "Dusk { HOVER 1 2 3 4 TabMode 5 6 7 8 } DUSK { darkBorder 9 9 9 9 }", LOADING,
     {"Default", "Dusk"},
     {{"Dusk", SC_HOVER, Color(1, 2, 3, 4)}, {"Dusk", SC_TABMODE, Color(5, 6, 7, 8)},
      {"Dusk", SC_DARKBORDER, Color(9, 9, 9, 9)}}},
    {"EveryKey",
     "k { foreground 1 0 0 0 background 2 0 0 0 border 3 0 0 0 darkborder 4 0 0 0 caption 5 0 0 0 text 6 0 0 0 "
     "darktext 7 0 0 0 hover 8 0 0 0 active 9 0 0 0 separator 10 0 0 0 selection 11 0 0 0 tabmode 12 0 0 0 }",
     LOADING, {"Default", "k"},
     {{"k", SC_FOREGROUND, Color(1, 0, 0, 0)}, {"k", SC_BACKGROUND, Color(2, 0, 0, 0)},
      {"k", SC_BORDER, Color(3, 0, 0, 0)}, {"k", SC_DARKBORDER, Color(4, 0, 0, 0)},
      {"k", SC_CAPTION, Color(5, 0, 0, 0)}, {"k", SC_TEXT, Color(6, 0, 0, 0)},
      {"k", SC_DARKTEXT, Color(7, 0, 0, 0)}, {"k", SC_HOVER, Color(8, 0, 0, 0)},
      {"k", SC_ACTIVE, Color(9, 0, 0, 0)}, {"k", SC_SEPARATOR, Color(10, 0, 0, 0)},
      {"k", SC_SELECTION, Color(11, 0, 0, 0)}, {"k", SC_TABMODE, Color(12, 0, 0, 0)}}},
    {"NumbersAreClamped", "n { hover -5 300 255 12abc }", LOADING, {"Default", "n"},
     {{"n", SC_HOVER, Color(0, 255, 255, 12)}}},
    {"DuplicateTitlesContinueTheScheme", "night { hover 1 1 1 1 } NIGHT { text 2 2 2 2 hover 3 3 3 3 }", LOADING,
     {"Default", "night"}, {{"night", SC_HOVER, Color(3, 3, 3, 3)}, {"night", SC_TEXT, Color(2, 2, 2, 2)}}},
    {"EmptyInnerBraces", "a { { } hover 1 2 3 4 }", LOADING, {"Default", "a"}, {{"a", SC_HOVER, Color(1, 2, 3, 4)}}},
    {"KeyBeforeAnyTitle", "{ text 1 2 3 4 }",
     LOADING + "^3Error parsing scheme file: missing scheme title\n" + INCOMPLETE, {"Default"}, {}},
    {"ClosingBraceAtDepthZero", "}", LOADING + "^3Error parsing scheme file: unexpected }\n" + INCOMPLETE,
     {"Default"}, {}},
    {"ClosingBraceTooMany", "a { hover 1 2 3 4 } } b { }",
     LOADING + "^3Error parsing scheme file: unexpected }\n" + INCOMPLETE, {"Default", "a"},
     {{"a", SC_HOVER, Color(1, 2, 3, 4)}}},
    {"ThirdOpeningBrace", "a { { {", LOADING + "^3Error parsing scheme file: unexpected {\n" + INCOMPLETE,
     {"Default", "a"}, {}},
    {"KeyInsideInnerBraces", "a { { hover 1 2 3 4 } }",
     LOADING + "^3Error parsing scheme file: unknown parser location\n" + INCOMPLETE, {"Default", "a"}, {}},
    {"UnknownKeyKeepsEarlierResults", "a { hover 1 2 3 4 } b { text 5 6 7 8 bogus 1 2 3 4 } c { }",
     LOADING + "^3Error parsing scheme file: unknown token \"bogus\" for scheme \"b\"\n" + INCOMPLETE,
     {"Default", "a", "b"}, {{"a", SC_HOVER, Color(1, 2, 3, 4)}, {"b", SC_TEXT, Color(5, 6, 7, 8)}}},
    {"NoClosingBrace", "night {", LOADING + INCOMPLETE, {"Default", "night"}, {}},
    {"EndsAfterTheTitle", "night", LOADING, {"Default", "night"}, {}},
    {"EndsWithinTheNumbers", "a { hover 1 2", LOADING + INCOMPLETE, {"Default", "a"},
     {{"a", SC_HOVER, Color(1, 2, 0, 0)}}},
    {"EndsRightAfterTheKey", "a { text 1 2 3 4 hover", LOADING + INCOMPLETE, {"Default", "a"},
     {{"a", SC_TEXT, Color(1, 2, 3, 4)}}},
    // A brace where a number belongs is read as the number 0.
    {"BraceTakenAsTheFourthNumber", "a { hover 1 2 3 } } b { }", LOADING, {"Default", "a", "b"},
     {{"a", SC_HOVER, Color(1, 2, 3, 0)}}},
    {"BraceTakenAsANumberLeavesTheEntryOpen", "a { hover 1 2 3 }", LOADING + INCOMPLETE, {"Default", "a"},
     {{"a", SC_HOVER, Color(1, 2, 3, 0)}}},
};

// The lambda turns each case's name into part of the test name, so the names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SchemeFiles, testing::ValuesIn(fileCases),
                         [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.what); });

TEST_F(Schemes, VeryLongTokensAreCutToTheTokenBuffer)
{
    const std::string title(10000, 'x');
    const std::string key(9000, 'y');
    // The long title appears once bare and once in quotes. Both are cut to the same text, so the
    // second block continues the first scheme, which is why two schemes are expected and one of
    // them holds both colours.
    FS_SetMemoryFile("s.txt", (title + " { hover 1 2 3 4 } \"" + title + "\" { text 5 6 7 8 " + key + " 1 2 3 4 }").c_str());
    cColorSchemeManager m;
    m.ParseSchemeFile("s.txt");
    ASSERT_EQ(m.getSchemeCount(), 2);
    // One character of the token buffer is left for the terminator.
    const std::string cut(FS_TOKEN_SIZE - 1, 'x');
    EXPECT_EQ(m.getSchemeName(1), cut);
    EXPECT_EQ(str(colorOf(m, 1, SC_HOVER)), "(1,2,3,4)");
    EXPECT_EQ(str(colorOf(m, 1, SC_TEXT)), "(5,6,7,8)");
    const std::string unknown = "^3Error parsing scheme file: unknown token \"" + std::string(FS_TOKEN_SIZE - 1, 'y') +
                                "\" for scheme \"" + cut + "\"\n";
    // The recording host keeps at most 4095 characters of one message.
    ASSERT_GT(host.console.size(), LOADING.size());
    // substr throws if its start lies past the end, hence the size check before it. Only the first
    // 200 characters are compared, as the host may have shortened the message.
    EXPECT_EQ(host.console.substr(LOADING.size(), 200), unknown.substr(0, 200));
    EXPECT_EQ(host.console.substr(host.console.size() - INCOMPLETE.size()), INCOMPLETE);
    EXPECT_EQ(FS_OpenFileCount(), 0);
}

TEST_F(Schemes, ReparsingAFileAfterAnErrorWorks)
{
    cColorSchemeManager m;
    FS_SetMemoryFile("s.txt", "a { bogus }");
    m.ParseSchemeFile("s.txt");
    // Drops the unknown-token messages of the first parse, so the comparison below sees only the
    // second one.
    host.console.clear();
    FS_SetMemoryFile("s.txt", "a { text 1 2 3 4 }");
    m.ParseSchemeFile("s.txt");
    EXPECT_EQ(host.console, "Loading: \"s.txt\"\n");
    EXPECT_EQ(str(colorOf(m, 1, SC_TEXT)), "(1,2,3,4)");
}

}  // namespace
