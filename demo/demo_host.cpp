// A host program for the widget toolkit: it loads libwdg.so with dlopen as the game does,
// hands it a host table of its own, builds a small dialog and plays a short scripted scene,
// printing what reaches the host: console lines, sounds, callbacks and each frame's drawing.
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "wdg.h"

namespace {

// Draw calls of the current frame, counted by host function.
std::map<std::string, int> frameDraws;
bool printCalls = false;  // while false, draws are only counted

// A label seen for the first time starts at zero, because the map creates missing entries that
// way. Slots that pass the same label share one tally: setColor and setColorCode both add to
// "colour", and the three forms of boxed and plain text all add to "text".
void count(const char* what)
{
    ++frameDraws[what];
}

void report(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::printf("  [error %d] ", level);
    std::vprintf(format, args);
    std::printf("\n");
    va_end(args);
}

void console(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::printf("  [console] ");
    std::vprintf(format, args);
    va_end(args);
}

// The block comes back zeroed whatever the three ignored arguments say. It must go back through
// release, since both sides use the C heap.
void* allocate(int size, int, int, int) { return std::calloc(1, static_cast<size_t>(size)); }
void release(void* block) { std::free(block); }
// A null text becomes an empty heap string, so the caller still gets a block that freeString can
// release.
char* copyString(const char* text) { return strdup(text ? text : ""); }
// Takes the address of the caller's pointer so that it can clear it. A second call on the same
// pointer then frees null, which does nothing.
void freeString(char** text)
{
    std::free(*text);
    *text = nullptr;
}
void setString(const char*, const char*) {}
void setInteger(const char*, int) {}
HostCvar* lookup(const char*) { return nullptr; }
int findBoundKey(int, const char*) { return 0; }
const char* keyName(int) { return ""; }

// Images get handle 1 and fonts get handle 2, whatever the name. That is enough here because the
// draw and measure slots below ignore the handles they receive.
uint16_t loadImage(const char* name, int flags)
{
    std::printf("  [image] %s (flags %d)\n", name, flags);
    return 1;
}
uint16_t loadFont(const char* name)
{
    std::printf("  [font] %s\n", name);
    return 2;
}
void loadSample(const char* name, int, int) { std::printf("  [sound registered] %s\n", name); }
void playSound(const char* name, float volume, float pitch)
{
    std::printf("  [sound] %s (%.2f, %.2f)\n", name, volume, pitch);
}

void setBlendMode(re_blendmode_e) { count("blend mode"); }
void setColor(float, float, float, float) { count("colour"); }
void setColorCode(int, float) { count("colour"); }
void drawImage(float, float, float, float, int, int, uint16_t) { count("image"); }
void drawImageQuad(const float*, const float*, int, uint16_t) { count("atlas quad"); }
void drawImageRegion(float, float, float, float, float, float, float, float, uint16_t) { count("image"); }
// The count goes up in every frame, but the line is printed only while frame() has printCalls on.
void drawFill(float x, float y, float w, float h)
{
    count("fill");
    if (printCalls)
        std::printf("    fill %g,%g %gx%g\n", x, y, w, h);
}
// Returns the x at which the next character starts. The step of 8 has to agree with charWidth and
// measure, or text drawn by character would not fit the width measured for it: a character at x =
// 100 gives 108.
float drawChar(float x, float, int, uint32_t) { count("text"); return x + 8; }
float charWidth(int, uint32_t) { return 8; }
void drawString(float, float, const char* text, uint32_t, float*, int)
{
    count("text");
    if (printCalls)
        std::printf("    text \"%s\"\n", text);
}
void drawStringInBox(float x, float y, float, const char* text, int, int, uint32_t, float*, int)
{
    count("text");
    if (printCalls)
        std::printf("    text \"%s\" at %g,%g\n", text, x, y);
}
// Drops the extra size argument and forwards the rest, so the call is counted once as "text" and
// printed by drawStringInBox.
void drawStringInBoxSized(float x, float y, float, float w, const char* text, int a, int m, uint32_t f, float* e, int u)
{
    drawStringInBox(x, y, w, text, a, m, f, e, u);
}
// Treats text as a single line in a fixed-width font, 8 wide per byte and 10 high: "Play" measures
// 32 by 10. Either output may be null, but text may not, since it goes straight to strlen.
void measure(const char* text, int, uint32_t, float* w, float* h)
{
    if (w)
        *w = 8.0f * static_cast<float>(std::strlen(text));
    if (h)
        *h = 10.0f;
}
// The float argument is ignored, so text is never wrapped and measures the same as it does outside
// a box.
void measureInBox(const char* text, int mode, float, uint32_t font, float* w, float* h) { measure(text, mode, font, w, h); }
int printable(const char* text, int) { return static_cast<int>(std::strlen(text)); }
void drawStringSized(float x, float y, float, const char* text, uint32_t f, float* e, int u) { drawString(x, y, text, f, e, u); }
void measureSized(const char* text, int mode, float, uint32_t font, float* w, float* h) { measure(text, mode, font, w, h); }
void measureInBoxSized(const char* text, int mode, float, float, uint32_t font, float* w, float* h) { measure(text, mode, font, w, h); }
void setFontStyle(int) {}
void setScissor(int, int, int, int) { count("scissor"); }
void setTextInput(int) {}
const char* translate(const char* text) { return text; }

// Clearing the table first leaves any slot not assigned below null instead of holding stack
// garbage. The size field is set after the clearing, which would otherwise wipe it.
wdg_host_t makeHost()
{
    wdg_host_t host;
    std::memset(&host, 0, sizeof host);
    host.size = WDG_HOST_SIZE;
    host.Com_ReportError = report;
    host.Mem_AllocTagged = allocate;
    host.Mem_FreeBlock = release;
    host.Mem_CopyString = copyString;
    host.Mem_FreeString = freeString;
    host.Con_PrintMessage = console;
    host.Con_PrintDiagnostic = console;
    host.Cvar_SetString = setString;
    host.Cvar_SetInteger = setInteger;
    host.Cvar_Lookup = lookup;
    host.Key_FindBoundKey = findBoundKey;
    host.Key_GetKeyName = keyName;
    host.R_LoadImage = loadImage;
    host.R_LoadFont = loadFont;
    host.S_LoadSample = loadSample;
    host.R_SetBlendMode = setBlendMode;
    host.R_SetColor = setColor;
    host.R_SetColorCode = setColorCode;
    host.R_DrawImage = drawImage;
    host.R_DrawImageQuad = drawImageQuad;
    host.R_DrawImageRegion = drawImageRegion;
    host.R_DrawFill = drawFill;
    host.R_DrawChar = drawChar;
    host.R_GetCharWidth = charWidth;
    host.R_DrawString = drawString;
    host.R_DrawStringInBox = drawStringInBox;
    host.R_DrawStringInBoxSized = drawStringInBoxSized;
    host.R_MeasureString = measure;
    host.R_MeasureStringInBox = measureInBox;
    host.R_CountPrintableChars = printable;
    host.R_DrawStringSized = drawStringSized;
    host.R_MeasureStringSized = measureSized;
    host.R_MeasureStringInBoxSized = measureInBoxSized;
    host.R_SetFontStyle = setFontStyle;
    host.R_SetScissor = setScissor;
    host.IN_SetTextInput = setTextInput;
    host.Lang_Translate = translate;
    host.S_PlayInterfaceSound = playSound;
    return host;
}

int onPlay(int event, int value)
{
    std::printf("  [callback] Play pressed: event %d, value %d\n", event, value);
    return 1;
}

int onQuit(int event, int value)
{
    std::printf("  [callback] Quit pressed: event %d, value %d\n", event, value);
    return 1;
}

int onClose(int event, int)
{
    std::printf("  [callback] close button: event %d\n", event);
    return 1;
}

// Clears the tallies first, so anything drawn between frames is not charged to this one. Details
// are printed only during runFrame, and the summary then lists the labels in alphabetical order,
// the order of the map. The fixed step of 0.1 matches the spacing of the times main passes.
void frame(wdg::IViewport* viewport, float time, bool details)
{
    frameDraws.clear();
    printCalls = details;
    viewport->runFrame(time, 0.1f);
    printCalls = false;
    std::printf("  frame at %.1f s:", time);
    for (const auto& [what, n] : frameDraws)
        std::printf(" %d %s,", n, what.c_str());
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "libwdg.so";
    // RTLD_NOW resolves the library's undefined functions at load time, so a missing one is
    // reported here and not in the middle of the scene. RTLD_LOCAL keeps its symbols out of the
    // global scope, and the entry points are fetched by name below.
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "demo: cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    // dlsym returns an untyped address, so the compiler cannot check these signatures. They must
    // be kept in step with the declarations in wdg.h by hand, and the plain names work only while
    // the functions are exported with C linkage.
    auto startup = reinterpret_cast<bool (*)(const wdg_host_t*, const wdg_screen_t*)>(dlsym(library, "wdg_startup"));
    auto shutdown = reinterpret_cast<void (*)()>(dlsym(library, "wdg_shutdown"));
    auto getViewport = reinterpret_cast<wdg::IViewport* (*)()>(dlsym(library, "wdg_getViewport"));
    if (!startup || !shutdown || !getViewport) {
        std::fprintf(stderr, "demo: %s lacks the toolkit's entry points\n", path);
        return 1;
    }

    std::printf("Starting the toolkit at 800 x 600\n");
    // The table and the screen are locals of main and outlive the call to shutdown, so their
    // addresses stay valid for as long as the toolkit runs.
    wdg_host_t host = makeHost();
    wdg_screen_t screen = {WDG_SCREEN_SIZE, 800, 600};
    if (!startup(&host, &screen)) {
        std::fprintf(stderr, "demo: wdg_startup failed\n");
        return 1;
    }
    wdg::IViewport* viewport = getViewport();
    viewport->loadSounds();

    std::printf("\nBuilding a dialog: a captioned window with a close button, a label and two buttons\n");
    wdg::IPanel* window = viewport->createPanel(
        wdg::WDG_PANEL_FRAME | wdg::WDG_PANEL_CAPTION | wdg::WDG_PANEL_CLOSE_BUTTON, 250, 150, 300, 200);
    window->getWidget()->setParent(viewport->getWidget());
    window->setCaption("Main menu");
    window->setBackgroundSchemeColor(wdg::SC_BACKGROUND);
    wdg::Font font("fonts/menu");
    window->setFont(font);
    window->getCloseButton()->getPanel()->addActionSignal(viewport->createActionSignal(onClose));

    wdg::ILabel* label = viewport->createLabel(20, 20, 260, 30);
    label->getWidget()->setParent(window->getWidget());
    label->getPanel()->setFont(font);
    label->setText("Ready to play?");

    // Positions are relative to the window. With a width of 110, Play spans 30 to 140 and Quit 160
    // to 270, which leaves a gap of 20 between them and a margin of 30 on both sides of the
    // 300-wide window.
    struct {
        const char* text;
        int x;
        wdg::ActionCallback callback;
    } buttons[] = {{"Play", 30, onPlay}, {"Quit", 160, onQuit}};
    // The bound must match the number of entries in the table above. User values start at 1, so
    // Play carries 1 and Quit carries 2.
    for (int i = 0; i < 2; ++i) {
        wdg::IButton* button = viewport->createButton(buttons[i].x, 100, 110, 30);
        button->getWidget()->setParent(window->getWidget());
        button->getLabel()->setText(buttons[i].text);
        button->getPanel()->setFont(font);
        button->getPanel()->setUserValue(i + 1);
        button->getPanel()->setForegroundSchemeColor(wdg::SC_DARKBORDER);
        button->getPanel()->addActionSignal(viewport->createActionSignal(buttons[i].callback));
    }

    std::printf("\nFirst frame, in full\n");
    frame(viewport, 0.0f, true);

    // The Play button sits at window (250, 150) + caption 20 + (30, 100): (280, 270) on screen.
    std::printf("\nThe pointer moves onto Play, and the player clicks it\n");
    // The first point lies outside the window, which covers x 250 to 550 and y 150 to 350, so the
    // second move really enters the button. Play covers x 280 to 390 and y 270 to 300, which puts
    // (300, 285) well inside it. The press and release then use the same point and the same key
    // code to make one click.
    viewport->processKey(100, 100, false, 0);
    viewport->processKey(300, 285, false, 0);
    viewport->processKey(300, 285, true, 178);
    viewport->processKey(300, 285, false, 178);

    std::printf("\nThe next frames draw the hover fade\n");
    // Times run on from the first frame at 0.0 to 0.1, 0.2 and 0.3, in steps equal to the frame
    // length that frame() passes.
    for (int i = 1; i <= 3; ++i)
        frame(viewport, 0.1f * static_cast<float>(i), false);

    std::printf("\nTab moves from Play to Quit, and Enter presses it\n");
    viewport->processKey(0, 0, true, 9);
    viewport->processKey(0, 0, true, 13);
    viewport->processKey(0, 0, false, 13);

    std::printf("\nShutting down\n");
    // Must come before dlclose: the code behind viewport and shutdown lives in the library and is
    // gone once it is unmapped.
    shutdown();
    dlclose(library);
    return 0;
}
