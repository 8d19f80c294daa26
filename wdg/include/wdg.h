// The widget toolkit's public surface: the host table and screen record handed to wdg_startup,
// the value types that cross the interfaces by value, and the abstract widget interfaces.
//
// Every layout here is the 32-bit x86 one the host uses (4-byte pointers).
#ifndef WDG_H
#define WDG_H

#include <cstddef>
#include <cstdint>

// What the library exports. On Windows the toolkit's own code (WDG_EXPORTS) exports it from
// wdg.dll; a host built with the platform's compiler imports it, and code built with GCC links the
// import library, which also serves code linked with the toolkit's objects themselves (the tests).
// On Linux it is the visible part of libwdg.so.
#if defined(_WIN32) && defined(WDG_EXPORTS)
#define WDG_API __declspec(dllexport)
#elif defined(_MSC_VER)
#define WDG_API __declspec(dllimport)
#elif defined(_WIN32)
#define WDG_API
#else
#define WDG_API __attribute__((visibility("default")))
#endif

// An operation of an interface that returns a value type (Color, Texture, Font). The host,
// built with the platform's own compiler, receives such a result of a member function through
// a pointer to its own storage, passed right after `this`, which the operation fills and
// returns; GCC for Windows returns these small types in registers instead. So there the slot is
// declared in the platform's form, and an inline member of the same name keeps the plain call
// (`scheme->getColor(SC_TEXT)`) for code built with GCC. Everywhere else the slot is the plain
// declaration.
#if defined(__MINGW32__)
#define WDG_VALUE_RESULT(Type, name, ...)                                 \
    virtual Type* name(Type* result __VA_OPT__(, ) __VA_ARGS__) = 0;      \
    template <typename... Args>                                           \
    Type name(Args... args)                                               \
    {                                                                     \
        Type value;                                                       \
        return *name(&value, args...);                                    \
    }
#else
#define WDG_VALUE_RESULT(Type, name, ...) virtual Type name(__VA_ARGS__) = 0
#endif

// Overloads of an interface operation, given in slot order. The platform's compiler puts the
// overloads of one name into the table in the reverse of their declaration order, so a host
// built with it declares them reversed to get the same slots.
#if defined(_MSC_VER)
#define WDG_OVERLOADS2(first, second) second; first
#define WDG_OVERLOADS4(first, second, third, fourth) fourth; third; second; first
#else
#define WDG_OVERLOADS2(first, second) first; second
#define WDG_OVERLOADS4(first, second, third, fourth) first; second; third; fourth
#endif

static_assert(sizeof(void*) == 4, "the toolkit's host layouts are 32-bit x86");

// The host renderer's blend modes. The toolkit gives meaning to the default only; any other
// value passes through to R_SetBlendMode unchanged.
enum re_blendmode_e : int32_t {
    RE_BLENDMODE_DEFAULT = 1,
};

// The host's console-variable record. The toolkit reads the text value, the flag bits and the
// float value; the rest belongs to the host.
struct HostCvar {
    const char* reserved0;
    const char* string;  // text value, NUL-terminated
    const char* reserved8;
    int32_t flags;
    float value;
    int32_t integer;
};
static_assert(offsetof(HostCvar, string) == 4);
static_assert(offsetof(HostCvar, flags) == 12);
static_assert(offsetof(HostCvar, value) == 16);
static_assert(offsetof(HostCvar, integer) == 20);

// The screen record given to wdg_startup.
struct wdg_screen_t {
    int32_t size;  // must be WDG_SCREEN_SIZE
    int32_t width;
    int32_t height;
};
enum { WDG_SCREEN_SIZE = 12 };
static_assert(sizeof(wdg_screen_t) == WDG_SCREEN_SIZE);

