// The toolkit's settings list: a list box whose rows are game settings bound to the host's
// console variables, drawn in a name column and a value column. A row is a state item (named
// states, each a set of text assignments to console variables), a scroll item (a slider over a
// float range bound to one variable) or a separator heading. The host loads the variables'
// values with readSettings, the user cycles states and moves sliders, and buildCommands turns
// every changed row into console lines for the host to execute.
#ifndef WDG_CCONFIGLISTBOX_H
#define WDG_CCONFIGLISTBOX_H

#include "cListBox.h"
#include "value_result.h"

namespace wdg {

// What a settings row is.
enum eConfigItemKind : int32_t {
    CONFIG_STATE_ITEM = 0,
    CONFIG_SCROLL_ITEM = 1,
    CONFIG_SEPARATOR = 2,
};

// Host flag bits of a console variable whose change the host must know about
// (hasFlaggedChanges).
enum { CVAR_FLAGGED_MASK = 0x82 };

// The command text is built in a host block of this size; each line in a buffer of LINE_SIZE.
enum { CONFIG_COMMAND_BUFFER_SIZE = 32768, CONFIG_COMMAND_LINE_SIZE = 512 };

// One row's settings record, in ListItem::data. Every record below is a zero-filled host block
// (tag 16) owned by the row.
struct ConfigItemData {
    int32_t kind;           // eConfigItemKind
    bool applyImmediately;  // each change is written to the host at once
    void* payload;          // ConfigStateList, ConfigScroll, or null for a separator
};

// One assignment of a text value to a console variable.
struct ConfigVariable {
    char* name;     // host copy
    char* value;    // host copy
    HostCvar* cvar; // the host's variable, null while the host does not know the name
};

// One named state of a state item.
struct ConfigState {
    char* displayName;   // host copy of the translated state name
    cPtrList variables;  // ConfigVariable*, in the order they were added
};

// Payload of a state item.
struct ConfigStateList {
    cPtrList states;  // ConfigState*; a state's index is its position
    int32_t baseline; // state found by the last readSettings
    int32_t current;  // state being edited
    bool flagged;     // a variable of some state is flagged by the host
};

// Payload of a scroll item.
struct ConfigScroll {
    float baseline;      // value found by the last readSettings
    float current;       // value being edited
    float minimum;
    float maximum;
    float step;          // change per arrow click or key; also sizes the knob
    char* variableName;  // host copy; null after clearItem
    HostCvar* cvar;
    bool flagged;        // the variable was flagged when the slider was bound
    bool integer;        // shown, compared and written as an integer
    bool leftPressed;    // the last mouse-1 press hit the left arrow
    bool rightPressed;   // ... the right arrow
    bool knobPressed;    // ... the knob
};

class cConfigListBox : public IConfigListBox, public cListBox {
public:
    // The list box's arguments. Item text is right-aligned, and pointer moves arrive also
    // outside the box so that a knob drag goes on there.
    cConfigListBox(float rowHeight, int scrollFlags, int x, int y, int w, int h);
    // Releases the command text and every row's settings, then the list.
    ~cConfigListBox() override;

    // IConfigListBox
    IWidget* getWidget() override;
    IPanel* getPanel() override;
    IListBox* getListBox() override;
    WDG_VALUE_OVERRIDE(Color, getSeparatorColor);
    void setSeparatorColor(Color colour) override;
    eSchemeColor getSeparatorSchemeColor() override;
    void setSeparatorSchemeColor(eSchemeColor index) override;
    const char* getCommands() override;
    bool hasFlaggedChanges() override;
    int addItemState(const char* item, const char* stateName) override;
    int findItemState(const char* item, const char* stateName) override;
    int addItemStateVariable(const char* item, int state, const char* variable, const char* value) override;
    void addItemScroll(const char* item, const char* variable, float minimum, float maximum, float step,
                       bool integer) override;
    void addItemSeparator(const char* item) override;
    void clearItem(const char* item) override;
    void setItemDisabled(const char* item, bool disabled) override;
    void setItemApplyImmediately(const char* item, bool apply) override;
    void readSettings() override;
    void buildCommands() override;

    // IListBox: also release the rows' settings.
    void clear() override;
    void removeItem(int index) override;
    using cListBox::removeItem;
    // IListBox::fitScrollBars: the content is two columns of the widest text.
    void fitScrollBars(bool horizontal, bool vertical) override;

    // cListBox: two-column rows and their layout.
    void paintItem(ListItem* item, int x, int y, float alpha) override;
    void paintItemBackground(ListItem* item, int x, int y, float alpha) override;
    void updateLayout() override;

    // cPanel input: state rows cycle, sliders step and drag.
    void onMouse1Pressed(int x, int y) override;
    void onMouse1Released(int x, int y) override;
    void onMouse1Clicked() override;
    void onMouse2Clicked() override;
    void onMouseLeft() override;
    void onMouseMoved(int x, int y) override;
    bool onKeyPressed(int key) override;
    bool onKeyReleased(int key) override;

    // Writes a row's variables to the host now (a row that applies immediately, after a change).
    void applyItem(ListItem* item);
    // Draws a slider row's value column whose left edge is x and whose row top is y.
    void paintSlider(ListItem* item, int x, int y, float alpha);

    // The row's settings record, or null for no row or a row without a kind.
    static ConfigItemData* settingsOf(ListItem* item);
    int getDragStartX() const { return dragStartX_; }
    int getKnobXAtPress() const { return knobXAtPress_; }

private:
    // The two columns for a list whose left edge is x.
    struct Columns {
        float width;
        float nameLeft;
        float valueLeft;
    };
    Columns columns(float x) const;
    // A slider's parts inside a value column of width c whose left edge is x, row top y.
    struct Slider {
        float thickness;  // T: arrow size and slider height
        float span;       // A: arrows and track
        float length;     // L: track length
        float top;
        float knobWidth;  // k
        float knobLeft;   // kx
    };
    Slider slider(const ConfigScroll* scroll, float c, float x, float y) const;
    // The top of a row on the screen, from the panel's position and the scroll offset.
    int rowTop(int index);
    // The colour of a row's value (and of a non-separator's name), halved when disabled.
    Color valueColor(const ListItem* item) const;

    // Releases a row's settings record with everything in it and forgets it.
    void releaseSettings(ListItem* item);
    void releaseStates(ConfigStateList* list);
    // Gives a row without a kind its settings record; null when the host has no block.
    ConfigItemData* makeSettings(ListItem* item, eConfigItemKind kind);

    // Input steps; each plays its sound and writes a row that applies immediately.
    void cycleState(ListItem* item, int direction);
    void stepSlider(ListItem* item, float delta);
    // Keeps a slider's value within its range; a value that is not a number becomes the minimum.
    static float clampValue(const ConfigScroll* scroll, float value);

    // Appends one "name "value"" line unless it would break the command text; false once the
    // text is full.
    bool appendCommand(char* buffer, int& used, bool& full, const char* name, const char* value);

    char* commands_ = nullptr;
    bool flaggedChanges_ = false;
    Color separatorColor_{150, 255, 150, 255};
    eSchemeColor separatorScheme_ = SC_SEPARATOR;
    int32_t dragStartX_ = 0;    // pointer x of the last mouse-1 press on a row; 0 = none
    int32_t knobXAtPress_ = 0;  // the pressed slider's knob left edge at the press
};

}  // namespace wdg

#endif
