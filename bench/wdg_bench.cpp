// The toolkit's costs against a host whose slots do nothing: one frame (update and both paint
// passes) and one pointer move through the dispatch, for a menu of 200 buttons with labels in
// 20 captioned panels at 1024 x 768; creating widgets, filling a list box and a grid, looking
// a grid cell up, and a frame of a list box and of a grid that show a screenful of many rows,
// each at three sizes, so that the cost per widget, row, cell or frame can be compared
// across sizes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "wdg.h"

namespace {

const int PANELS = 20;
const int BUTTONS_PER_PANEL = 10;

// A host whose slots do nothing beyond what the toolkit needs back from them.
void* allocate(int size, int, int, int) { return std::calloc(1, static_cast<size_t>(size)); }
void release(void* block) { std::free(block); }
char* copyString(const char* text) { return strdup(text); }
void freeString(char** text)
{
    std::free(*text);
    *text = nullptr;
}
void print(const char*, ...) {}
void report(int, const char*, ...) {}
uint16_t loadImage(const char*, int) { return 1; }
uint16_t loadFont(const char*) { return 2; }
void setBlendMode(re_blendmode_e) {}
void setColor(float, float, float, float) {}
void drawImage(float, float, float, float, int, int, uint16_t) {}
void drawImageQuad(const float*, const float*, int, uint16_t) {}
void drawImageRegion(float, float, float, float, float, float, float, float, uint16_t) {}
void drawFill(float, float, float, float) {}
void drawString(float, float, const char*, uint32_t, float*, int) {}
void drawStringInBox(float, float, float, const char*, int, int, uint32_t, float*, int) {}
void measure(const char* text, int, uint32_t, float* w, float* h)
{
    if (w)
        *w = static_cast<float>(8 * std::strlen(text));
    if (h)
        *h = 10;
}
void setColorCode(int, float) {}
void setScissor(int, int, int, int) {}
void measureInBox(const char*, int, float, uint32_t, float* w, float* h)
{
    if (w)
        *w = 40;
    if (h)
        *h = 10;
}
int printable(const char* text, int) { return static_cast<int>(std::strlen(text)); }
void setFontStyle(int) {}
const char* translate(const char* text) { return text; }
void playSound(const char*, float, float) {}

wdg_host_t nullHost()
{
    wdg_host_t host;
    std::memset(&host, 0, sizeof host);
    host.size = WDG_HOST_SIZE;
    host.Com_ReportError = report;
    host.Mem_AllocTagged = allocate;
    host.Mem_FreeBlock = release;
    host.Mem_CopyString = copyString;
    host.Mem_FreeString = freeString;
    host.Con_PrintMessage = print;
    host.Con_PrintDiagnostic = print;
    host.R_LoadImage = loadImage;
    host.R_LoadFont = loadFont;
    host.R_SetBlendMode = setBlendMode;
    host.R_SetColor = setColor;
    host.R_DrawImage = drawImage;
    host.R_DrawImageQuad = drawImageQuad;
    host.R_DrawImageRegion = drawImageRegion;
    host.R_DrawFill = drawFill;
    host.R_DrawString = drawString;
    host.R_DrawStringInBox = drawStringInBox;
    host.R_MeasureStringInBox = measureInBox;
    host.R_MeasureString = measure;
    host.R_SetColorCode = setColorCode;
    host.R_SetScissor = setScissor;
    host.R_CountPrintableChars = printable;
    host.R_SetFontStyle = setFontStyle;
    host.Lang_Translate = translate;
    host.S_PlayInterfaceSound = playSound;
    return host;
}

wdg::IViewport* start()
{
    static const wdg_host_t host = nullHost();
    wdg_shutdown();
    wdg_screen_t screen = {WDG_SCREEN_SIZE, 1024, 768};
    wdg_startup(&host, &screen);
    return wdg_getViewport();
}

wdg::IViewport* buildMenu()
{
    wdg::IViewport* viewport = start();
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

// Times `build` on a fresh viewport (the shut-down after it untimed) and reports the cost per
// one of the `count` things it makes.
template <class Build>
void timeBuilds(benchmark::State& state, int count, const char* per, Build build)
{
    for (auto _ : state) {
        build(start());
        state.PauseTiming();
        wdg_shutdown();
        state.ResumeTiming();
    }
    state.counters[per] = benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Runs frames of a viewport built by the caller, with the pointer at (x, y).
void timeFrames(benchmark::State& state, wdg::IViewport* viewport, int x, int y)
{
    viewport->processKey(x, y, false, 0);
    float time = 0;
    for (auto _ : state)
        viewport->runFrame(time += 0.016f, 0.016f);
    wdg_shutdown();
}

// Creates panels of 30 children each (10 buttons, 10 labels, 10 check boxes), 31 widgets a
// panel, in the tree; the argument is the number of widgets.
void BM_CreateWidgets(benchmark::State& state)
{
    int panels = static_cast<int>(state.range(0)) / 31;
    timeBuilds(state, panels * 31, "per_widget", [panels](wdg::IViewport* viewport) {
        for (int p = 0; p < panels; ++p) {
            wdg::IPanel* panel = viewport->createPanel(wdg::WDG_PANEL_FRAME, (p % 5) * 200, 0, 190, 180);
            panel->getWidget()->setParent(viewport->getWidget());
            for (int b = 0; b < 10; ++b) {
                viewport->createButton(100, 15 * b, 80, 14)->getWidget()->setParent(panel->getWidget());
                viewport->createLabel(5, 15 * b, 90, 14)->getWidget()->setParent(panel->getWidget());
                viewport->createCheckBox(5, 15 * b, 14, 14)->getWidget()->setParent(panel->getWidget());
            }
        }
    });
}
BENCHMARK(BM_CreateWidgets)->Arg(620)->Arg(6200)->Arg(62000)->Unit(benchmark::kMillisecond);

char rowText[32];
const char* rowName(int i)
{
    std::snprintf(rowText, sizeof rowText, "row %d", i);
    return rowText;
}

wdg::IListBox* makeList(wdg::IViewport* viewport, int rows)
{
    wdg::IListBox* list = viewport->createListBox(20, wdg::WDG_SB_VERTICAL, 100, 100, 300, 400);
    list->getWidget()->setParent(viewport->getWidget());
    list->getPanel()->setFont(wdg::Font("menu"));
    for (int i = 0; i < rows; ++i)
        list->addItem(rowName(i), i);
    return list;
}

void BM_ListFill(benchmark::State& state)
{
    int rows = static_cast<int>(state.range(0));
    timeBuilds(state, rows, "per_row", [rows](wdg::IViewport* viewport) { makeList(viewport, rows); });
}
BENCHMARK(BM_ListFill)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A frame of the list at its top, with a hovered row fading in.
void BM_ListFrame(benchmark::State& state)
{
    wdg::IViewport* viewport = start();
    makeList(viewport, static_cast<int>(state.range(0)));
    timeFrames(state, viewport, 200, 300);
}
BENCHMARK(BM_ListFrame)->Arg(100)->Arg(10000)->Arg(100000);

const int GRID_COLUMNS = 10;

wdg::IGrid* makeGrid(wdg::IViewport* viewport, int cells)
{
    wdg::IGrid* grid = viewport->createGrid(wdg::WDG_SB_VERTICAL | wdg::WDG_SB_HORIZONTAL, 100, 100, 500, 400);
    grid->getWidget()->setParent(viewport->getWidget());
    grid->getPanel()->setFont(wdg::Font("menu"));
    for (int i = 0; i < cells; ++i)
        grid->addItem(rowName(i), i / GRID_COLUMNS, i % GRID_COLUMNS);
    return grid;
}

void BM_GridFill(benchmark::State& state)
{
    int cells = static_cast<int>(state.range(0));
    timeBuilds(state, cells, "per_cell", [cells](wdg::IViewport* viewport) { makeGrid(viewport, cells); });
}
BENCHMARK(BM_GridFill)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One look-up by row and column, over cells spread through the grid.
void BM_GridLookUp(benchmark::State& state)
{
    int cells = static_cast<int>(state.range(0));
    wdg::IViewport* viewport = start();
    wdg::IGrid* grid = makeGrid(viewport, cells);
    int i = 0;
    for (auto _ : state) {
        i = (i + 7919) % cells;
        benchmark::DoNotOptimize(grid->getItemName(i / GRID_COLUMNS, i % GRID_COLUMNS));
    }
    wdg_shutdown();
}
BENCHMARK(BM_GridLookUp)->Arg(1000)->Arg(10000)->Arg(100000);

// A frame of the grid at its top, with a hovered cell fading in.
void BM_GridFrame(benchmark::State& state)
{
    wdg::IViewport* viewport = start();
    makeGrid(viewport, static_cast<int>(state.range(0)))->fitScrollBars(true, true);
    timeFrames(state, viewport, 300, 300);
}
BENCHMARK(BM_GridFrame)->Arg(100)->Arg(10000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
