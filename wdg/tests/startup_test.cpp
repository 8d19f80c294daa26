/*
 * Starts and stops the toolkit with good and bad host tables and screen records, and checks
 * whether a viewport exists afterwards and which table the toolkit calls through. Each test begins
 * after a shutdown on a reset recording host and ends with a shutdown that must leave no memory
 * block behind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "wdg_testhost.h"

using testing::ElementsAre;

namespace {

class Startup : public testing::Test {
protected:
    // The shutdown comes before the reset, so that whatever an earlier test left running is
    // released before the host's records start afresh.
    void SetUp() override
    {
        wdg_shutdown();
        host.reset();
    }
    void TearDown() override
    {
        wdg_shutdown();
        EXPECT_EQ(host.liveBlocks(), 0);
    }
    // Works on a copy of the host's table, so a wrong size does not stay in the shared one.
    bool start(int hostSize, int screenSize)
    {
        wdg_host_t table = host.table;
        table.size = hostSize;
        wdg_screen_t screen = {screenSize, 800, 600};
        return wdg_startup(&table, &screen);
    }
    testhost::WdgHost& host = testhost::WdgHost::get();
};

TEST_F(Startup, SizeChecks)
{
    struct Case {
        int hostSize, screenSize;
        bool started;
    };
    // The sizes must match exactly: a larger record is refused just like a smaller one.
    const Case cases[] = {
        {392, 12, true}, {388, 12, false}, {396, 12, false}, {392, 8, false}, {392, 16, false}, {392, 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hostSize << "/" << c.screenSize);
        // A good start precedes each case, so a refusal is also seen to take away the viewport
        // that was running.
        ASSERT_TRUE(start(WDG_HOST_SIZE, WDG_SCREEN_SIZE));
        host.calls.clear();
        EXPECT_EQ(start(c.hostSize, c.screenSize), c.started);
        EXPECT_EQ(wdg_getViewport() != nullptr, c.started);
        if (c.started)
            EXPECT_THAT(host.callsOf({"R_LoadImage"}), ElementsAre("R_LoadImage(\"gameui/wdg\",4)"));
        else
            EXPECT_TRUE(host.callsOf({"R_LoadImage"}).empty());
    }
}

int loadsThroughTableB;
// The handle 77 marks an answer that came through table B.
uint16_t loadImageB(const char*, int)
{
    ++loadsThroughTableB;
    return 77;
}

TEST_F(Startup, WhichTableIsKeptAfterARefusal)
{
    // A refused host size copies nothing; a refused screen size keeps the new table.
    ASSERT_TRUE(start(WDG_HOST_SIZE, WDG_SCREEN_SIZE));
    wdg_host_t tableB = host.table;
    tableB.R_LoadImage = loadImageB;
    wdg_screen_t badScreen = {8, 800, 600};
    loadsThroughTableB = 0;

    tableB.size = 396;
    EXPECT_FALSE(wdg_startup(&tableB, &badScreen));
    EXPECT_NE(wdg::Texture("probe", 0).handle, 77) << "the first table still answers";
    EXPECT_EQ(loadsThroughTableB, 0);

    tableB.size = WDG_HOST_SIZE;
    // The host size is now right and the screen size of 8 still wrong, so the start fails after
    // the table was taken over.
    EXPECT_FALSE(wdg_startup(&tableB, &badScreen));
    EXPECT_EQ(wdg::Texture("probe", 0).handle, 77);
    EXPECT_EQ(loadsThroughTableB, 1);
}

TEST_F(Startup, MissingRecordsAreRefused)
{
    wdg_screen_t screen = {WDG_SCREEN_SIZE, 800, 600};
    EXPECT_FALSE(wdg_startup(nullptr, &screen));
    EXPECT_FALSE(wdg_startup(&host.table, nullptr));
    EXPECT_EQ(wdg_getViewport(), nullptr);
}

TEST_F(Startup, ViewportLifecycle)
{
    EXPECT_EQ(wdg_getViewport(), nullptr);
    // Shutting down with nothing started must be harmless, as must the second of the two calls at
    // the end.
    wdg_shutdown();
    ASSERT_TRUE(start(WDG_HOST_SIZE, WDG_SCREEN_SIZE));
    wdg::IViewport* first = wdg_getViewport();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->getWidget()->isVisible());
    EXPECT_EQ(first->getWidth(), 800);
    EXPECT_EQ(first->getHeight(), 600);
    EXPECT_EQ(first->getTime(), 0.0f);

    // A second start-up replaces the viewport and every widget of the first.
    wdg::IPanel* panel = first->createPanel(0, 0, 0, 10, 10);
    panel->getWidget()->setParent(first->getWidget());
    // A panel outside the widget tree has to be released too, or the block count in TearDown would
    // not reach zero.
    first->createPanel(0, 0, 0, 10, 10);  // never given a parent
    ASSERT_TRUE(start(WDG_HOST_SIZE, WDG_SCREEN_SIZE));
    EXPECT_NE(wdg_getViewport(), nullptr);
    EXPECT_TRUE(wdg_getViewport()->getWidget()->isVisible());

    wdg_shutdown();
    wdg_shutdown();
    EXPECT_EQ(wdg_getViewport(), nullptr);
}

TEST_F(Startup, ReservedSlotsAreNeverCalled)
{
    // The recording host leaves every reserved slot null; a frame with a drawn panel calls
    // through the used slots only.
    ASSERT_TRUE(start(WDG_HOST_SIZE, WDG_SCREEN_SIZE));
    wdg::IViewport* viewport = wdg_getViewport();
    wdg::IPanel* panel = viewport->createPanel(wdg::WDG_PANEL_FRAME | wdg::WDG_PANEL_CAPTION, 10, 10, 100, 80);
    panel->getWidget()->setParent(viewport->getWidget());
    viewport->runFrame(1.0f, 0.016f);
    EXPECT_FALSE(host.callsOf({"R_DrawImageQuad"}).empty());
}

}  // namespace
