// The toolkit's per-frame costs: one frame (update and both paint passes) and one pointer
// move through the dispatch, for a menu of 200 buttons with labels in 20 captioned panels at
// 1024 x 768, against a host whose slots record nothing.
#include <benchmark/benchmark.h>

#include "wdg.h"
#include "wdg_testhost.h"

namespace {

const int PANELS = 20;
const int BUTTONS_PER_PANEL = 10;

wdg::IViewport* buildMenu()
{
    testhost::WdgHost& host = testhost::WdgHost::get();
    wdg_shutdown();
    host.reset();
    host.recording = false;
    wdg_screen_t screen = {WDG_SCREEN_SIZE, 1024, 768};
    wdg_startup(&host.table, &screen);
    wdg::IViewport* viewport = wdg_getViewport();
    wdg::Font font("menu");
    for (int p = 0; p < PANELS; ++p) {
        wdg::IPanel* panel = viewport->createPanel(wdg::WDG_PANEL_FRAME | wdg::WDG_PANEL_CAPTION,
                                                   (p % 5) * 200, (p / 5) * 190, 190, 180);
        panel->getWidget()->setParent(viewport->getWidget());
        panel->setCaption("Options");
        panel->setFont(font);
        for (int b = 0; b < BUTTONS_PER_PANEL; ++b) {
            wdg::IButton* button = viewport->createButton(100, 15 * b, 80, 14);
            button->getWidget()->setParent(panel->getWidget());
            button->getLabel()->setText("Button");
            button->getPanel()->setFont(font);
            wdg::ILabel* label = viewport->createLabel(5, 15 * b, 90, 14);
            label->getWidget()->setParent(panel->getWidget());
            label->setText("Setting");
            label->getPanel()->setFont(font);
        }
    }
    return viewport;
}

void BM_Frame(benchmark::State& state)
{
    wdg::IViewport* viewport = buildMenu();
    float time = 0;
    for (auto _ : state)
        viewport->runFrame(time += 0.016f, 0.016f);
    wdg_shutdown();
}
BENCHMARK(BM_Frame);

void BM_PointerMove(benchmark::State& state)
{
    wdg::IViewport* viewport = buildMenu();
    int x = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(viewport->processKey(x = (x + 7) % 1024, 300, false, 0));
    wdg_shutdown();
}
BENCHMARK(BM_PointerMove);

}  // namespace

BENCHMARK_MAIN();
