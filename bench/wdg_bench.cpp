// The toolkit's per-frame costs: one frame (update and both paint passes) and one pointer
// move through the dispatch, for a menu of 200 buttons with labels in 20 captioned panels at
// 1024 x 768, against a host whose slots do nothing.
#include <benchmark/benchmark.h>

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
    host.R_CountPrintableChars = printable;
    host.R_SetFontStyle = setFontStyle;
    host.Lang_Translate = translate;
    host.S_PlayInterfaceSound = playSound;
    return host;
}

wdg::IViewport* buildMenu()
{
    static const wdg_host_t host = nullHost();
    wdg_shutdown();
    wdg_screen_t screen = {WDG_SCREEN_SIZE, 1024, 768};
    wdg_startup(&host, &screen);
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
