/*
 * Checks how a page control shows its pages and moves between them, at once or by fades. Pages
 * that log their calls are added to a control, the current index is changed and frames are run;
 * the log then gives the order of the hide, show, fade and paint calls. All pages write to one
 * global log, so the helpers clear it before the part of interest. In the fading modes a switch
 * just starts the change: later frames advance it, and in modes 1 and 3 the new page's fade
 * normally begins during painting.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cPageControl.h"
#include "cViewport.h"
#include "host.h"
#include "wdg_testhost.h"

using namespace wdg;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

namespace {

std::vector<std::string> pageLog;

// A page that logs what the control does to it and its paint passes, and draws nothing.
class Page : public cPanel {
public:
    explicit Page(const char* name) : cPanel(0, 0, 0, 10, 10), name_(name) {}
    // Also catches calls the base class makes itself: a fade that ends calls setVisible, which is
    // where "a hide" and "b show" come from in the fade tests.
    void setVisible(bool visible) override
    {
        pageLog.push_back(name_ + (visible ? " show" : " hide"));
        cPanel::setVisible(visible);
    }
    void fadeIn() override
    {
        pageLog.push_back(name_ + " fadeIn");
        cPanel::fadeIn();
    }
    void fadeOut() override
    {
        pageLog.push_back(name_ + " fadeOut");
        cPanel::fadeOut();
    }
    // Not calling the base keeps the pages' own drawing out of the host's log.
    void paintBackground() override { pageLog.push_back(name_ + " bg"); }
    void paintForeground() override { pageLog.push_back(name_ + " fg"); }

private:
    std::string name_;
};

class PageControl : public testhost::WdgFixture {
protected:
    // The base goes first, as makeControl needs the viewport. The global log could still hold
    // entries from an earlier test.
    void SetUp() override
    {
        testhost::WdgFixture::SetUp();
        pageLog.clear();
        makeControl();
    }
    // Replaces the control (and its pages) with a new one.
    void fresh()
    {
        // The pages under the control go with it, so a, b and c are stale until addThree sets them
        // again.
        g_viewport->destroyPanel(control);
        makeControl();
    }
    void makeControl()
    {
        control = dynamic_cast<cPageControl*>(g_viewport->createPageControl(10, 20, 300, 200));
        control->setParent(g_viewport->getWidget());
    }
    // A hidden page under the control.
    Page* page(const char* name)
    {
        Page* p = new Page(name);
        p->setParent(control->getWidget());
        // Naming the base class skips the logging override, so this hide leaves no entry.
        p->cPanel::setVisible(false);
        return p;
    }
    // Pages a, b and c added in that order (a is shown); the log starts empty.
    void addThree()
    {
        a = page("a");
        b = page("b");
        c = page("c");
        control->addPage(a);
        control->addPage(b);
        control->addPage(c);
        pageLog.clear();
    }
    std::vector<std::string> paint()
    {
        pageLog.clear();
        // Calls the passes directly, without a frame, so fades do not advance.
        control->paintBackground();
        control->paintForeground();
        return pageLog;
    }
    // One frame; the page log and the overlay's host calls it made.
    std::vector<std::string> frame(float frameTime)
    {
        pageLog.clear();
        host.calls.clear();
        g_viewport->runFrame(0.0f, frameTime);
        std::vector<std::string> made = pageLog;
        // Host calls are put after all page entries, so the result does not show the order between
        // a page and the fill.
        for (const std::string& call : host.callsOf({"R_SetColor", "R_DrawFill"}))
            made.push_back(call);
        return made;
    }

    cPageControl* control = nullptr;
    Page* a = nullptr;
    Page* b = nullptr;
    Page* c = nullptr;
};

TEST_F(PageControl, ConstructionDefaults)
{
    // Starts over, because the control made by SetUp would otherwise come first in the registry
    // and the tab order.
    ASSERT_TRUE(start(800, 600));
    g_viewport->createButton(0, 0, 10, 10);
    IPageControl* made = g_viewport->createPageControl(1, 2, 30, 40);
    ASSERT_NE(made, nullptr);
    cPageControl* pc = dynamic_cast<cPageControl*>(made);
    EXPECT_EQ(pc->getTabIndex(), 1) << "takes the next index after the button's";
    EXPECT_TRUE(pc->isTabStop());
    EXPECT_EQ(pc->getFlags(), 0);
    EXPECT_EQ(pc->getForegroundSchemeColor(), SC_NONE);
    EXPECT_EQ(pc->getForegroundColor().r, 255);
    EXPECT_EQ(pc->getForegroundColor().a, 255);
    // Index 0 is current even without pages, which is why the first page added is shown at once.
    EXPECT_EQ(made->getCurrentPageIndex(), 0);
    EXPECT_EQ(pc->getPreviousPageIndex(), -1);
    EXPECT_EQ(made->getTransitionMode(), 0);
    EXPECT_EQ(made->getPageCount(), 0);
    EXPECT_EQ(made->getPage(0), nullptr);
    EXPECT_EQ(made->getPanel(), static_cast<IPanel*>(pc));
    EXPECT_EQ(made->getWidget(), static_cast<IWidget*>(static_cast<cWidget*>(pc)));
    EXPECT_EQ(made->getPanel()->getX(), 1);
    EXPECT_EQ(made->getPanel()->getHeight(), 40);
    EXPECT_EQ(g_viewport->registry().get(1), static_cast<cPanel*>(pc));
    made->setTransitionMode(5);
    EXPECT_EQ(made->getTransitionMode(), 5) << "stored unchanged";
}

TEST_F(PageControl, AddPageShowsTheFirstAndKeepsEachOnce)
{
    addThree();
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    EXPECT_FALSE(c->isVisible());
    control->addPage(a);
    control->addPage(b);
    EXPECT_THAT(pageLog, IsEmpty());
    EXPECT_EQ(control->getPageCount(), 3);
    EXPECT_EQ(control->getPage(0), a);
    EXPECT_EQ(control->getPage(2), c);
    EXPECT_EQ(control->getPage(-1), nullptr);
    EXPECT_EQ(control->getPage(3), nullptr);
    // A visible page that is neither current nor previous is not painted.
    b->cPanel::setVisible(true);
    EXPECT_THAT(paint(), ElementsAre("a bg", "a fg"));
}

// The failed try takes no place in the list, so the same page can be added again and is shown as
// the first.
TEST_F(PageControl, PageWithoutRoomInTheListIsNeitherAddedNorShown)
{
    Page* p = page("a");
    host.allocationsLeft = 0;
    control->addPage(p);
    host.allocationsLeft = -1;
    EXPECT_EQ(control->getPageCount(), 0);
    EXPECT_FALSE(p->isVisible());
    EXPECT_EQ(host.diagnostics, "WDG: addPage failed, no memory for the page\n");
    control->addPage(p);
    EXPECT_TRUE(p->isVisible());
}

// The rule that a page is listed once does not hold for null: two are kept, at 0 and 2. Index 0 is
// current, so p at 1 stays hidden until it is switched to.
TEST_F(PageControl, NullPagesTakeAnIndexAndAreSkipped)
{
    Page* p = page("p");
    control->addPage(nullptr);
    control->addPage(p);
    control->addPage(nullptr);
    EXPECT_EQ(control->getPageCount(), 3);
    EXPECT_EQ(control->getPage(0), nullptr);
    EXPECT_THAT(pageLog, IsEmpty()) << "a null first page shows nothing, and p was not first";
    EXPECT_THAT(paint(), IsEmpty());
    control->setCurrentPageIndex(1);
    EXPECT_THAT(pageLog, ElementsAre("p show"));
    pageLog.clear();
    control->setCurrentPageIndex(2);
    EXPECT_THAT(pageLog, ElementsAre("p hide"));
    control->removePage(nullptr);
    EXPECT_EQ(control->getPageCount(), 3);
}

// With c current at 2, taking out b moves c to 1 while the current index stays 2, past the last
// page. Nothing is painted then, although c is still visible.
TEST_F(PageControl, RemovePageShiftsWithoutAdjustingTheIndices)
{
    addThree();
    control->setCurrentPageIndex(2);
    pageLog.clear();
    control->removePage(b);
    EXPECT_EQ(control->getPageCount(), 2);
    EXPECT_EQ(control->getPage(1), c);
    EXPECT_EQ(control->getCurrentPageIndex(), 2) << "now names no page";
    EXPECT_THAT(pageLog, IsEmpty()) << "visibility is left alone";
    EXPECT_THAT(paint(), IsEmpty());
    control->removePage(b);
    control->removePage(g_viewport->createPanel(0, 0, 0, 1, 1));
    EXPECT_EQ(control->getPageCount(), 2);
    // The removed page is still the host's and still under the control.
    EXPECT_EQ(b->getParent(), control->getWidget());
}

// One switch: the calls it must make at once, before any frame, and the indices it leaves.
struct SwitchCase {
    int mode;
    int from;
    int to;
    std::vector<std::string> log;
    int current;
    int previous;
};

TEST_F(PageControl, SwitchByMode)
{
    // The wanted index is compared with the current one before it is clamped. Going from 1 to 1
    // does nothing, but 2 to 7 differs, becomes 2, and hides and shows the same page. Modes 1 and
    // 3 begin with the old page alone, mode 2 with both.
    const SwitchCase cases[] = {
        {0, 0, 2, {"a hide", "c show"}, 2, -1},
        {0, 2, 7, {"c hide", "c show"}, 2, -1},  // clamps to the current page and still switches
        {0, 0, -5, {"a hide", "a show"}, 0, -1},
        {0, 1, 1, {}, 1, -1},
        {5, 0, 1, {"a hide", "b show"}, 1, -1},  // any mode outside 1..3 is instant
        {-1, 2, 0, {"c hide", "a show"}, 0, -1},
        {1, 0, 1, {"a fadeOut"}, 1, 0},
        {3, 0, 2, {"a fadeOut"}, 2, 0},
        {2, 0, 1, {"a fadeOut", "b fadeIn"}, 1, 0},
        {2, 2, 9, {"c fadeOut", "c fadeIn"}, 2, 2},
    };
    for (const SwitchCase& sc : cases) {
        SCOPED_TRACE("mode " + std::to_string(sc.mode) + " from " + std::to_string(sc.from) + " to " +
                     std::to_string(sc.to));
        fresh();
        addThree();
        // Set while the mode is still 0, so the starting page is in place at once and the previous
        // index stays -1.
        control->setCurrentPageIndex(sc.from);
        control->setTransitionMode(sc.mode);
        pageLog.clear();
        control->setCurrentPageIndex(sc.to);
        EXPECT_THAT(pageLog, ElementsAreArray(sc.log));
        EXPECT_EQ(control->getCurrentPageIndex(), sc.current);
        EXPECT_EQ(control->getPreviousPageIndex(), sc.previous);
    }
}

// The upper limit is the count less one, which is -1 here, so both 3 and 0 end there.
TEST_F(PageControl, EmptyControlClampsToNone)
{
    control->setCurrentPageIndex(3);
    EXPECT_EQ(control->getCurrentPageIndex(), -1);
    EXPECT_THAT(paint(), IsEmpty());
    control->setTransitionMode(2);
    control->setCurrentPageIndex(0);
    EXPECT_EQ(control->getCurrentPageIndex(), -1);
    EXPECT_EQ(control->getPreviousPageIndex(), -1);
}

// Fades run at 1 per second: two frames of 0.5 take a from 1 to 0, and two more bring b up. The
// frame that starts b has no "b bg" entry; its background follows in the next one.
TEST_F(PageControl, FadeOutThenInOverFrames)
{
    addThree();
    control->setTransitionMode(1);
    control->setCurrentPageIndex(1);
    EXPECT_THAT(frame(0.5f), ElementsAre("a bg", "a fg")) << "only the old page, fading";
    EXPECT_FLOAT_EQ(a->getAlpha(), 0.5f);
    EXPECT_THAT(frame(0.5f), ElementsAre("a hide", "b fadeIn", "b fg"))
        << "the first paint after the old page is hidden starts the new one's fade in";
    EXPECT_EQ(control->getPreviousPageIndex(), -1);
    EXPECT_THAT(frame(0.5f), ElementsAre("b bg", "b fg"));
    EXPECT_FLOAT_EQ(b->getAlpha(), 0.5f);
    EXPECT_THAT(frame(0.5f), ElementsAre("b show", "b bg", "b fg"));
    EXPECT_EQ(b->getShowState(), cPanel::SHOWN);
}

// The fill's alpha is 1 less the alpha of the page on screen: 0.5 with a half gone, 1 as c starts
// from 0, 0.75 once c has reached 0.25.
TEST_F(PageControl, FadeThroughTheForegroundColour)
{
    addThree();
    control->setTransitionMode(3);
    control->setCurrentPageIndex(2);
    // The control fades to white as the old page goes, and back as the new one comes.
    EXPECT_THAT(frame(0.5f), ElementsAre("a bg", "a fg", "R_SetColor(1,1,1,0.5)", "R_DrawFill(10,20,300,200)"));
    EXPECT_THAT(frame(0.5f), ElementsAre("a hide", "c fadeIn", "c fg", "R_SetColor(1,1,1,1)",
                                         "R_DrawFill(10,20,300,200)"));
    EXPECT_THAT(frame(0.25f), ElementsAre("c bg", "c fg", "R_SetColor(1,1,1,0.75)", "R_DrawFill(10,20,300,200)"));
    EXPECT_THAT(frame(1.0f), ElementsAre("c show", "c bg", "c fg")) << "no fill once the page is whole";

    // The colour follows the control's foreground pair.
    control->setForegroundColor(Color(255, 0, 0, 128));
    control->setCurrentPageIndex(0);
    // The colour's own alpha is multiplied in: 128 / 255 * 0.5 = 0.25098.
    EXPECT_THAT(frame(0.5f), ElementsAre("c bg", "c fg", "R_SetColor(1,0,0,0.25098)", "R_DrawFill(10,20,300,200)"));
}

TEST_F(PageControl, CrossFadeDrawsBothPagesOldFirst)
{
    addThree();
    control->setTransitionMode(2);
    control->setCurrentPageIndex(1);
    EXPECT_THAT(frame(0.5f), ElementsAre("a bg", "b bg", "a fg", "b fg"));
    EXPECT_FLOAT_EQ(a->getAlpha(), 0.5f);
    EXPECT_FLOAT_EQ(b->getAlpha(), 0.5f);
    EXPECT_THAT(frame(0.5f), ElementsAre("a hide", "b show", "b bg", "b fg"));
    // Mode 1 resets this index when the new page starts. Here it stays, and the old page is left
    // out of painting because it is hidden.
    EXPECT_EQ(control->getPreviousPageIndex(), 0) << "still names the old page, now hidden";
}

TEST_F(PageControl, HideAllPagesThenSwitch)
{
    for (int mode : {0, 1, 3}) {
        SCOPED_TRACE(mode);
        fresh();
        addThree();
        control->setTransitionMode(mode);
        // Pages that are hidden already are told to hide as well.
        control->hideAllPages();
        EXPECT_THAT(pageLog, ElementsAre("a hide", "b hide", "c hide"));
        EXPECT_EQ(control->getCurrentPageIndex(), -1);
        EXPECT_EQ(control->getPreviousPageIndex(), -1);
        EXPECT_THAT(paint(), IsEmpty());
        pageLog.clear();
        control->setCurrentPageIndex(9);
        EXPECT_EQ(control->getCurrentPageIndex(), 2) << "clamped into the pages";
        // No page has to fade out first, so a fading mode fades the new page in at once.
        if (mode == 0)
            EXPECT_THAT(pageLog, ElementsAre("c show"));
        else
            EXPECT_THAT(pageLog, ElementsAre("c fadeIn"));
        // No frame has run since the switch, so a page that has just begun to fade in already
        // takes part in painting.
        EXPECT_THAT(paint(), ElementsAre("c bg", "c fg"));
    }
}

// The extra panel has an opaque colour, so its fill would appear in the log if the control painted
// it like an ordinary child.
TEST_F(PageControl, ChildrenThatAreNoPagesAreNotDrawn)
{
    IPanel* other = g_viewport->createPanel(0, 0, 0, 50, 50);
    other->setBackgroundSchemeColor(SC_NONE);
    other->setBackgroundColor(Color(1, 2, 3, 255));
    other->getWidget()->setParent(control->getWidget());
    addThree();
    host.calls.clear();
    EXPECT_THAT(frame(0.1f), ElementsAre("a bg", "a fg"));
}

TEST_F(PageControl, HostDestroyingAPageTakesItOffTheList)
{
    // Under the sanitizers: the control never touches a destroyed page.
    addThree();
    IPageControl* second = g_viewport->createPageControl(0, 0, 10, 10);
    second->addPage(b);
    second->addPage(c);
    control->setTransitionMode(2);
    control->setCurrentPageIndex(1);
    // Here b is the incoming page of a running cross-fade and is listed in two controls. Both must
    // drop it, and c moves from 2 to 1, where the current index now finds it.
    g_viewport->destroyPanel(b);
    EXPECT_EQ(control->getPageCount(), 2);
    EXPECT_EQ(control->getPage(1), c);
    EXPECT_EQ(second->getPageCount(), 1);
    EXPECT_EQ(second->getPage(0), c);
    frame(0.5f);
    frame(0.5f);
    control->setCurrentPageIndex(0);
    frame(0.5f);

    // A page elsewhere in the tree outlives its control, and its later destruction is safe.
    Page* loose = new Page("loose");
    loose->setParent(g_viewport->getWidget());
    second->addPage(loose);
    // Being listed as a page is not ownership: loose is under the viewport's widget and c under
    // the first control, so both outlive this one.
    g_viewport->destroyPanel(second->getPanel());
    EXPECT_TRUE(g_viewport->registry().contains(static_cast<cPanel*>(loose)));
    g_viewport->destroyPanel(loose);
    g_viewport->destroyPanel(control);
    EXPECT_EQ(g_viewport->registry().count(), 0);
}

// A page that is the control itself or lies above it would lead painting back into the control. A
// child such as p is accepted.
TEST_F(PageControl, RefusesItselfAndItsAncestorsAsPages)
{
    IPanel* dialog = g_viewport->createPanel(0, 0, 0, 400, 300);
    dialog->getWidget()->setParent(g_viewport->getWidget());
    control->setParent(dialog->getWidget());
    control->addPage(control);
    control->addPage(dialog);
    EXPECT_EQ(control->getPageCount(), 0);
    EXPECT_EQ(host.diagnostics,
              "WDG: addPage failed, the page is the page control itself or one of its parents\n"
              "WDG: addPage failed, the page is the page control itself or one of its parents\n");
    Page* p = page("p");
    control->addPage(p);
    EXPECT_EQ(control->getPageCount(), 1);
    frame(0.1f);
    EXPECT_THAT(pageLog, ElementsAre("p bg", "p fg"));
}

TEST_F(PageControl, ControlsHoldingEachOtherPaintOnce)
{
    // Two controls as each other's page, and a control moved under its own page: each paint
    // pass visits every control once and ends.
    IPageControl* other = g_viewport->createPageControl(0, 0, 100, 100);
    other->getWidget()->setParent(g_viewport->getWidget());
    control->addPage(other->getPanel());
    // Neither control is the other's parent, so addPage accepts both and the loop has to be
    // stopped during painting.
    other->addPage(control);
    frame(0.1f);

    IPageControl* third = g_viewport->createPageControl(0, 0, 100, 100);
    IPanel* holder = g_viewport->createPanel(0, 0, 0, 50, 50);
    holder->getWidget()->setParent(g_viewport->getWidget());
    third->addPage(holder);
    // The parent changes after the page was added, too late for addPage to refuse it. Passing
    // means that the frame returns.
    third->getWidget()->setParent(holder->getWidget());
    frame(0.1f);
}

}  // namespace
