// The toolkit's per-frame paths: the frame (update and both paint passes) and the input
// dispatch over a menu of a few hundred widgets.
#include <benchmark/benchmark.h>

#include "wdg.h"
#include "wdg_testhost.h"

namespace {

// A menu of rows of panels, each row a captioned, framed window holding its items.
wdg::IViewport* buildMenu(int windows, int itemsPerWindow)
{
    testhost::WdgHost& host = testhost::WdgHost::get();
    wdg_shutdown();
    host.reset();
    host.recording = false;
    wdg_screen_t screen = {WDG_SCREEN_SIZE, 1024, 768};
    wdg_startup(&host.table, &screen);
    wdg::IViewport* viewport = wdg_getViewport();
    for (int w = 0; w < windows; ++w) {
        wdg::IPanel* window = viewport->createPanel(wdg::WDG_PANEL_FRAME | wdg::WDG_PANEL_CAPTION,
                                                    20 * w, 10 * w, 300, 400);
        window->getWidget()->setParent(viewport->getWidget());
        for (int i = 0; i < itemsPerWindow; ++i) {
            wdg::IPanel* item = viewport->createPanel(wdg::WDG_PANEL_OUTLINE, 10, 20 * i, 200, 18);
            item->getWidget()->setParent(window->getWidget());
        }
    }
    return viewport;
}

void BM_Frame(benchmark::State& state)
{
    wdg::IViewport* viewport = buildMenu(static_cast<int>(state.range(0)), 20);
    float time = 0;
    for (auto _ : state) {
        viewport->runFrame(time += 0.016f, 0.016f);
    }
    wdg_shutdown();
}
BENCHMARK(BM_Frame)->Arg(1)->Arg(10);

void BM_PointerMove(benchmark::State& state)
{
    wdg::IViewport* viewport = buildMenu(static_cast<int>(state.range(0)), 20);
    int x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(viewport->processKey(x = (x + 7) % 600, 200, false, 0));
    }
    wdg_shutdown();
}
BENCHMARK(BM_PointerMove)->Arg(1)->Arg(10);

}  // namespace

BENCHMARK_MAIN();