// The host's function table: its size, then 97 slots, slot k at byte 4k. The toolkit calls 38 of
// them; the reserved ones are copied and never called, so they may be null.
struct wdg_host_t {
    int32_t size;  // must be WDG_HOST_SIZE
    void* reserved1;
    void* reserved2;
    void (*Com_ReportError)(int level, const char* format, ...);
    void* (*Mem_AllocTagged)(int size, int tag, int unused1, int unused2);
    void (*Mem_FreeBlock)(void* block);
    char* (*Mem_CopyString)(const char* text);
    void (*Mem_FreeString)(char** text);
    void (*Con_PrintMessage)(const char* format, ...);
    void (*Con_PrintDiagnostic)(const char* format, ...);
    void* reserved10;
    void (*Cvar_SetString)(const char* name, const char* value);
    void (*Cvar_SetInteger)(const char* name, int value);
    void* reserved13_15[3];
    HostCvar* (*Cvar_Lookup)(const char* name);
    void* reserved17_22[6];
    int (*Key_FindBoundKey)(int afterKey, const char* command);
    const char* (*Key_GetKeyName)(int key);
    void* reserved25_46[22];
    uint16_t (*R_LoadImage)(const char* name, int flags);
    uint16_t (*R_LoadFont)(const char* name);
    void (*S_LoadSample)(const char* name, int unused1, int unused2);
    void* reserved50;
    void (*R_SetBlendMode)(re_blendmode_e mode);
    void (*R_SetColor)(float r, float g, float b, float a);
    void (*R_SetColorCode)(int code, float alpha);
    void (*R_DrawImage)(float x, float y, float w, float h, int unused1, int unused2, uint16_t image);
    void (*R_DrawImageQuad)(const float* st, const float* xy, int unused, uint16_t image);
    void (*R_DrawImageRegion)(float x, float y, float w, float h, float scaleU, float scaleV,
                              float offsetU, float offsetV, uint16_t image);
    void (*R_DrawFill)(float x, float y, float w, float h);
    float (*R_DrawChar)(float x, float y, int character, uint32_t font);
    float (*R_GetCharWidth)(int character, uint32_t font);
    void (*R_DrawString)(float x, float y, const char* text, uint32_t font, float* end, int unused);
    void (*R_DrawStringInBox)(float x, float y, float boxWidth, const char* text, int align,
                              int maxChars, uint32_t font, float* end, int unused);
    void (*R_DrawStringInBoxSized)(float x, float y, float size, float boxWidth, const char* text,
                                   int align, int maxChars, uint32_t font, float* end, int unused);
    void (*R_MeasureString)(const char* text, int mode, uint32_t font, float* width, float* height);
    void (*R_MeasureStringInBox)(const char* text, int unused, float boxWidth, uint32_t font,
                                 float* width, float* height);
    int (*R_CountPrintableChars)(const char* text, int unused);
    void (*R_DrawStringSized)(float x, float y, float size, const char* text, uint32_t font,
                              float* end, int unused);
    void (*R_MeasureStringSized)(const char* text, int mode, float size, uint32_t font,
                                 float* width, float* height);
    void (*R_MeasureStringInBoxSized)(const char* text, int unused, float size, float boxWidth,
                                      uint32_t font, float* width, float* height);
    void (*R_SetFontStyle)(int style);
    void (*R_SetScissor)(int x, int y, int w, int h);
    void* reserved71;
    void (*IN_SetTextInput)(int enable);
    void* reserved73_91[19];
    const char* (*Lang_Translate)(const char* text);
    void* reserved93;
    void (*S_PlayInterfaceSound)(const char* name, float volume, float pitch);
    void* reserved95_97[3];
};
enum { WDG_HOST_SIZE = 392 };
static_assert(sizeof(wdg_host_t) == WDG_HOST_SIZE);
#define WDG_ASSERT_SLOT(field, slot) static_assert(offsetof(wdg_host_t, field) == 4 * (slot))
WDG_ASSERT_SLOT(Com_ReportError, 3);
WDG_ASSERT_SLOT(Mem_AllocTagged, 4);
WDG_ASSERT_SLOT(Mem_FreeBlock, 5);
WDG_ASSERT_SLOT(Mem_CopyString, 6);
WDG_ASSERT_SLOT(Mem_FreeString, 7);
WDG_ASSERT_SLOT(Con_PrintMessage, 8);
WDG_ASSERT_SLOT(Con_PrintDiagnostic, 9);
WDG_ASSERT_SLOT(Cvar_SetString, 11);
WDG_ASSERT_SLOT(Cvar_SetInteger, 12);
WDG_ASSERT_SLOT(Cvar_Lookup, 16);
WDG_ASSERT_SLOT(Key_FindBoundKey, 23);
WDG_ASSERT_SLOT(Key_GetKeyName, 24);
WDG_ASSERT_SLOT(R_LoadImage, 47);
WDG_ASSERT_SLOT(R_LoadFont, 48);
WDG_ASSERT_SLOT(S_LoadSample, 49);
WDG_ASSERT_SLOT(R_SetBlendMode, 51);
WDG_ASSERT_SLOT(R_SetColor, 52);
WDG_ASSERT_SLOT(R_SetColorCode, 53);
WDG_ASSERT_SLOT(R_DrawImage, 54);
WDG_ASSERT_SLOT(R_DrawImageQuad, 55);
WDG_ASSERT_SLOT(R_DrawImageRegion, 56);
WDG_ASSERT_SLOT(R_DrawFill, 57);
WDG_ASSERT_SLOT(R_DrawChar, 58);
WDG_ASSERT_SLOT(R_GetCharWidth, 59);
WDG_ASSERT_SLOT(R_DrawString, 60);
WDG_ASSERT_SLOT(R_DrawStringInBox, 61);
WDG_ASSERT_SLOT(R_DrawStringInBoxSized, 62);
WDG_ASSERT_SLOT(R_MeasureString, 63);
WDG_ASSERT_SLOT(R_MeasureStringInBox, 64);
WDG_ASSERT_SLOT(R_CountPrintableChars, 65);
WDG_ASSERT_SLOT(R_DrawStringSized, 66);
WDG_ASSERT_SLOT(R_MeasureStringSized, 67);
WDG_ASSERT_SLOT(R_MeasureStringInBoxSized, 68);
WDG_ASSERT_SLOT(R_SetFontStyle, 69);
WDG_ASSERT_SLOT(R_SetScissor, 70);
WDG_ASSERT_SLOT(IN_SetTextInput, 72);
WDG_ASSERT_SLOT(Lang_Translate, 92);
WDG_ASSERT_SLOT(S_PlayInterfaceSound, 94);
WDG_ASSERT_SLOT(reserved95_97, 95);
#undef WDG_ASSERT_SLOT

namespace wdg {

// Four bytes r, g, b, a; as one 32-bit number 0xAABBGGRR. All four zero is "no colour".
class WDG_API Color {
public:
    uint8_t r, g, b, a;

    Color();                              // empty
    Color(int r, int g, int b, int a);    // each takes the low 8 bits of its argument
    bool isEmpty() const;                 // all four bytes are 0
    Color(const Color& other) = default;
    Color& operator=(const Color& other);
};
static_assert(sizeof(Color) == 4);

// A host image handle (0xFFFF = none) and the blend mode it is drawn with.
class WDG_API Texture {
public:
    enum : uint16_t { NONE = 0xFFFF };

    uint16_t handle;
    re_blendmode_e blendMode;

    Texture();                                                      // no image, default mode
    Texture(const char* name, int flags);                           // loads through the host
    Texture(const char* name, int flags, re_blendmode_e mode);
    explicit Texture(unsigned short handle);
    Texture(unsigned short handle, re_blendmode_e mode);
    bool isValid();                                                 // handle is not NONE
    void assignHandle(unsigned short handle);                       // keeps the blend mode
    Texture(const Texture& other) = default;
    Texture& operator=(const Texture& other);
};
static_assert(sizeof(Texture) == 8);
static_assert(offsetof(Texture, blendMode) == 4);

// A host font handle (0xFFFF = none) with its style, sized flag and size. The first four bytes
// are what the host's text functions receive as one 32-bit value.
class WDG_API Font {
public:
    enum : uint16_t { NONE = 0xFFFF };
    enum { DEFAULT_SIZE = 10 };

