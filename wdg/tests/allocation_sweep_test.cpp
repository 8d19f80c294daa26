// A scripted scene through the library's exported surface (start-up, a dialog with every kind of
// widget, frames, input, destruction, shut-down), played again and again with host allocations
// (blocks and string copies) refused: one each time, or every one from some point on. Whatever
// the toolkit cannot have, it must go on without crashing, and give every block back by the end
// of the shut-down. Under the sanitizers a bad memory access aborts the run, and a leaked object
// fails it when it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "filesystem.h"
#include "platform.h"
#include "wdg.h"
#include "wdg_testhost.h"

using namespace wdg;

namespace {

// Key codes the scene sends, in the host's numbering.
enum {
    KEY_MOVE = 0, KEY_TAB = 9, KEY_ENTER = 13, KEY_UP = 132, KEY_DOWN = 133, KEY_RIGHT = 135,
    KEY_CONTROL = 137, KEY_END = 144, KEY_MOUSE1 = 178,
};

IViewport* g_scene = nullptr;
IPanel* g_doomed = nullptr;  // destroyed by the button's callback, while the click is dispatched
std::vector<int> g_events;   // the events the callbacks received

// Not handled, so that a click in the dialog goes on to the widget under it.
int onAction(int event, int)
{
    g_events.push_back(event);
    return 0;
}

int onApply(int event, int value)
{
    if (g_doomed && g_scene) {
        g_scene->destroyPanel(g_doomed);
        g_doomed = nullptr;
    }
    onAction(event, value);
    return 1;
}

// Places a widget the factory may not have made.
template <class Widget>
Widget* place(Widget* widget, IWidget* parent)
{
    if (widget && parent)
        widget->getWidget()->setParent(parent);
    return widget;
}

void addRows(IListBox* list, std::initializer_list<const char*> rows)
{
    for (const char* row : rows)
        list->addItem(row, 1);
}

void signal(IViewport* v, IPanel* panel, ActionCallback callback = onAction)
{
    if (panel)
        panel->addActionSignal(v->createActionSignal(callback));
}

// A click at (dx, dy) inside the panel, the pointer moved there first.
void pressOn(IViewport* v, IPanel* panel, int dx, int dy)
{
    if (!panel)
        return;
    int x = panel->getAbsoluteX() + dx;
    int y = panel->getAbsoluteY() + dy;
    v->processKey(x, y, false, KEY_MOVE);
    v->processKey(x, y, true, KEY_MOUSE1);
    v->processKey(x, y, false, KEY_MOUSE1);
}

void type(IViewport* v, int key)
{
    v->processKey(0, 0, true, key);
    v->processKey(0, 0, false, key);
}

void frames(IViewport* v, int count)
{
    static float time = 0.0f;
    for (int i = 0; i < count; ++i)
        v->runFrame(time += 0.05f, 0.05f);
}

// The scene; every widget lies inside the dialog at (20, 20), whose content starts below its
// caption.
void playScene(testhost::WdgHost& host)
{
    wdg_screen_t screen = {WDG_SCREEN_SIZE, 800, 600};
    if (!wdg_startup(&host.table, &screen))
        return;
    IViewport* v = wdg_getViewport();
    g_scene = v;
    v->loadSounds();
    IColorSchemeManager* schemes = v->getColorSchemeManager();
    schemes->ParseSchemeFile("sweep/schemes.txt");
    schemes->setCurrentScheme("night");

    IPanel* dialog = place(v->createPanel(WDG_PANEL_FRAME | WDG_PANEL_CAPTION | WDG_PANEL_CLOSE_BUTTON |
                                              WDG_PANEL_FOCUSABLE,
                                          20, 20, 760, 560),
                           v->getWidget());
    IWidget* in = dialog ? dialog->getWidget() : nullptr;
    if (dialog) {
        dialog->setCaption("Options");
        dialog->setFont(Font("menu"));
        signal(v, dialog);
    }

    ILabel* label = place(v->createLabel(10, 10, 200, 20), in);
    if (label) {
        label->setText("Player name");
        label->getPanel()->setFont(Font("menu"));
    }
    IButton* button = place(v->createButton(10, 40, 100, 30), in);
    if (button) {
        button->getLabel()->setText("Apply");
        button->getPanel()->setFont(Font("menu"));
        signal(v, button->getPanel(), onApply);
    }
    ICheckBox* check = place(v->createCheckBox(120, 40, 100, 20), in);
    if (check)
        check->getLabel()->setText("Fullscreen");

    IListBox* list = place(v->createListBox(20.0f, WDG_SB_BOTH, 10, 80, 150, 100), in);
    if (list) {
        list->getPanel()->setFont(Font("menu"));
        addRows(list, {"one", "two", "three", "four", "five", "six", "seven"});
        list->removeItem("three");
        list->setItemMarked(1, true);
        list->fitScrollBars(true, true);
        signal(v, list->getPanel());
    }
    IImageListBox* images = place(v->createImageListBox(24.0f, WDG_SB_VERTICAL, 200, 80, 150, 100), in);
    if (images) {
        images->getListBox()->addItem("map1");
        images->getListBox()->addItem("map2");
        images->setItemImage("map1", "levelshots/map1", 20, 20);
        images->setItemImage(1, static_cast<unsigned short>(3), 20, 20);
        images->removeItemImage(1);
    }
    IBindListBox* binds = place(v->createBindListBox(20.0f, WDG_SB_VERTICAL, 400, 80, 300, 100), in);
    if (binds) {
        addRows(binds->getListBox(), {"Movement", "Attack", "Jump"});
        binds->addItemSeparator("Movement");
        binds->addItemBind("Attack", "+attack");
        binds->addItemBind("Jump", "+jump");
        binds->readSettings();
        binds->buildCommands();
    }
    IConfigListBox* settings = place(v->createConfigListBox(20.0f, WDG_SB_VERTICAL, 10, 200, 300, 120), in);
    if (settings) {
        addRows(settings->getListBox(), {"Video", "Quality", "Volume"});
        settings->addItemSeparator("Video");
        settings->addItemState("Quality", "Low");
        settings->addItemState("Quality", "High");
        settings->addItemStateVariable("Quality", 0, "r_detail", "0");
        settings->addItemStateVariable("Quality", 1, "r_detail", "1");
        settings->addItemStateVariable("Quality", 1, "r_shadows", "1");
        settings->addItemScroll("Volume", "s_volume", 0.0f, 1.0f, 0.1f, false);
        settings->setItemApplyImmediately("Volume", true);
        settings->readSettings();
        settings->buildCommands();
    }
    IGrid* grid = place(v->createGrid(WDG_SB_BOTH, 330, 200, 192, 128), in);
    if (grid) {
        grid->getPanel()->setFont(Font("menu"));
        for (int i = 0; i < 6; ++i)
            grid->addItem("cell", i / 3, i % 3, i);
        grid->setItemText(0, 0, "first");
        grid->setItemText(0, 1, "second");
        grid->setItemText(0, 1, "again");
        grid->setItemImage(1, 1, "icons/cell", 32, 32);
        grid->clearItemText(0, 0);
        grid->fitScrollBars(true, true);
        signal(v, grid->getPanel());
    }
    IPageControl* pages = place(v->createPageControl(550, 200, 180, 120), in);
    ITabbedPageControl* tabs = place(v->createTabbedPageControl(10, 340, 300, 120), in);
    for (int i = 0; i < 3; ++i) {
        if (pages) {
            IPanel* page = place(v->createPanel(0, 0, 0, 180, 120), pages->getWidget());
            pages->addPage(page);
        }
        if (tabs) {
            IPanel* page = place(v->createPanel(0, 0, 20, 300, 100), tabs->getWidget());
            if (page) {
                page->setCaption(i == 0 ? "General" : "More");
                page->setFont(Font("menu"));
            }
            tabs->getPageControl()->addPage(page);
        }
    }
    if (pages) {
        pages->setTransitionMode(2);
        pages->setCurrentPageIndex(1);
    }
    IScrollBar* bar = place(v->createScrollBar(WDG_SB_VERTICAL, 740, 340, 16, 120), in);
    if (bar)
        bar->setStep(0.25f);
    IProgressBar* progress = place(v->createProgressBar(0, 330, 340, 200, 20), in);
    if (progress) {
        progress->setValue(40);
        progress->setPercentageShown(true);
        g_doomed = progress->getPanel();
    }
    ITextBox* text = place(v->createTextBox(WDG_SB_BOTH, 330, 380, 200, 80), in);
    if (text) {
        text->getPanel()->setFont(Font("menu"));
        text->setWordWrap(true);
        text->setText("A long text that wraps over several lines of the box.");
        text->appendText(" And some more.");
        text->setScrollToEnd(false, true);
        text->fitScrollBars(true, true);
    }
    ITextInput* field = place(v->createTextInput(550, 380, 180, 24), in);
    if (field) {
        field->getPanel()->setFont(Font("menu"));
        field->setText("Player");
        signal(v, field->getPanel());
    }

    frames(v, 2);

    // Input: the pointer over everything, clicks, keys and characters.
    for (int y = 60; y < 560; y += 120)
        for (int x = 60; x < 780; x += 160)
            v->processKey(x, y, false, KEY_MOVE);
    pressOn(v, check ? check->getPanel() : nullptr, 5, 5);
    pressOn(v, list ? list->getPanel() : nullptr, 20, 30);  // a row, then the keys on the list
    type(v, KEY_DOWN);
    type(v, KEY_ENTER);
    pressOn(v, grid ? grid->getPanel() : nullptr, 70, 10);  // a cell
    type(v, KEY_RIGHT);
    type(v, KEY_ENTER);
    // The bind list: a row selected, then activated to wait for a key, which it takes.
    pressOn(v, binds ? binds->getPanel() : nullptr, 50, 30);
    pressOn(v, binds ? binds->getPanel() : nullptr, 50, 30);
    type(v, 'k');
    if (binds)
        binds->buildCommands();
    pressOn(v, settings ? settings->getPanel() : nullptr, 250, 50);  // the slider row
    pressOn(v, tabs ? tabs->getPanel() : nullptr, 70, 10);           // the second tab
    // The free scroll bar: its first arrow, then its thumb dragged.
    pressOn(v, bar ? bar->getPanel() : nullptr, 8, 8);
    if (bar) {
        int x = bar->getPanel()->getAbsoluteX() + 8, y = bar->getPanel()->getAbsoluteY();
        v->processKey(x, y + 40, false, KEY_MOVE);
        v->processKey(x, y + 40, true, KEY_MOUSE1);
        v->processKey(x, y + 80, false, KEY_MOVE);
        v->processKey(x + 100, y + 80, false, KEY_MOUSE1);
    }
    // The text input: typing, a paste, undo and redo.
    pressOn(v, field ? field->getPanel() : nullptr, 20, 12);
    type(v, KEY_END);
    for (char c : std::string("_one"))
        v->processChar(c);
    Plat_SetClipboardData(" pasted", 7);
    v->processKey(0, 0, true, KEY_CONTROL);
    type(v, 'v');
    type(v, 'a');
    type(v, 'c');
    type(v, 'z');
    type(v, 'r');
    v->processKey(0, 0, false, KEY_CONTROL);
    type(v, KEY_TAB);
    type(v, KEY_TAB);
    type(v, KEY_UP);
    frames(v, 1);
    pressOn(v, button ? button->getPanel() : nullptr, 50, 15);  // destroys the progress bar
    frames(v, 1);

    // Changes after the first frames: new texts, cleared items, a panel destroyed outright.
    if (list) {
        list->clear();
        list->addItem("again");
    }
    if (grid) {
        grid->clear();
        grid->addItem("new", 0, 0);
    }
    if (label)
        label->setText("Name");
    if (field)
        field->setMaxLength(3);
    if (tabs)
        v->destroyPanel(tabs->getPanel());
    frames(v, 1);
    g_scene = nullptr;
    wdg_shutdown();
}

class AllocationSweep : public testhost::WdgFixture {
protected:
    void SetUp() override
    {
        testhost::WdgFixture::SetUp();
        wdg_shutdown();
        FS_SetMemoryFile("sweep/schemes.txt",
                         "night { background 10 10 20 220 hover 0 200 255 255 }\nday { text 0 0 0 255 }\n");
        host.keyNames['k'] = "K";
        host.keyNames[KEY_MOUSE1] = "MOUSE1";
        host.bindings["+attack"] = {KEY_MOUSE1};
        host.bindings["+jump"] = {' '};
        HostCvar& volume = host.cvars["s_volume"];
        volume.string = host.keep("0.5");
        volume.value = 0.5f;
    }
    // Plays the scene with the refusals set up, and gives back what the toolkit left behind.
    void play(int refuseFrom, int refuseCount)
    {
        g_doomed = nullptr;
        host.calls.clear();
        host.errors.clear();
        host.allocationsMade = 0;
        host.refuseFrom = refuseFrom;
        host.refuseCount = refuseCount;
        playScene(host);
        host.refuseFrom = -1;
        EXPECT_EQ(host.liveBlocks(), 0) << "blocks left after refusing allocation " << refuseFrom;
        EXPECT_EQ(FS_OpenFileCount(), 0) << "refusing allocation " << refuseFrom;
        for (auto& [block, info] : host.live)
            std::free(block);
        host.live.clear();
    }
    // The allocation numbers to refuse: all of them, or at most `most` drawn with a fixed seed,
    // so that the sweep takes seconds under the sanitizers and every run draws the same ones.
    static std::vector<int> numbers(int made, int most)
    {
        std::vector<int> all(static_cast<size_t>(made));
        for (int i = 0; i < made; ++i)
            all[static_cast<size_t>(i)] = i;
        if (made <= most)
            return all;
        std::mt19937 random(18);
        std::shuffle(all.begin(), all.end(), random);
        all.resize(static_cast<size_t>(most));
        std::sort(all.begin(), all.end());
        return all;
    }
    // Plays the scene without refusals, checking that it reaches what it is meant to.
    int sceneAllocations()
    {
        g_events.clear();
        play(-1, 0);
        EXPECT_EQ(g_doomed, nullptr) << "the button's click destroyed the progress bar";
        EXPECT_GE(g_events.size(), 4u) << "clicks and keys reached the callbacks";
        EXPECT_TRUE(host.errors.empty());
        return host.allocationsMade;
    }
};

TEST_F(AllocationSweep, EachAllocationRefusedInTurn)
{
    int made = sceneAllocations();
    ASSERT_GT(made, 200) << "the scene reaches the toolkit's allocations";
    for (int n : numbers(made, 120)) {
        SCOPED_TRACE(n);
        play(n, 1);
        if (HasFailure())
            break;
    }
}

TEST_F(AllocationSweep, EveryAllocationRefusedFromSomePointOn)
{
    int made = sceneAllocations();
    for (int n : numbers(made, 40)) {
        SCOPED_TRACE(n);
        play(n, -1);
        if (HasFailure())
            break;
    }
}

}  // namespace
