/*
 * Implements a fake host for the widget toolkit: its callbacks log their calls as text in the one
 * WdgHost object and answer by simple fixed rules, so a test can work out layouts by hand. Text is
 * measured from constant character widths, images get handles in the order they are first loaded,
 * and blocks and copied strings go into one ledger. Rectangles of negative size are gathered as
 * they are drawn and reported in TearDown. The fixture shuts the toolkit down before it clears or
 * counts the ledger, because shutting down gives memory back through the host.
 */
#include "wdg_testhost.h"
#include "block_ledger.h"
#include "call_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "filesystem.h"

namespace testhost {

namespace {

WdgHost& H()
{
    return WdgHost::get();
}

void record(std::string call)
{
    H().calls.push_back(std::move(call));
}

// Keeps a recorded call whose rectangle has a negative width or height.
void checkRectangle(float w, float h)
{
    // Takes the last entry of the log as the offending call, so callers must record the call
    // before they check it. A width or height of zero passes.
    if (w < 0 || h < 0)
        H().negativeRectangles.push_back(H().calls.back());
}

// Sized text scales with the given size; other text has one width per character whatever the font.
float charWidth(float size, bool sized)
{
    return sized ? size * WdgHost::SIZED_CHAR_FACTOR : WdgHost::GLYPH_WIDTH;
}

// Width and height of one line of text.
void measureLine(const char* s, float size, bool sized, float* width, float* height)
{
    // Counts bytes, so a colour code such as ^1 adds two character widths here. Null text measures
    // as empty: no width, but still the height of one line.
    size_t n = s ? std::strlen(s) : 0;
    if (width)
        *width = static_cast<float>(n) * charWidth(size, sized);
    if (height)
        *height = sized ? size : WdgHost::LINE_HEIGHT;
}

// Text laid out in a box: as wide as the text or the box, as many lines as it takes.
void measureBox(const char* s, float size, bool sized, float boxWidth, float* width, float* height)
{
    float w, h;
    measureLine(s, size, sized, &w, &h);
    int lines = 1;
    // Adding boxWidth - 1 rounds the division up: text 250 wide in a box of 100 gives 349 / 100,
    // so 3 lines, while 200 gives 299 / 100, so 2. A box width of zero or less means no limit,
    // which also keeps it out of the division.
    if (boxWidth > 0 && w > boxWidth)
        lines = static_cast<int>((w + boxWidth - 1) / boxWidth);
    // Wrapped text reports the box's width; shorter or unlimited text reports its own.
    if (width)
        *width = w < boxWidth || boxWidth <= 0 ? w : boxWidth;
    if (height)
        *height = h * static_cast<float>(lines);
}

void comReportError(int level, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string message = vformat(fmt, args);
    va_end(args);
    H().errors.push_back(message);
    record(format("Com_ReportError(%d,%s)", level, text(message.c_str()).c_str()));
}

// Counts a block or copy for the sweeps: true when this one is to be refused.
bool sweepRefuses()
{
    WdgHost& h = H();
    // Numbers the attempts from 0, refused ones included. With refuseFrom 3 and refuseCount 2,
    // attempts 3 and 4 fail and attempt 5 succeeds again; a negative refuseCount fails everything
    // from attempt 3 on.
    int number = h.allocationsMade++;
    return h.refuseFrom >= 0 && number >= h.refuseFrom &&
           (h.refuseCount < 0 || number - h.refuseFrom < h.refuseCount);
}

void* memAllocTagged(int size, int tag, int a, int b)
{
    record(format("Mem_AllocTagged(%d,%d,%d,%d)", size, tag, a, b));
    WdgHost& h = H();
    // The sweep is asked first so that it counts this attempt even if the countdown then refuses
    // it. An attempt the sweep refuses does not use up allocationsLeft.
    if (sweepRefuses() || !takeAllocation(h.allocationsLeft))
        return nullptr;
    return allocateBlock(h.live, size, WdgHost::Block{size, tag});
}

void memFreeBlock(void* block)
{
    record("Mem_FreeBlock()");
    freeBlock(H().live, block);
}

char* memCopyString(const char* s)
{
    record(format("Mem_CopyString(%s)", text(s).c_str()));
    // String copies share the sweep's numbering with blocks but leave the allocationsLeft
    // countdown alone.
    if (sweepRefuses())
        return nullptr;
    // Null is copied as an empty string of one byte, so a null result means a refused copy.
    size_t n = s ? std::strlen(s) + 1 : 1;
    char* copy = static_cast<char*>(std::calloc(1, n));
    if (s)
        std::memcpy(copy, s, n);
    // Copies are entered with their size including the NUL and with tag -1, where blocks carry the
    // caller's tag.
    H().live[copy] = {static_cast<int>(n), -1};
    return copy;
}

void memFreeString(char** s)
{
    record("Mem_FreeString()");
    // A null argument or an already cleared text is ignored. As the caller's pointer is set to
    // null at the end, freeing the same variable twice does nothing the second time.
    if (!s || !*s)
        return;
    forgetBlock(H().live, *s, "Mem_FreeString of a text the host did not copy");
    std::free(*s);
    *s = nullptr;
}

void conPrintMessage(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string message = vformat(fmt, args);
    va_end(args);
    H().console += message;
    record(format("Con_PrintMessage(%s)", text(message.c_str()).c_str()));
}

void conPrintDiagnostic(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string message = vformat(fmt, args);
    va_end(args);
    // Kept apart from console, so a test can tell which of the two print functions a text came
    // through.
    H().diagnostics += message;
    record(format("Con_PrintDiagnostic(%s)", text(message.c_str()).c_str()));
}

void cvarSetString(const char* name, const char* value)
{
    record(format("Cvar_SetString(%s,%s)", text(name).c_str(), text(value).c_str()));
}

void cvarSetInteger(const char* name, int value)
{
    record(format("Cvar_SetInteger(%s,%d)", text(name).c_str(), value));
}

HostCvar* cvarLookup(const char* name)
{
    record(format("Cvar_Lookup(%s)", text(name).c_str()));
    // A std::string key cannot be built from a null pointer, so a null name is looked up as the
    // empty one.
    auto it = H().cvars.find(name ? name : "");
    return it == H().cvars.end() ? nullptr : &it->second;
}

int keyFindBoundKey(int afterKey, const char* command)
{
    record(format("Key_FindBoundKey(%d,%s)", afterKey, text(command).c_str()));
    auto it = H().bindings.find(command ? command : "");
    // A caller steps through the keys by passing back the last one it got. With keys 13 and 32
    // listed, afterKey 0 gives 13, 13 gives 32 and 32 gives 0, the end. Keys need to be in
    // ascending order for this to reach all of them.
    if (it != H().bindings.end())
        for (int key : it->second)
            if (key > afterKey)
                return key;
    return 0;
}

const char* keyGetKeyName(int key)
{
    record(format("Key_GetKeyName(%d)", key));
    auto it = H().keyNames.find(key);
    // A key without a name gives an empty text, not null.
    return it == H().keyNames.end() ? "" : it->second.c_str();
}

uint16_t rLoadImage(const char* name, int flags)
{
    record(format("R_LoadImage(%s,%d)", text(name).c_str(), flags));
    WdgHost& h = H();
    std::string key = name ? name : "";
    // Checked before the known images, so a name that a test marks as missing fails even if it
    // loaded earlier.
    if (h.missingImages.count(key))
        return 0xFFFF;
    auto it = h.images.find(key);
    if (it != h.images.end())
        return it->second;
    // Handles run from 1 in the order of first loading, and loading a name again gives the same
    // handle. The flags are logged but play no part in the match.
    uint16_t handle = static_cast<uint16_t>(h.images.size() + 1);
    h.images[key] = handle;
    return handle;
}

uint16_t rLoadFont(const char* name)
{
    record(format("R_LoadFont(%s)", text(name).c_str()));
    if (name && H().missingImages.count(name))
        return 0xFFFF;
    // The handle depends on the name's length alone: "menu" gives 104, and another four-letter
    // name gives the same. Fonts are refused through the same missingImages set as images.
    return static_cast<uint16_t>(100 + (name ? std::strlen(name) : 0));
}

void sLoadSample(const char* name, int a, int b)
{
    record(format("S_LoadSample(%s,%d,%d)", text(name).c_str(), a, b));
}

void rSetBlendMode(re_blendmode_e mode)
{
    record(format("R_SetBlendMode(%d)", static_cast<int>(mode)));
}

void rSetColor(float r, float g, float b, float a)
{
    record(format("R_SetColor(%g,%g,%g,%g)", r, g, b, a));
}

void rSetColorCode(int code, float alpha)
{
    record(format("R_SetColorCode(%d,%g)", code, alpha));
}

void rDrawImage(float x, float y, float w, float h, int a, int b, uint16_t image)
{
    record(format("R_DrawImage(%g,%g,%g,%g,%d,%d,%u)", x, y, w, h, a, b, image));
    checkRectangle(w, h);
}

void rDrawImageQuad(const float* st, const float* xy, int a, uint16_t image)
{
    std::string s = "R_DrawImageQuad(st";
    for (int i = 0; i < 8; ++i)
        s += format("%s%g", i ? "," : "=", st[i]);
    s += ";xy";
    for (int i = 0; i < 8; ++i)
        s += format("%s%g", i ? "," : "=", xy[i]);
    record(s + format(";%d,%u)", a, image));
    // Takes the first and third of the four points as opposite corners, so their differences are
    // the quad's width and height.
    checkRectangle(xy[4] - xy[0], xy[5] - xy[1]);
}

void rDrawImageRegion(float x, float y, float w, float h, float su, float sv, float ou, float ov,
                      uint16_t image)
{
    record(format("R_DrawImageRegion(%g,%g,%g,%g,%g,%g,%g,%g,%u)", x, y, w, h, su, sv, ou, ov, image));
    checkRectangle(w, h);
}

void rDrawFill(float x, float y, float w, float h)
{
    record(format("R_DrawFill(%g,%g,%g,%g)", x, y, w, h));
    checkRectangle(w, h);
}

float rDrawChar(float x, float y, int character, uint32_t font)
{
    record(format("R_DrawChar(%g,%g,%d,0x%x)", x, y, character, font));
    // Gives the x where the next character goes, matching the width that rGetCharWidth reports.
    return x + WdgHost::GLYPH_WIDTH;
}

float rGetCharWidth(int character, uint32_t font)
{
    record(format("R_GetCharWidth(%d,0x%x)", character, font));
    return WdgHost::GLYPH_WIDTH;
}

void rDrawString(float x, float y, const char* s, uint32_t font, float* end, int a)
{
    // The value behind end is logged but not changed; a null end shows as -1. The other string
    // drawing functions log it the same way.
    record(format("R_DrawString(%g,%g,%s,0x%x,%g,%d)", x, y, text(s).c_str(), font, end ? *end : -1.0f, a));
}

void rDrawStringInBox(float x, float y, float boxWidth, const char* s, int align, int maxChars,
                      uint32_t font, float* end, int a)
{
    record(format("R_DrawStringInBox(%g,%g,%g,%s,%d,%d,0x%x,%g,%d)", x, y, boxWidth, text(s).c_str(),
                  align, maxChars, font, end ? *end : -1.0f, a));
}

void rDrawStringInBoxSized(float x, float y, float size, float boxWidth, const char* s, int align,
                           int maxChars, uint32_t font, float* end, int a)
{
    record(format("R_DrawStringInBoxSized(%g,%g,%g,%g,%s,%d,%d,0x%x,%g,%d)", x, y, size, boxWidth,
                  text(s).c_str(), align, maxChars, font, end ? *end : -1.0f, a));
}

void rMeasureString(const char* s, int mode, uint32_t font, float* width, float* height)
{
    record(format("R_MeasureString(%s,%d,0x%x)", text(s).c_str(), mode, font));
    // The size of 0 has no effect here, because unsized text uses the fixed glyph width and line
    // height.
    measureLine(s, 0, false, width, height);
}

void rMeasureStringInBox(const char* s, int a, float boxWidth, uint32_t font, float* width, float* height)
{
    record(format("R_MeasureStringInBox(%s,%d,%g,0x%x)", text(s).c_str(), a, boxWidth, font));
    measureBox(s, 0, false, boxWidth, width, height);
}

int rCountPrintableChars(const char* s, int a)
{
    record(format("R_CountPrintableChars(%s,%d)", text(s).c_str(), a));
    // "^" followed by a character is a colour code and shows nothing.
    int n = 0;
    for (const char* p = s; p && *p; ++p) {
        // Needs a following character, so a caret at the very end counts as printable: "a^1b^"
        // gives 3, for a, b and the last caret. The extra step skips the code's second character.
        if (p[0] == '^' && p[1]) {
            ++p;
            continue;
        }
        ++n;
    }
    return n;
}

void rDrawStringSized(float x, float y, float size, const char* s, uint32_t font, float* end, int a)
{
    record(format("R_DrawStringSized(%g,%g,%g,%s,0x%x,%g,%d)", x, y, size, text(s).c_str(), font,
                  end ? *end : -1.0f, a));
}

void rMeasureStringSized(const char* s, int mode, float size, uint32_t font, float* width, float* height)
{
    record(format("R_MeasureStringSized(%s,%d,%g,0x%x)", text(s).c_str(), mode, size, font));
    measureLine(s, size, true, width, height);
}

void rMeasureStringInBoxSized(const char* s, int a, float size, float boxWidth, uint32_t font,
                              float* width, float* height)
{
    record(format("R_MeasureStringInBoxSized(%s,%d,%g,%g,0x%x)", text(s).c_str(), a, size, boxWidth, font));
    measureBox(s, size, true, boxWidth, width, height);
}

void rSetFontStyle(int style)
{
    record(format("R_SetFontStyle(%d)", style));
}

void rSetScissor(int x, int y, int w, int h)
{
    record(format("R_SetScissor(%d,%d,%d,%d)", x, y, w, h));
    checkRectangle(static_cast<float>(w), static_cast<float>(h));
}

void inSetTextInput(int enable)
{
    record(format("IN_SetTextInput(%d)", enable));
}

const char* langTranslate(const char* s)
{
    record(format("Lang_Translate(%s)", text(s).c_str()));
    // The translation is a temporary string, so it is stored in strings and the pointer stays good
    // until the next reset.
    return H().keep(H().translated(s ? s : ""));
}

void sPlayInterfaceSound(const char* name, float a, float b)
{
    record(format("S_PlayInterfaceSound(%s,%g,%g)", text(name).c_str(), a, b));
}

}  // namespace

WdgHost& WdgHost::get()
{
    static WdgHost host;
    return host;
}

WdgHost::WdgHost()
{
    // The object is still under construction inside get() at this point, so reset must not call
    // get().
    reset();
}

const char* WdgHost::keep(std::string s)
{
    return keepText(strings, std::move(s));
}

void WdgHost::reset()
{
    // The ledger in live is not touched by reset; SetUp empties it beforehand.
    std::memset(&table, 0, sizeof table);
    table.size = WDG_HOST_SIZE;
    table.Com_ReportError = comReportError;
    table.Mem_AllocTagged = memAllocTagged;
    table.Mem_FreeBlock = memFreeBlock;
    table.Mem_CopyString = memCopyString;
    table.Mem_FreeString = memFreeString;
    table.Con_PrintMessage = conPrintMessage;
    table.Con_PrintDiagnostic = conPrintDiagnostic;
    table.Cvar_SetString = cvarSetString;
    table.Cvar_SetInteger = cvarSetInteger;
    table.Cvar_Lookup = cvarLookup;
    table.Key_FindBoundKey = keyFindBoundKey;
    table.Key_GetKeyName = keyGetKeyName;
    table.R_LoadImage = rLoadImage;
    table.R_LoadFont = rLoadFont;
    table.S_LoadSample = sLoadSample;
    table.R_SetBlendMode = rSetBlendMode;
    table.R_SetColor = rSetColor;
    table.R_SetColorCode = rSetColorCode;
    table.R_DrawImage = rDrawImage;
    table.R_DrawImageQuad = rDrawImageQuad;
    table.R_DrawImageRegion = rDrawImageRegion;
    table.R_DrawFill = rDrawFill;
    table.R_DrawChar = rDrawChar;
    table.R_GetCharWidth = rGetCharWidth;
    table.R_DrawString = rDrawString;
    table.R_DrawStringInBox = rDrawStringInBox;
    table.R_DrawStringInBoxSized = rDrawStringInBoxSized;
    table.R_MeasureString = rMeasureString;
    table.R_MeasureStringInBox = rMeasureStringInBox;
    table.R_CountPrintableChars = rCountPrintableChars;
    table.R_DrawStringSized = rDrawStringSized;
    table.R_MeasureStringSized = rMeasureStringSized;
    table.R_MeasureStringInBoxSized = rMeasureStringInBoxSized;
    table.R_SetFontStyle = rSetFontStyle;
    table.R_SetScissor = rSetScissor;
    table.IN_SetTextInput = inSetTextInput;
    table.Lang_Translate = langTranslate;
    table.S_PlayInterfaceSound = sPlayInterfaceSound;
    calls.clear();
    console.clear();
    diagnostics.clear();
    errors.clear();
    allocationsLeft = -1;
    allocationsMade = 0;
    refuseFrom = -1;
    // With refuseCount at 1, a test that sets just refuseFrom gets a single refusal; refuseFrom at
    // -1 keeps the sweep off.
    refuseCount = 1;
    missingImages.clear();
    images.clear();
    cvars.clear();
    keyNames.clear();
    bindings.clear();
    translate = true;
    negativeRectangles.clear();
    strings.clear();
    // In-memory files belong to the file library and not to this object, so they would carry over
    // into the next test unless dropped here.
    FS_ClearMemoryFiles();
}

std::vector<std::string> WdgHost::callsOf(std::initializer_list<const char*> prefixes) const
{
    return callsStartingWith(calls, prefixes);
}

void WdgFixture::SetUp()
{
    // Stops a toolkit left running before its memory is taken away: the blocks freed below may
    // still be in its use, and it could hand them back through the table.
    wdg_shutdown();
    for (auto& [block, info] : host.live)
        std::free(block);
    host.live.clear();
    host.reset();
    ASSERT_TRUE(start(width, height)) << "the toolkit did not start";
}

bool WdgFixture::start(int w, int h)
{
    // Remembers the size, so the fixture's width and height match the running toolkit when a test
    // starts it again with other values.
    width = w;
    height = h;
    wdg_screen_t screen = {WDG_SCREEN_SIZE, w, h};
    bool started = wdg_startup(&host.table, &screen);
    // The log is emptied even if start-up fails, so start-up calls do not show up among those a
    // test checks.
    host.calls.clear();
    return started;
}

void WdgFixture::TearDown()
{
    // Comes before the checks, since blocks and files the toolkit releases on shutting down are
    // not leaks.
    wdg_shutdown();
    EXPECT_EQ(host.liveBlocks(), 0) << "the toolkit left host blocks allocated";
    // Joins the recorded calls into one text, so a single failure lists all the bad rectangles.
    std::string negative;
    for (const std::string& call : host.negativeRectangles)
        negative += "\n  " + call;
    EXPECT_TRUE(negative.empty()) << "rectangles of negative size reached the host:" << negative;
    EXPECT_EQ(FS_OpenFileCount(), 0) << "the toolkit left a file loaded";
}

void WdgFixture1024::SetUp()
{
    // Must be set before the base SetUp, which starts the toolkit with these values.
    width = 1024;
    height = 768;
    WdgFixture::SetUp();
}

}  // namespace testhost