    uint16_t handle;
    bool style;
    uint8_t sized;  // non-zero: the sized text functions are used, at `size`
    int32_t size;

    Font();
    explicit Font(const char* name);     // loads through the host
    Font(const char* name, bool style);
    bool isValid() const;                // handle is not NONE
    Font(const Font& other) = default;
    Font& operator=(const Font& other);
};
static_assert(sizeof(Font) == 8);
static_assert(offsetof(Font, style) == 2 && offsetof(Font, sized) == 3 && offsetof(Font, size) == 4);

// Index of a colour within a scheme; 0 means "use the fallback colour".
enum eSchemeColor : int32_t {
    SC_NONE = 0,
    SC_FOREGROUND,
    SC_BACKGROUND,
    SC_BORDER,
    SC_DARKBORDER,
    SC_CAPTION,
    SC_TEXT,
    SC_DARKTEXT,
    SC_HOVER,
    SC_ACTIVE,
    SC_SEPARATOR,
    SC_SELECTION,
    SC_TABMODE,
    SC_COUNT  // number of colours in a scheme
};

// Thirteen colours indexed by eSchemeColor, and the scheme's name.
class WDG_API ColorScheme {
public:
    Color colors[SC_COUNT];
    const char* name;

    ColorScheme();                                 // all colours empty, no name
    Color get(eSchemeColor index);                 // empty colour for an index outside 0..12
    void set(eSchemeColor index, Color colour);    // ignored for an index outside 0..12
    ColorScheme(const ColorScheme& other) = default;
    ColorScheme& operator=(const ColorScheme& other);  // shares the name text
};
static_assert(sizeof(ColorScheme) == 4 * SC_COUNT + 4);

class IColorSchemeManager;
class IActionSignal;
class IWidget;
class IPanel;
class IScrollBar;
class IPageControl;
class ITabbedPageControl;
class ILabel;
class IProgressBar;
class IButton;
class ICheckBox;
class IListBox;
class IImageListBox;
class IConfigListBox;
class IBindListBox;
class ITextBox;
class ITextInput;
class IGrid;
class IViewport;

// A host callback of an action signal. Only the low 8 bits of the result count: non-zero means
// the event was handled.
typedef int (*ActionCallback)(int event, int value);

// Every object of the widget tree.
class WDG_API IWidget {
public:
    virtual IWidget* getParent() = 0;
    virtual void setParent(IWidget* parent) = 0;  // moves the widget to the end of parent's children
    virtual bool isVisible() = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void paintForeground() = 0;
    virtual void paintBackground() = 0;
    virtual void update(float frameTime) = 0;
};

// One host callback attached to a panel.
class WDG_API IActionSignal {
public:
    virtual ActionCallback getCallback() = 0;
    virtual void setCallback(ActionCallback callback) = 0;  // null: a callback that returns false
    virtual bool fire(IPanel* sender, int event, int value) = 0;
};

// The named colour schemes and the current one.
class WDG_API IColorSchemeManager {
public:
    virtual int getSchemeCount() = 0;
    virtual const char* getSchemeName(int number) = 0;   // "???" for no such scheme
    WDG_VALUE_RESULT(Color, getColor, eSchemeColor index);      // of the current scheme
    virtual void ParseSchemeFile(const char* path) = 0;  // adds and changes schemes from a file
    WDG_OVERLOADS2(
        virtual void setCurrentScheme(const char* name) = 0,  // scheme 0 when none has the name
        virtual void setCurrentScheme(int number) = 0);  // scheme 0 when out of range
};

// Panel flags.
enum {
    WDG_PANEL_FRAME = 0x01,         // atlas frame (with the caption band under a caption) and caption text
    WDG_PANEL_OUTLINE = 0x02,       // one-pixel outline outside the panel, and caption text
    WDG_PANEL_CAPTION = 0x04,       // caption bar at the top; children sit below it
    WDG_PANEL_TRACK_MOUSE = 0x08,   // pointer moves arrive also while the pointer is outside
    WDG_PANEL_FOCUSABLE = 0x10,     // can take the keyboard focus
    WDG_PANEL_CLOSE_BUTTON = 0x20,  // with a caption: a close button in the caption bar
    WDG_PANEL_OWN_TAB = 0x40,       // handles the Tab key itself
};

// Scroll flags of the list, grid and text-box factories; the type of a scroll bar.
enum {
    WDG_SB_HORIZONTAL = 1,
    WDG_SB_VERTICAL = 2,
    WDG_SB_BOTH = 3,  // scroll flags only: a scroll bar refuses it
};

// The rectangle every visible widget is.
class WDG_API IPanel {
public:
    virtual IWidget* getWidget() = 0;
    virtual int getWidth() = 0;
    virtual void setWidth(int width) = 0;
    virtual int getHeight() = 0;
    virtual void setHeight(int height) = 0;
    virtual int getX() = 0;                 // relative to the parent's content area
    virtual void setX(int x) = 0;
    virtual int getY() = 0;
    virtual void setY(int y) = 0;
    virtual int getAbsoluteX() = 0;         // on the screen
    virtual int getAbsoluteY() = 0;
    WDG_VALUE_RESULT(Color, getBackgroundColor);
    virtual void setBackgroundColor(Color colour) = 0;
    WDG_VALUE_RESULT(Color, getForegroundColor);
    virtual void setForegroundColor(Color colour) = 0;
    virtual int getBackgroundSchemeColor() = 0;
    virtual void setBackgroundSchemeColor(int index) = 0;
    virtual int getForegroundSchemeColor() = 0;
    virtual void setForegroundSchemeColor(int index) = 0;
    virtual float getEffectiveAlpha() = 0;  // own alpha times every panel ancestor's
    virtual float getAlpha() = 0;
    virtual float getFadeSpeed() = 0;
    virtual void setFadeSpeed(float speed) = 0;
    virtual bool isShowing() = 0;           // shown or fading in
    virtual bool hasFocus() = 0;
    WDG_VALUE_RESULT(Texture, getTexture);
    virtual void setTexture(Texture texture) = 0;
    virtual int getFlags() = 0;
    virtual void setFlags(int flags) = 0;   // creates or destroys the close button to match
    WDG_VALUE_RESULT(Color, getBorderColor);
    virtual void setBorderColor(Color colour) = 0;
    virtual int getBorderSchemeColor() = 0;
    virtual void setBorderSchemeColor(int index) = 0;
    WDG_VALUE_RESULT(Font, getFont);
    virtual void setFont(Font font) = 0;
    virtual const char* getCaption() = 0;
    virtual void setCaption(const char* text) = 0;  // stores a translated copy; null clears it
    virtual int getCaptionHeight() = 0;
    virtual void setCaptionHeight(int height) = 0;
    WDG_VALUE_RESULT(Color, getCaptionColor);
    virtual void setCaptionColor(Color colour) = 0;
    virtual int getCaptionSchemeColor() = 0;
    virtual void setCaptionSchemeColor(int index) = 0;
    virtual bool isTabHighlighted() = 0;
    virtual void setTabHighlighted(bool highlighted) = 0;
    WDG_VALUE_RESULT(Color, getTabModeColor);
    virtual void setTabModeColor(Color colour) = 0;
    virtual int getTabModeSchemeColor() = 0;
    virtual void setTabModeSchemeColor(int index) = 0;
    virtual IButton* getCloseButton() = 0;
    virtual int getUserValue() = 0;
    virtual void setUserValue(int value) = 0;
    virtual void fadeIn() = 0;
    virtual void fadeOut() = 0;
    virtual bool addActionSignal(IActionSignal* signal) = 0;     // the panel then owns it; false: deleted, no memory
    virtual bool removeActionSignal(IActionSignal* signal) = 0;  // detaches without deleting
    virtual void setTextureScale(float u, float v) = 0;
    virtual void setTextureOffset(float u, float v) = 0;
};

// A horizontal or vertical bar with an arrow at each end and a thumb, holding a value 0..1.
class WDG_API IScrollBar {
public:
    virtual IWidget* getWidget() = 0;
    virtual IPanel* getPanel() = 0;
    virtual IPanel* getTarget() = 0;                // told of the user's changes; null for none
    virtual void setTarget(IPanel* target) = 0;     // a toolkit panel, else none
    WDG_VALUE_RESULT(Color, getHoverColor);
    virtual void setHoverColor(Color colour) = 0;
    virtual int getHoverSchemeColor() = 0;
    virtual void setHoverSchemeColor(int index) = 0;
    virtual float getThumbLength() = 0;
    virtual void setThumbLength(float length) = 0;
    virtual float getValue() = 0;
    virtual void setValue(float value) = 0;         // stored as given; nobody is told
    virtual float getStep() = 0;
    virtual void setStep(float step) = 0;           // 0 or less: the arrows do not step
    virtual int getType() = 0;
    virtual void setType(int type) = 0;
};

// Shows one of several host panels (its pages) and switches between them.
class WDG_API IPageControl {
public:
    virtual IWidget* getWidget() = 0;
    virtual IPanel* getPanel() = 0;
    virtual int getCurrentPageIndex() = 0;         // -1: none
    virtual void setCurrentPageIndex(int index) = 0;  // clamped into the pages
    virtual int getTransitionMode() = 0;
    // 1 fade out then in, 2 cross-fade, 3 fade through the foreground colour, else instant;
    // applies from the next switch.
    virtual void setTransitionMode(int mode) = 0;
    virtual void addPage(IPanel* page) = 0;        // the first page is shown; never owned
    virtual void removePage(IPanel* page) = 0;     // indices are not adjusted
    virtual IPanel* getPage(int index) = 0;        // null outside the pages
    virtual int getPageCount() = 0;
    virtual void hideAllPages() = 0;               // and no page is current
};

// A page control with a strip of tabs, one per page, labelled with the page's caption.
class WDG_API ITabbedPageControl {
public:
    virtual IWidget* getWidget() = 0;
    virtual IPanel* getPanel() = 0;
    virtual IPageControl* getPageControl() = 0;  // pages are added and removed through it
    virtual int getTabWidth() = 0;
    virtual void setTabWidth(int width) = 0;
    WDG_VALUE_RESULT(Color, getTextColor);
    virtual void setTextColor(Color colour) = 0;
    WDG_VALUE_RESULT(Color, getHoverTextColor);
    virtual void setHoverTextColor(Color colour) = 0;
    WDG_VALUE_RESULT(Color, getActiveTextColor);
    virtual void setActiveTextColor(Color colour) = 0;
    virtual int getTextSchemeColor() = 0;
    virtual void setTextSchemeColor(int index) = 0;
    virtual int getHoverTextSchemeColor() = 0;
    virtual void setHoverTextSchemeColor(int index) = 0;
    virtual int getActiveTextSchemeColor() = 0;
    virtual void setActiveTextSchemeColor(int index) = 0;
    virtual bool isTabStripShown() = 0;
    virtual void setTabStripShown(bool shown) = 0;
};

// A panel showing one text.
class WDG_API ILabel {
public:
    virtual IWidget* getWidget() = 0;
    virtual IPanel* getPanel() = 0;
    virtual const char* getText() = 0;
    virtual void setText(const char* text) = 0;  // stores a translated copy
    WDG_VALUE_RESULT(Color, getTextColor);
    virtual void setTextColor(Color colour) = 0;
    virtual eSchemeColor getTextSchemeColor() = 0;
    virtual void setTextSchemeColor(eSchemeColor index) = 0;
    virtual int getHorizontalAlignment() = 0;
    virtual void setHorizontalAlignment(int alignment) = 0;
    virtual int getVerticalAlignment() = 0;
    virtual void setVerticalAlignment(int alignment) = 0;
    virtual float getRevealSpeed() = 0;
    virtual void setRevealSpeed(float speed) = 0;
    virtual int getPadding() = 0;
    virtual void setPadding(int padding) = 0;
};

// A passive bar showing a value within a range as blocks or one continuous fill, optionally
// with the percentage written over it. The setters store their argument as given.
class WDG_API IProgressBar {
public:
    virtual IWidget* getWidget() = 0;
    virtual IPanel* getPanel() = 0;
    virtual int getMinimum() = 0;
    virtual void setMinimum(int minimum) = 0;
    virtual int getMaximum() = 0;
    virtual void setMaximum(int maximum) = 0;
    virtual int getValue() = 0;
    virtual void setValue(int value) = 0;
    virtual int getStyle() = 0;                 // 0 blocks, 1 one continuous bar, else no bar
    virtual void setStyle(int style) = 0;
    virtual bool isPercentageShown() = 0;
    virtual void setPercentageShown(bool shown) = 0;
    WDG_VALUE_RESULT(Color, getTextColor);
    virtual void setTextColor(Color colour) = 0;
    virtual eSchemeColor getTextSchemeColor() = 0;
    virtual void setTextSchemeColor(eSchemeColor index) = 0;
    virtual int getHorizontalAlignment() = 0;   // of the percentage text: 0 left, 1 right, 2 centre
    virtual void setHorizontalAlignment(int alignment) = 0;
    virtual int getVerticalAlignment() = 0;     // 0 top, 2 bottom, else centred
    virtual void setVerticalAlignment(int alignment) = 0;
    virtual int getPadding() = 0;               // inset of the percentage text
    virtual void setPadding(int padding) = 0;
};

// A label that can be pressed.
class WDG_API IButton {
public:
    virtual IWidget* getWidget() = 0;
    virtual IPanel* getPanel() = 0;
    virtual ILabel* getLabel() = 0;
    WDG_VALUE_RESULT(Texture, getHoverTexture);
    virtual void setHoverTexture(Texture texture) = 0;
    virtual bool isHighlighted() = 0;
    virtual void setHighlighted(bool highlighted) = 0;
    virtual bool isPressed() = 0;
    virtual void setPressed(bool pressed) = 0;
    virtual bool isEnabled() = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isSkinned() = 0;
    virtual void setSkinned(bool skinned) = 0;
    virtual bool isToneMode() = 0;
    virtual void setToneMode(bool toneMode) = 0;
    WDG_VALUE_RESULT(Color, getHoverTextColor);
    virtual void setHoverTextColor(Color colour) = 0;
    virtual eSchemeColor getHoverTextSchemeColor() = 0;
    virtual void setHoverTextSchemeColor(eSchemeColor index) = 0;
};

// A label with a box at its left edge that a click checks and unchecks.
class WDG_API ICheckBox {
public:
    virtual IWidget* getWidget() = 0;
    virtual IPanel* getPanel() = 0;
    virtual ILabel* getLabel() = 0;
    virtual bool isHighlighted() = 0;
    virtual void setHighlighted(bool highlighted) = 0;
    virtual bool isPressed() = 0;
    virtual void setPressed(bool pressed) = 0;
    virtual bool isEnabled() = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual int getChecked() = 0;                   // the mark shows for 1 only
    virtual void setChecked(int checked) = 0;
    WDG_VALUE_RESULT(Color, getHoverTextColor);
    virtual void setHoverTextColor(Color colour) = 0;
    virtual eSchemeColor getHoverTextSchemeColor() = 0;
    virtual void setHoverTextSchemeColor(eSchemeColor index) = 0;
};

// One row of a list box: a zero-filled host block owned by its list, with its two texts.
struct ListItem {
    int32_t index;      // the row's position in the list, 0 first
    char* text;         // copy of the text given to addItem; rows are found by it
    char* displayText;  // copy of its translation: what the row shows
    void* data;         // a derived list's record for the row (one host block), else null
    float width;        // measured size of the display text in pixels
    float height;
    float fade;         // hover fade, 0..1
    bool disabled;      // used by the settings list only
    bool marked;
    bool keyboardSkip;  // the up and down keys pass over the row
    int32_t value;      // the value given to addItem
};
static_assert(sizeof(ListItem) == 36);
static_assert(offsetof(ListItem, text) == 4 && offsetof(ListItem, displayText) == 8 &&
              offsetof(ListItem, data) == 12 && offsetof(ListItem, width) == 16 &&
              offsetof(ListItem, height) == 20 && offsetof(ListItem, fade) == 24 &&
              offsetof(ListItem, disabled) == 28 && offsetof(ListItem, marked) == 29 &&
              offsetof(ListItem, keyboardSkip) == 30 && offsetof(ListItem, value) == 32);

// One column of text rows of a fixed height: the pointer and the arrow keys hover rows, a click
// or Enter selects the hovered row and fires the action signals with the selected index.
class WDG_API IListBox {
public:
    virtual IWidget* getWidget() = 0;
    virtual IPanel* getPanel() = 0;
    virtual float getRowHeight() = 0;
    virtual void setRowHeight(float height) = 0;    // rows are neither measured nor laid out again
    virtual int getSelectedIndex() = 0;             // -1: none
    virtual void setSelectedIndex(int index) = 0;   // ignored unless below the item count
    WDG_VALUE_RESULT(Color, getTextColor);
    virtual void setTextColor(Color colour) = 0;
    WDG_VALUE_RESULT(Color, getHoverColor);              // fill of the hovered row
    virtual void setHoverColor(Color colour) = 0;
    WDG_VALUE_RESULT(Color, getMarkedColor);             // fill of a marked row
    virtual void setMarkedColor(Color colour) = 0;
    WDG_VALUE_RESULT(Color, getMarkedSelectedColor);     // fill of a marked row that is selected
    virtual void setMarkedSelectedColor(Color colour) = 0;
    WDG_VALUE_RESULT(Color, getHoverTextColor);          // text of the selected or hovered row
    virtual void setHoverTextColor(Color colour) = 0;
    virtual eSchemeColor getTextSchemeColor() = 0;
    virtual void setTextSchemeColor(eSchemeColor index) = 0;
    virtual eSchemeColor getHoverSchemeColor() = 0;
    virtual void setHoverSchemeColor(eSchemeColor index) = 0;
    virtual eSchemeColor getMarkedSchemeColor() = 0;
    virtual void setMarkedSchemeColor(eSchemeColor index) = 0;
    virtual eSchemeColor getMarkedSelectedSchemeColor() = 0;
    virtual void setMarkedSelectedSchemeColor(eSchemeColor index) = 0;
    virtual eSchemeColor getHoverTextSchemeColor() = 0;
    virtual void setHoverTextSchemeColor(eSchemeColor index) = 0;
    virtual int getHorizontalAlignment() = 0;       // 0 left, 1 right, 2 centre; 3..5 wrap in the width
    virtual void setHorizontalAlignment(int alignment) = 0;
    virtual int getPadding() = 0;                   // inset of the text from the row's left edge
    virtual void setPadding(int padding) = 0;
    virtual bool isSelectable() = 0;
    virtual void setSelectable(bool selectable) = 0;  // also makes the list a tab stop or not
    virtual IScrollBar* getHorizontalScrollBar() = 0;  // null for none
    virtual IScrollBar* getVerticalScrollBar() = 0;
    virtual int getItemCount() = 0;
    virtual void clear() = 0;                       // every row; scrolls to the top
    WDG_OVERLOADS2(
        virtual void addItem(const char* text, int value) = 0,  // appends a row showing its translation
        virtual void addItem(const char* text) = 0);  // with value 0
    WDG_OVERLOADS2(
        virtual void removeItem(int index) = 0,  // later rows move up one index
        virtual void removeItem(const char* text) = 0);  // the first row added with that text
    WDG_OVERLOADS2(
        virtual int getItemValue(int index) = 0,  // -1 for no such row
        virtual int getItemValue(const char* text) = 0);
    WDG_OVERLOADS2(
        virtual void setItemMarked(int index, bool marked) = 0,
        virtual void setItemMarked(const char* text, bool marked) = 0);
    virtual void setScrollBarsShown(bool horizontal, bool vertical) = 0;  // the list shrinks for each shown bar
    virtual void fitScrollBars(bool horizontal, bool vertical) = 0;       // shows the allowed bars the rows need
};

// A list box whose rows can carry an image at a fixed offset from the row's left edge, centred
// in the row, with an optional frame or outline that follows the selection and the hover fade.
// Rows are found by their key text or index; an unknown row is ignored.
class WDG_API IImageListBox {
public:
    virtual IWidget* getWidget() = 0;
    virtual IPanel* getPanel() = 0;
    virtual IListBox* getListBox() = 0;             // the row operations
    virtual int getImageBorderStyle() = 0;          // 0 none, 1 frame, else a one-pixel outline
    virtual void setImageBorderStyle(int style) = 0;
    virtual int getImageOffset() = 0;               // pixels from the row's left edge to the image
    virtual void setImageOffset(int offset) = 0;
    WDG_VALUE_RESULT(Color, getImageBorderColor);
    virtual void setImageBorderColor(Color colour) = 0;
    virtual eSchemeColor getImageBorderSchemeColor() = 0;
    virtual void setImageBorderSchemeColor(eSchemeColor index) = 0;
    // The image is the host's and is never released by the list; w and h are its drawn size.
    WDG_OVERLOADS4(
        virtual void setItemImage(const char* text, unsigned short handle, int w, int h) = 0,
        virtual void setItemImage(const char* text, const char* textureName, int w, int h) = 0,  // loads it
        virtual void setItemImage(int index, unsigned short handle, int w, int h) = 0,
        virtual void setItemImage(int index, const char* textureName, int w, int h) = 0);
    WDG_OVERLOADS2(
        virtual void removeItemImage(const char* text) = 0,
        virtual void removeItemImage(int index) = 0);
};

// A list of game settings bound to the host's console variables, in a name column and a value
// column. The host adds rows through getListBox()->addItem and names them by that text; each row
// then becomes a multi-choice setting (states of variable assignments), a slider over one
// variable, or a separator heading. readSettings loads the host's values; after the user's edits
// buildCommands makes one console line per variable of every changed row.
class WDG_API IConfigListBox {
public:
    virtual IWidget* getWidget() = 0;
    virtual IPanel* getPanel() = 0;
    virtual IListBox* getListBox() = 0;
    WDG_VALUE_RESULT(Color, getSeparatorColor);          // text of separator rows
    virtual void setSeparatorColor(Color colour) = 0;
    virtual eSchemeColor getSeparatorSchemeColor() = 0;
    virtual void setSeparatorSchemeColor(eSchemeColor index) = 0;
    virtual const char* getCommands() = 0;          // text of the last buildCommands; null before it and after clear
    virtual bool hasFlaggedChanges() = 0;           // a changed row involves a variable the host flags 0x82
    virtual int addItemState(const char* item, const char* stateName) = 0;  // index of the new state, -1 on failure
    virtual int findItemState(const char* item, const char* stateName) = 0; // by translated name; -1 for none
    virtual int addItemStateVariable(const char* item, int state, const char* variable, const char* value) = 0;
    virtual void addItemScroll(const char* item, const char* variable, float minimum, float maximum, float step,
                               bool integer) = 0;   // makes or rebinds a slider
    virtual void addItemSeparator(const char* item) = 0;
    virtual void clearItem(const char* item) = 0;   // a row's states, or its slider's variable
    virtual void setItemDisabled(const char* item, bool disabled) = 0;
    virtual void setItemApplyImmediately(const char* item, bool apply) = 0;  // each change is written at once
    virtual void readSettings() = 0;                // every row from the host's variables
    virtual void buildCommands() = 0;               // the console lines of the changed rows
};

// A list box for editing the host's key bindings: each row is a binding of one console command
// with up to two keys, or a separator heading. Activating the selected row again makes it wait
// for the next key or mouse button; buildCommands turns the edits into console text.
class WDG_API IBindListBox {
public:
    virtual IWidget* getWidget() = 0;
    virtual IPanel* getPanel() = 0;
    virtual IListBox* getListBox() = 0;             // the row operations
    WDG_VALUE_RESULT(Color, getSeparatorColor);          // text of separator rows
    virtual void setSeparatorColor(Color colour) = 0;
    WDG_VALUE_RESULT(Color, getWaitingColor);            // fill of the row that waits for a key
    virtual void setWaitingColor(Color colour) = 0;
    virtual eSchemeColor getSeparatorSchemeColor() = 0;
    virtual void setSeparatorSchemeColor(eSchemeColor index) = 0;
    virtual eSchemeColor getWaitingSchemeColor() = 0;
    virtual void setWaitingSchemeColor(eSchemeColor index) = 0;
    virtual const char* getCommands() = 0;          // the last built text; null before the first build
    virtual void addItemBind(const char* itemName, const char* command) = 0;  // reads its keys
    virtual void addItemSeparator(const char* itemName) = 0;
    virtual void readSettings() = 0;                // every binding's keys from the host again
    // "unbind" lines, then "bind" lines, that turn the host's bindings into the edited ones.
    virtual void buildCommands() = 0;
};

// A single-line text field with a caret, a selection, clipboard copy, cut and paste, and undo.
class WDG_API ITextInput {
public:
    virtual IWidget* getWidget() = 0;
    virtual IPanel* getPanel() = 0;
    virtual const char* getText() = 0;           // null while the field holds no text
    virtual void setText(const char* text) = 0;  // a translated copy, cut to the maximum length
    WDG_VALUE_RESULT(Color, getTextColor);
    virtual void setTextColor(Color colour) = 0;
    virtual int getTextSchemeColor() = 0;
    virtual void setTextSchemeColor(int index) = 0;
    virtual int getHorizontalAlignment() = 0;    // 0 left, 1 right, 2 centre
    virtual void setHorizontalAlignment(int alignment) = 0;
    virtual int getVerticalAlignment() = 0;      // 0 top, 1 centre, 2 bottom
    virtual void setVerticalAlignment(int alignment) = 0;
    virtual int getPadding() = 0;
    virtual void setPadding(int padding) = 0;
    virtual bool isReadOnly() = 0;
    virtual void setReadOnly(bool readOnly) = 0;  // a read-only field is no tab stop
    virtual int getMaxLength() = 0;
    virtual void setMaxLength(int length) = 0;    // cuts the text; empties the undo history
    virtual bool isDigitsOnly() = 0;
    virtual void setDigitsOnly(bool digitsOnly) = 0;  // typed characters only; pastes are not filtered
};

// Read-only text in a field, optionally wrapped to its width, scrolled by up to two scroll bars
// and the arrow keys; text can be replaced or appended to, and can jump to the end on each change.
class WDG_API ITextBox {
public:
    virtual IWidget* getWidget() = 0;
    virtual IPanel* getPanel() = 0;
    virtual const char* getText() = 0;           // the stored translated copy; null for none
    virtual void setText(const char* text) = 0;  // a translated copy; null or "" empties the box
    WDG_VALUE_RESULT(Color, getTextColor);
    virtual void setTextColor(Color colour) = 0;
    virtual int getTextSchemeColor() = 0;
    virtual void setTextSchemeColor(int index) = 0;
    virtual int getHorizontalAlignment() = 0;    // 0 left, 1 right, 2 centre; with word wrap only
    virtual void setHorizontalAlignment(int alignment) = 0;
    virtual int getPadding() = 0;                // inner margin on every side
    virtual void setPadding(int padding) = 0;
    virtual bool isWordWrap() = 0;
    virtual void setWordWrap(bool wordWrap) = 0;
    virtual IScrollBar* getHorizontalScrollBar() = 0;  // null for none
    virtual IScrollBar* getVerticalScrollBar() = 0;
    virtual void setScrollBarsShown(bool horizontal, bool vertical) = 0;  // the box shrinks for each shown bar
    virtual void fitScrollBars(bool horizontal, bool vertical) = 0;       // shows the allowed bars the text needs
    virtual void setScrollToEnd(bool horizontal, bool vertical) = 0;      // each text change jumps to the end
    virtual void appendText(const char* text) = 0;  // adds a translated copy after the text
    virtual int getTextHeight() = 0;             // measured height of the text in pixels
    virtual void scrollToY(int y) = 0;           // brings the text's line at y (from its top) into view
};

// Cells of one size in rows and columns, in which the host places named items; the pointer and
// the arrow keys hover items, a click or Enter selects the hovered one and fires the action
// signals with the selected index. Scroll bars sit outside the rectangle, right and below.
class WDG_API IGrid {
public:
    virtual IWidget* getWidget() = 0;
    virtual IPanel* getPanel() = 0;
    virtual int getSelectedIndex() = 0;             // -1: none
    virtual void setSelectedIndex(int index) = 0;   // stored as given
    virtual float getCellWidth() = 0;
    virtual void setCellWidth(float width) = 0;     // laid out again at the next update
    virtual float getCellHeight() = 0;
    virtual void setCellHeight(float height) = 0;
    virtual bool isSelectable() = 0;
    virtual void setSelectable(bool selectable) = 0;  // also makes the grid a tab stop or not
    WDG_VALUE_RESULT(Color, getTextColor);
    virtual void setTextColor(Color colour) = 0;
    virtual int getTextSchemeColor() = 0;
    virtual void setTextSchemeColor(int index) = 0;
    WDG_VALUE_RESULT(Color, getHoverColor);              // fill of a hovered cell
    virtual void setHoverColor(Color colour) = 0;
    virtual int getHoverSchemeColor() = 0;
    virtual void setHoverSchemeColor(int index) = 0;
    WDG_VALUE_RESULT(Color, getHoverTextColor);
    virtual void setHoverTextColor(Color colour) = 0;
    virtual int getHoverTextSchemeColor() = 0;
    virtual void setHoverTextSchemeColor(int index) = 0;
    WDG_VALUE_RESULT(Color, getMarkedColor);             // fill of a marked cell
    virtual void setMarkedColor(Color colour) = 0;
    virtual int getMarkedSchemeColor() = 0;
    virtual void setMarkedSchemeColor(int index) = 0;
    WDG_VALUE_RESULT(Color, getMarkedTextColor);
    virtual void setMarkedTextColor(Color colour) = 0;
    virtual int getMarkedTextSchemeColor() = 0;
    virtual void setMarkedTextSchemeColor(int index) = 0;
    virtual int getHorizontalAlignment() = 0;       // the text functions' alignment code
    virtual void setHorizontalAlignment(int alignment) = 0;
    virtual int getVerticalAlignment() = 0;         // 0 top, 2 bottom, else centred
    virtual void setVerticalAlignment(int alignment) = 0;
    virtual int getPadding() = 0;                   // inset of the text in its cell
    virtual void setPadding(int padding) = 0;
    virtual IScrollBar* getHorizontalScrollBar() = 0;  // null for none
    virtual IScrollBar* getVerticalScrollBar() = 0;
    virtual int getItemCount() = 0;
    virtual void clear() = 0;                       // every item; scrolls to the start
    WDG_OVERLOADS2(
        virtual void addItem(const char* name, int row, int column, int value) = 0,  // one item a cell
        virtual void addItem(const char* name, int row, int column) = 0);  // with value 0
    WDG_OVERLOADS2(
        virtual const char* getItemName(int row, int column) = 0,  // null for an empty cell
        virtual const char* getItemName(int index) = 0);  // null for no such item
    WDG_OVERLOADS2(
        virtual void setItemMarked(int index, bool marked) = 0,
        virtual void setItemMarked(int row, int column, bool marked) = 0);
    virtual void setItemImage(int row, int column, const char* textureName, int w, int h) = 0;
    virtual void removeItemImage(int row, int column) = 0;
    virtual void setItemText(int row, int column, const char* text) = 0;  // stores a copy
    virtual void clearItemText(int row, int column) = 0;
    virtual void setScrollBarsShown(bool horizontal, bool vertical) = 0;
    virtual void fitScrollBars(bool horizontal, bool vertical) = 0;  // shows the allowed bars the items need
};

// The root of the widget tree and the host's way into the toolkit.
class WDG_API IViewport {
public:
    virtual IWidget* getWidget() = 0;  // the parent to give top-level widgets
    virtual int getWidth() = 0;
    virtual int getHeight() = 0;
    virtual float getTime() = 0;       // the time of the last frame
    virtual void loadSounds() = 0;     // registers the interface sounds with the host
    virtual void runFrame(float time, float frameTime) = 0;  // updates and draws the tree
    virtual bool processKey(int x, int y, bool down, int key) = 0;
    virtual bool processChar(int character) = 0;
    virtual void setFocusedPanel(IPanel* panel) = 0;  // null takes the focus away
    virtual IColorSchemeManager* getColorSchemeManager() = 0;
    virtual IPanel* createPanel(int flags, int x, int y, int w, int h) = 0;
    virtual IScrollBar* createScrollBar(int type, int x, int y, int w, int h) = 0;
    virtual IPageControl* createPageControl(int x, int y, int w, int h) = 0;
    virtual ITabbedPageControl* createTabbedPageControl(int x, int y, int w, int h) = 0;
    virtual IActionSignal* createActionSignal(ActionCallback callback) = 0;
    virtual IButton* createButton(int x, int y, int w, int h) = 0;
    virtual ICheckBox* createCheckBox(int x, int y, int w, int h) = 0;
    virtual ILabel* createLabel(int x, int y, int w, int h) = 0;
    virtual IListBox* createListBox(float rowHeight, int scrollFlags, int x, int y, int w, int h) = 0;
    virtual IImageListBox* createImageListBox(float rowHeight, int scrollFlags, int x, int y, int w, int h) = 0;
    virtual IConfigListBox* createConfigListBox(float rowHeight, int scrollFlags, int x, int y, int w, int h) = 0;
    virtual IBindListBox* createBindListBox(float rowHeight, int scrollFlags, int x, int y, int w, int h) = 0;
    virtual ITextBox* createTextBox(int scrollFlags, int x, int y, int w, int h) = 0;
    virtual ITextInput* createTextInput(int x, int y, int w, int h) = 0;
    virtual IProgressBar* createProgressBar(int style, int x, int y, int w, int h) = 0;
    virtual IGrid* createGrid(int scrollFlags, int x, int y, int w, int h) = 0;
    virtual void destroyPanel(IPanel* panel) = 0;  // deletes the widget and its subtree
};

}  // namespace wdg

extern "C" {
// (Re)starts the toolkit with the host's table and screen; true on success.
WDG_API bool wdg_startup(const wdg_host_t* host, const wdg_screen_t* screen);
// Destroys the viewport and every widget, if started.
WDG_API void wdg_shutdown();
// The running viewport, or null when the toolkit is not started.
WDG_API wdg::IViewport* wdg_getViewport();
}

#endif
