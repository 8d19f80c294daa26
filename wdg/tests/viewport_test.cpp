/*
 * Drives the viewport as the owner of panels and the source of frames: panels are created, hung in
 * the widget tree or left loose, and then a frame is run or the library restarted. Being in the
 * registry and being in the tree are separate things: creation alone registers a panel, while
 * updates and drawing reach it through its parents. The results are read from panel state, from
 * the log of host calls and from the host's count of live blocks.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cPanel.h"
#include "cViewport.h"
#include "host.h"
#include "wdg_testhost.h"

using namespace wdg;
using testing::ElementsAre;

namespace {

class Viewport : public testhost::WdgFixture {
protected:
    // The base set-up has to run first, since g_viewport is read straight after it.
    void SetUp() override
    {
        testhost::WdgFixture::SetUp();
        viewport = g_viewport;
    }
    cViewport* viewport = nullptr;
};

TEST_F(Viewport, RegistryKeepsCreationOrderAndUnparentedWidgets)
{
    IPanel* a = viewport->createPanel(0, 0, 0, 10, 10);
    IPanel* b = viewport->createPanel(0, 0, 0, 10, 10);
    IPanel* c = viewport->createPanel(0, 0, 0, 10, 10);
    b->getWidget()->setParent(a->getWidget());
    c->getWidget()->setParent(viewport->getWidget());
    ASSERT_EQ(viewport->registry().count(), 3);
    // The registry holds cPanel pointers, and an IPanel pointer to the same object may have
    // another address, hence the casts.
    EXPECT_EQ(viewport->registry().get(0), dynamic_cast<cPanel*>(a));
    EXPECT_EQ(viewport->registry().get(1), dynamic_cast<cPanel*>(b));
    EXPECT_EQ(viewport->registry().get(2), dynamic_cast<cPanel*>(c));

    // a has no parent: neither it nor its child is updated or drawn.
    a->fadeOut();
    viewport->runFrame(0.0f, 1.0f);
    // An update would have moved the fade on; the single fill below belongs to c, the one panel
    // with a path to the viewport.
    EXPECT_EQ(a->getAlpha(), 1.0f);
    EXPECT_EQ(host.callsOf({"R_DrawFill"}).size(), 1u);

    // Destroying a takes its child out of the registry too.
    viewport->destroyPanel(a);
    ASSERT_EQ(viewport->registry().count(), 1);
    EXPECT_EQ(viewport->registry().get(0), dynamic_cast<cPanel*>(c));
    viewport->destroyPanel(nullptr);
    EXPECT_EQ(viewport->registry().count(), 1);
}

TEST_F(Viewport, HiddenViewportOnlyKeepsTheTime)
{
    IPanel* p = viewport->createPanel(0, 0, 0, 10, 10);
    p->getWidget()->setParent(viewport->getWidget());
    p->fadeOut();
    viewport->getWidget()->setVisible(false);
    host.calls.clear();
    viewport->runFrame(12.5f, 0.5f);
    EXPECT_EQ(viewport->getTime(), 12.5f);
    EXPECT_TRUE(host.calls.empty());
    // The fade was started before hiding, yet half a second of frame time leaves alpha untouched.
    EXPECT_EQ(p->getAlpha(), 1.0f);
    EXPECT_FALSE(dynamic_cast<cPanel*>(p)->isInteractive());
}

// A top-level widget that counts its updates and paints.
class Counter : public cWidget {
public:
    void update(float) override { ++updates; }
    void paintBackground() override { ++paints; }
    void paintForeground() override { ++paints; }
    int updates = 0, paints = 0;
};

TEST_F(Viewport, InvisibleTopLevelWidgetIsUpdatedNotDrawn)
{
    Counter* c = new Counter;
    c->setParent(viewport->getWidget());
    viewport->runFrame(0.0f, 0.5f);
    c->setVisible(false);
    viewport->runFrame(0.5f, 0.5f);
    EXPECT_EQ(c->updates, 2);
    // Both paints come from the first frame, one background and one foreground; the second frame
    // adds an update alone.
    EXPECT_EQ(c->paints, 2);
}

TEST_F(Viewport, LoadSoundsRegistersFifteenSamples)
{
    viewport->loadSounds();
    std::vector<std::string> expected = {"S_LoadSample(\"wdg/click1.wav\",0,0)", "S_LoadSample(\"wdg/click2.wav\",0,0)",
                                         "S_LoadSample(\"wdg/click3.wav\",0,0)"};
    for (int i = 0; i < 12; ++i)
        expected.push_back("S_LoadSample(\"wdg/tone" + std::to_string(i) + ".wav\",0,0)");
    // The whole log is compared, so the order counts and no other host call may slip in: 3 clicks
    // and 12 tones.
    EXPECT_EQ(host.calls, expected);
}

TEST_F(Viewport, ActionSignalWithoutCallbackAnswersUnhandled)
{
    IActionSignal* signal = viewport->createActionSignal(nullptr);
    EXPECT_FALSE(signal->fire(nullptr, 178, 0));
    IPanel* p = viewport->createPanel(0, 0, 0, 1, 1);
    p->addActionSignal(signal);  // owned and freed with the panel at shut-down
}

TEST_F(Viewport, RestartLeavesNothingAllocated)
{
    const int fresh = host.liveBlocks();  // the built-in scheme
    for (int i = 0; i < 3; ++i) {
        // Fetched anew in each round, because the start() at the end of the previous round tore
        // down what the old pointer led to.
        IViewport* v = wdg_getViewport();
        IPanel* top = v->createPanel(WDG_PANEL_CAPTION, 0, 0, 50, 50);
        top->getWidget()->setParent(v->getWidget());
        top->setCaption("x");
        top->addActionSignal(v->createActionSignal(nullptr));
        IPanel* child = v->createPanel(0, 0, 0, 5, 5);
        child->getWidget()->setParent(top->getWidget());
        // Without a parent this panel is not reached through the tree, so its memory comes back
        // only if the restart also frees loose panels.
        v->createPanel(0, 0, 0, 5, 5)->setCaption("orphan");
        ASSERT_TRUE(start(800, 600));
        EXPECT_EQ(host.liveBlocks(), fresh);
    }
}

}  // namespace
