/*
 * Presents console variables as list rows: a state row picks one of several named sets of values,
 * a scroll row holds a number on a slider, and a separator row is a heading. Each row's settings
 * hang from ListItem::data as a ConfigItemData whose kind says how to cast its payload. Rows are
 * filled by the addItem methods, readSettings loads baseline and current from the variables, and
 * input changes current. Changes then leave either at once through applyItem or as console text
 * from buildCommands, which compares current with baseline. Painting and hit tests share columns,
 * slider and rowTop, so they must keep agreeing.
 */
#include "cConfigListBox.h"
#include "cPaintCache.h"

#include <cstring>
#include <new>

#include "baselib.h"
#include "cScrollBar.h"
#include "draw.h"
#include "host.h"
#include "keys.h"
#include "metrics.h"

namespace wdg {

// Atlas pictures of a slider and of a separator row.
enum {
    PIC_ARROW_FACE = 0,
    PIC_ARROW_FACE_PRESSED = 1,
    PIC_ARROW_LEFT = 5,
    PIC_ARROW_RIGHT = 6,
    PIC_KNOB_LEFT = 10,
    PIC_KNOB_RIGHT = 11,
    PIC_KNOB_MIDDLE = 12,
    PIC_GRIP = 14,
    PIC_TRACK = 16,
    PIC_SEPARATOR_ROW = 17,
};

// The grip is drawn at its own size, whatever the screen.
static const float GRIP_SIZE = 16.0f;

// Text alignments of the box-text functions.
enum { ALIGN_LEFT = 0, ALIGN_RIGHT = 1, ALIGN_CENTRE = 2 };
static const int ALL_CHARS = -1;

static const char* const SOUND_STEP = "wdg/click1.wav";
static const char* const SOUND_STATE = "wdg/click2.wav";

namespace {

// A record in a zero-filled host block; null when the host has none.
template <class Record>
Record* makeRecord()
{
    void* block = g_host.Mem_AllocTagged(sizeof(Record), TAG_WIDGET, 0, 0);
    return block ? new (block) Record() : nullptr;
}

template <class Record>
void freeRecord(Record* record)
{
    // The record was built by placement new in a host block, so its destructor is called by hand
    // and the memory goes back to the host; delete must not be used on it.
    record->~Record();
    g_host.Mem_FreeBlock(record);
}

bool isFlagged(const HostCvar* cvar)
{
    // A variable that was not found counts as unflagged, so callers can pass the result of a
    // lookup directly.
    return cvar && (cvar->flags & CVAR_FLAGGED_MASK) != 0;
}

Color halved(Color c)
{
    // Dims a disabled row: (255, 200, 100) becomes (127, 100, 50). Alpha is kept, so the row gets
    // darker rather than more transparent.
    return Color(c.r / 2, c.g / 2, c.b / 2, c.a);
}

ConfigState* stateAt(ConfigStateList* list, int index)
{
    return static_cast<ConfigState*>(list->states.get(index));
}

// Frees the assignments with their strings, then the state itself. It does not take the state out
// of its list; the caller drops that pointer. The null tests let it also clean up a state whose
// strings were never allocated.
void releaseState(ConfigState* state)
{
    for (int i = 0; i < state->variables.count(); ++i) {
        ConfigVariable* variable = static_cast<ConfigVariable*>(state->variables.get(i));
        if (variable->name)
            g_host.Mem_FreeString(&variable->name);
        if (variable->value)
            g_host.Mem_FreeString(&variable->value);
        freeRecord(variable);
    }
    state->variables.clear();
    if (state->displayName)
        g_host.Mem_FreeString(&state->displayName);
    freeRecord(state);
}

// A console variable name that stays one word of the command line: no blanks or control
// characters, no quote, no command separator and no comment start.
bool isSafeName(const char* name)
{
    if (!name || !*name)
        return false;
    for (const char* p = name; *p; ++p) {
        // The unsigned cast matters: where char is signed, bytes above 127 would be negative and
        // the comparison with a blank would reject them.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c <= ' ' || c == 0x7F || c == '"' || c == ';')
            return false;
        if (c == '/' && (p[1] == '/' || p[1] == '*'))
            return false;
    }
    return true;
}

// A value that stays inside its quotes on its own line: no quote and no control characters.
bool isSafeValue(const char* value)
{
    // Unlike a name, a value may be empty and may hold blanks and semicolons, because it stands
    // between quotes on the command line.
    if (!value)
        return false;
    for (const char* p = value; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < ' ' || c == 0x7F || c == '"')
            return false;
    }
    return true;
}

}  // namespace

// Right alignment applies to the names, which puts them against the value column. updateLayout is
// called here because virtual calls made while the base constructor runs cannot reach this class's
// version.
cConfigListBox::cConfigListBox(float rowHeight, int scrollFlags, int x, int y, int w, int h)
    : cListBox(rowHeight, scrollFlags, x, y, w, h)
{
    horizontalAlignment_ = ALIGN_RIGHT;
    // Set directly: the panel's flag change would also make or drop a close button.
    flags_ |= WDG_PANEL_TRACK_MOUSE;
    treeChanged();
    updateLayout();
}

cConfigListBox::~cConfigListBox()
{
    if (commands_)
        g_host.Mem_FreeString(&commands_);
    // The settings must be released here, while items_ still exists; the base destructor runs
    // after this body.
    for (int i = 0; i < items_.count(); ++i)
        releaseSettings(getItem(i));
}

IWidget* cConfigListBox::getWidget() { return cListBox::getWidget(); }
IPanel* cConfigListBox::getPanel() { return this; }
IListBox* cConfigListBox::getListBox() { return this; }
Color cConfigListBox::getSeparatorColor() { return separatorColor_; }
void cConfigListBox::setSeparatorColor(Color colour) { markPaintDirty(); separatorColor_ = colour; }
eSchemeColor cConfigListBox::getSeparatorSchemeColor() { return separatorScheme_; }
void cConfigListBox::setSeparatorSchemeColor(eSchemeColor index) { markPaintDirty(); separatorScheme_ = index; }
// The text belongs to the box. The pointer is good until the next buildCommands, clear or the
// box's destruction, so a caller that needs it longer must copy it.
const char* cConfigListBox::getCommands() { return commands_; }
// Answers for the last buildCommands call, not for changes made since.
bool cConfigListBox::hasFlaggedChanges() { return flaggedChanges_; }

ConfigItemData* cConfigListBox::settingsOf(ListItem* item)
{
    // Gives null for a missing row and for a row without settings, so callers can pass in a
    // findItem or getItem result and make one test.
    return item ? static_cast<ConfigItemData*>(item->data) : nullptr;
}

// ---- settings records -------------------------------------------------------------------

ConfigItemData* cConfigListBox::makeSettings(ListItem* item, eConfigItemKind kind)
{
    ConfigItemData* data = makeRecord<ConfigItemData>();
    if (!data)
        return nullptr;
    data->kind = kind;
    if (kind == CONFIG_STATE_ITEM)
        data->payload = makeRecord<ConfigStateList>();
    else if (kind == CONFIG_SCROLL_ITEM)
        data->payload = makeRecord<ConfigScroll>();
    // A separator has no payload, so a null payload means a failed allocation just for the other
    // two kinds. item->data is set after this test, so a failure leaves the row without settings.
    if (kind != CONFIG_SEPARATOR && !data->payload) {
        freeRecord(data);
        return nullptr;
    }
    item->data = data;
    return data;
}

// Empties the list but keeps the list record, so clearItem can leave the row ready for new states.
void cConfigListBox::releaseStates(ConfigStateList* list)
{
    for (int i = 0; i < list->states.count(); ++i)
        releaseState(stateAt(list, i));
    list->states.clear();
}

void cConfigListBox::releaseSettings(ListItem* item)
{
    ConfigItemData* data = settingsOf(item);
    if (!data)
        return;
    // The kind decides the cast of the payload, so it must match what makeSettings allocated. The
    // contents go first, then the payload, then the settings record that points to it.
    if (data->kind == CONFIG_STATE_ITEM) {
        ConfigStateList* list = static_cast<ConfigStateList*>(data->payload);
        releaseStates(list);
        freeRecord(list);
    } else if (data->kind == CONFIG_SCROLL_ITEM) {
        ConfigScroll* scroll = static_cast<ConfigScroll*>(data->payload);
        if (scroll->variableName)
            g_host.Mem_FreeString(&scroll->variableName);
        freeRecord(scroll);
    }
    freeRecord(data);
    // With the pointer cleared, a second release of the same row finds no settings and returns.
    item->data = nullptr;
}

void cConfigListBox::clear()
{
    markPaintDirty();
    if (commands_)
        g_host.Mem_FreeString(&commands_);
    // The settings go before the base class clears the rows, since afterwards there would be no
    // rows left to reach them through.
    for (int i = 0; i < items_.count(); ++i)
        releaseSettings(getItem(i));
    cListBox::clear();
}

void cConfigListBox::removeItem(int index)
{
    markPaintDirty();
    // An index without a row does no harm at this step, because releaseSettings returns when
    // settingsOf gives null.
    releaseSettings(getItem(index));
    cListBox::removeItem(index);
}

// ---- item operations --------------------------------------------------------------------

int cConfigListBox::addItemState(const char* item, const char* stateName)
{
    markPaintDirty();
    ListItem* row = findItem(item);
    if (!row || !stateName)
        return -1;
    ConfigItemData* data = settingsOf(row);
    // The first state added to a row without settings makes it a state row; a row that already has
    // another kind is refused. The returned index is what addItemStateVariable expects as its
    // state argument.
    if (!data) {
        data = makeSettings(row, CONFIG_STATE_ITEM);
        if (!data)
            return -1;
    } else if (data->kind != CONFIG_STATE_ITEM) {
        g_host.Com_ReportError(0, "cConfigListBox::addItemState for non-state item");
        return -1;
    }
    ConfigStateList* list = static_cast<ConfigStateList*>(data->payload);
    ConfigState* state = makeRecord<ConfigState>();
    if (!state)
        return -1;
    const char* translated = g_host.Lang_Translate(stateName);
    state->displayName = g_host.Mem_CopyString(translated ? translated : "");
    if (!list->states.addUnique(state)) {
        // releaseState frees the display name as well, so a state that could not be listed leaves
        // nothing behind.
        releaseState(state);
        return -1;
    }
    return list->states.count() - 1;
}

int cConfigListBox::findItemState(const char* item, const char* stateName)
{
    markPaintDirty();
    ConfigItemData* data = settingsOf(findItem(item));
    if (!data)
        return -1;
    if (data->kind != CONFIG_STATE_ITEM) {
        g_host.Com_ReportError(0, "cConfigListBox::findItemState for non-state item");
        return -1;
    }
    if (!stateName)
        return -1;
    ConfigStateList* list = static_cast<ConfigStateList*>(data->payload);
    for (int i = 0; i < list->states.count(); ++i) {
        // Compares with the stored display name, which addItemState has already translated, and
        // letter case counts. A caller must therefore pass the text as shown, not the text it gave
        // to addItemState.
        const char* name = stateAt(list, i)->displayName;
        if (name && std::strcmp(name, stateName) == 0)
            return i;
    }
    return -1;
}

int cConfigListBox::addItemStateVariable(const char* item, int state, const char* variable, const char* value)
{
    markPaintDirty();
    ListItem* row = findItem(item);
    if (!row || !variable || !value)
        return -1;
    // The variable need not exist yet: a null result is stored, and readSettings looks it up again
    // by name.
    HostCvar* cvar = g_host.Cvar_Lookup(variable);
    ConfigItemData* data = settingsOf(row);
    if (!data)
        return -1;
    if (data->kind != CONFIG_STATE_ITEM) {
        g_host.Com_ReportError(0, "cConfigListBox::addItemStateVariable for non-state item");
        return -1;
    }
    ConfigStateList* list = static_cast<ConfigStateList*>(data->payload);
    ConfigState* target = stateAt(list, state);
    if (!target)
        return -1;
    ConfigVariable* assignment = makeRecord<ConfigVariable>();
    if (!assignment)
        return -1;
    assignment->name = g_host.Mem_CopyString(variable);
    assignment->value = g_host.Mem_CopyString(value);
    assignment->cvar = cvar;
    // The assignment is not yet in any list when this fails, so its strings and record are freed
    // here; no later release could find them.
    if (!target->variables.addUnique(assignment)) {
        if (assignment->name)
            g_host.Mem_FreeString(&assignment->name);
        if (assignment->value)
            g_host.Mem_FreeString(&assignment->value);
        freeRecord(assignment);
        return -1;
    }
    // The mark belongs to the whole row, so one flagged variable in one state makes a change to
    // any state of that row count as flagged.
    if (isFlagged(cvar))
        list->flagged = true;
    return target->variables.count() - 1;
}

void cConfigListBox::addItemScroll(const char* item, const char* variable, float minimum, float maximum, float step,
                                   bool integer)
{
    markPaintDirty();
    ListItem* row = findItem(item);
    if (!row)
        return;
    HostCvar* cvar = variable ? g_host.Cvar_Lookup(variable) : nullptr;
    ConfigItemData* data = settingsOf(row);
    // Calling this again for a scroll row reuses its record and replaces range, step and variable,
    // so nothing has to be cleared first.
    if (!data) {
        data = makeSettings(row, CONFIG_SCROLL_ITEM);
        if (!data)
            return;
    } else if (data->kind != CONFIG_SCROLL_ITEM) {
        g_host.Com_ReportError(0, "cConfigListBox::addItemScroll for non-scroll item");
        return;
    }
    ConfigScroll* scroll = static_cast<ConfigScroll*>(data->payload);
    // Bounds given the wrong way round are swapped: 10 and 2 become 2 to 10. clampValue and slider
    // rely on minimum not being above maximum.
    if (maximum < minimum) {
        float lower = maximum;
        maximum = minimum;
        minimum = lower;
    }
    scroll->minimum = minimum;
    scroll->maximum = maximum;
    scroll->step = step;
    scroll->integer = integer;
    // Copied before the old name goes, in case the host handed that very text back.
    char* name = variable ? g_host.Mem_CopyString(variable) : nullptr;
    if (scroll->variableName)
        g_host.Mem_FreeString(&scroll->variableName);
    scroll->variableName = name;
    scroll->cvar = cvar;
    if (isFlagged(cvar))
        scroll->flagged = true;
}

void cConfigListBox::addItemSeparator(const char* item)
{
    markPaintDirty();
    ListItem* row = findItem(item);
    if (!row)
        return;
    ConfigItemData* data = settingsOf(row);
    if (!data) {
        // The row is marked for the keyboard to skip only when its settings were made; a failed
        // allocation leaves it an ordinary row.
        if (makeSettings(row, CONFIG_SEPARATOR))
            row->keyboardSkip = true;
    } else if (data->kind != CONFIG_SEPARATOR) {
        g_host.Com_ReportError(0, "cConfigListBox::addItemSeparator for non-separator item");
    }
}

void cConfigListBox::clearItem(const char* item)
{
    markPaintDirty();
    ConfigItemData* data = settingsOf(findItem(item));
    if (!data)
        return;
    // The settings record and its kind survive, so the row can be filled again, but only by the
    // addItem method of the same kind.
    if (data->kind == CONFIG_STATE_ITEM) {
        releaseStates(static_cast<ConfigStateList*>(data->payload));
    } else if (data->kind == CONFIG_SCROLL_ITEM) {
        ConfigScroll* scroll = static_cast<ConfigScroll*>(data->payload);
        if (scroll->variableName)
            g_host.Mem_FreeString(&scroll->variableName);
    }
}

void cConfigListBox::setItemDisabled(const char* item, bool disabled)
{
    markPaintDirty();
    ListItem* row = findItem(item);
    // Works only on rows with settings; this test also covers a row that was not found, so row is
    // not null below.
    if (settingsOf(row))
        row->disabled = disabled;
}

void cConfigListBox::setItemApplyImmediately(const char* item, bool apply)
{
    markPaintDirty();
    if (ConfigItemData* data = settingsOf(findItem(item)))
        data->applyImmediately = apply;
}

// ---- reading, commands and writes -------------------------------------------------------

void cConfigListBox::readSettings()
{
    markPaintDirty();
    for (int i = 0; i < items_.count(); ++i) {
        ConfigItemData* data = settingsOf(getItem(i));
        if (!data)
            continue;
        if (data->kind == CONFIG_SCROLL_ITEM) {
            ConfigScroll* scroll = static_cast<ConfigScroll*>(data->payload);
            if (!scroll->cvar && scroll->variableName)
                scroll->cvar = g_host.Cvar_Lookup(scroll->variableName);
            // A row without a variable starts at its minimum. Making baseline and current equal
            // means buildCommands sees no change until the user moves the slider.
            scroll->baseline = scroll->cvar ? scroll->cvar->value : scroll->minimum;
            scroll->current = scroll->baseline;
        } else if (data->kind == CONFIG_STATE_ITEM) {
            ConfigStateList* list = static_cast<ConfigStateList*>(data->payload);
            for (int s = 0; s < list->states.count(); ++s) {
                ConfigState* state = stateAt(list, s);
                // A state matches when every assignment in it equals its variable's text, and the
                // first such state wins. A state without assignments matches at once, so it can
                // serve as a fallback if it is added last. When no state matches, baseline and
                // current stay as they were.
                bool matches = true;
                for (int v = 0; v < state->variables.count() && matches; ++v) {
                    ConfigVariable* variable = static_cast<ConfigVariable*>(state->variables.get(v));
                    if (!variable->cvar)
                        variable->cvar = g_host.Cvar_Lookup(variable->name);
                    // The texts are compared, not the numbers, so "1" does not match a variable
                    // that holds "1.0".
                    matches = variable->cvar && variable->cvar->string && variable->value &&
                              std::strcmp(variable->value, variable->cvar->string) == 0;
                }
                if (matches) {
                    list->baseline = s;
                    list->current = s;
                    break;
                }
            }
        }
    }
}

bool cConfigListBox::appendCommand(char* buffer, int& used, bool& full, const char* name, const char* value)
{
    // Once full is set, later lines are refused even if they would fit, so the text is cut at one
    // point and the error is reported once. A line left out for its own sake returns true and does
    // not stop those after it.
    if (full)
        return false;
    // The line goes to the host's console as it is: a name or value that would end the quotes,
    // the line or the command is left out rather than passed on.
    if (!isSafeName(name) || !isSafeValue(value)) {
        g_host.Com_ReportError(0, "cConfigListBox::buildCommands: %s left out, its name or value is unsafe",
                               name ? name : "(null)");
        return true;
    }
    // "name "value"\n": a line that would be cut is left out whole, so no cut line runs into the next.
    size_t length = std::strlen(name) + std::strlen(value) + 4;
    if (length >= CONFIG_COMMAND_LINE_SIZE) {
        g_host.Com_ReportError(0, "cConfigListBox::buildCommands: %s left out, its line is too long", name);
        return true;
    }
    if (static_cast<size_t>(used) + length >= CONFIG_COMMAND_BUFFER_SIZE) {
        g_host.Com_ReportError(0, "cConfigListBox::buildCommands: command text full, %s and later lines left out",
                               name);
        full = true;
        return false;
    }
    char line[CONFIG_COMMAND_LINE_SIZE];
    Lb_Sprintf(line, sizeof line, "%s \"%s\"\n", name, value);
    // strncat looks for the terminator from buffer + used, so used must stay the exact length of
    // the text so far. The first call depends on the block being handed out zero-filled.
    std::strncat(buffer + used, line, CONFIG_COMMAND_BUFFER_SIZE - 1 - used);
    used += static_cast<int>(length);
    return true;
}

// Collects the rows whose current differs from baseline into one console text. It leaves baseline
// alone, so a second call without new input or reading produces the same lines again.
void cConfigListBox::buildCommands()
{
    markPaintDirty();
    if (commands_)
        g_host.Mem_FreeString(&commands_);
    flaggedChanges_ = false;
    char* buffer = static_cast<char*>(g_host.Mem_AllocTagged(CONFIG_COMMAND_BUFFER_SIZE, TAG_COMMAND_TEXT, 0, 0));
    if (!buffer)
        return;
    int used = 0;
    bool full = false;
    for (int i = 0; i < items_.count(); ++i) {
        ConfigItemData* data = settingsOf(getItem(i));
        if (!data)
            continue;
        if (data->kind == CONFIG_STATE_ITEM) {
            ConfigStateList* list = static_cast<ConfigStateList*>(data->payload);
            ConfigState* state = stateAt(list, list->current);
            // Skips a row with no valid current state and a row that still has the state
            // readSettings found. A changed row writes all assignments of its new state, including
            // those whose variable already has that value.
            if (!state || list->current == list->baseline)
                continue;
            if (list->flagged)
                flaggedChanges_ = true;
            for (int v = 0; v < state->variables.count(); ++v) {
                ConfigVariable* variable = static_cast<ConfigVariable*>(state->variables.get(v));
                appendCommand(buffer, used, full, variable->name, variable->value);
            }
        } else if (data->kind == CONFIG_SCROLL_ITEM) {
            ConfigScroll* scroll = static_cast<ConfigScroll*>(data->payload);
            if (!scroll->variableName)
                continue;
            // An integer slider is compared after conversion, as that is how it is written: a
            // baseline of 2.0 and a current of 2.7 that both convert to 2 give no line.
            bool changed = scroll->integer ? truncPixel(scroll->baseline) != truncPixel(scroll->current)
                                           : !(scroll->baseline == scroll->current);
            if (!changed)
                continue;
            if (scroll->flagged)
                flaggedChanges_ = true;
            // Large enough for "%f" of any finite float, which needs at most 39 digits, a point,
            // six decimals and a sign.
            char value[64];
            if (scroll->integer)
                Lb_Sprintf(value, sizeof value, "%d", truncPixel(scroll->current));
            else
                Lb_Sprintf(value, sizeof value, "%f", static_cast<double>(scroll->current));
            appendCommand(buffer, used, full, scroll->variableName, value);
        }
    }
    // The copy takes only the space the text needs, so the large work buffer can go back at once.
    // With no changes the copy is an empty string.
    commands_ = g_host.Mem_CopyString(buffer);
    g_host.Mem_FreeBlock(buffer);
}

// Writes the row's current value straight to its variables, without the console text and its
// length limits. baseline is not moved, so buildCommands still lists the change afterwards.
void cConfigListBox::applyItem(ListItem* item)
{
    ConfigItemData* data = settingsOf(item);
    if (!data)
        return;
    if (data->kind == CONFIG_SCROLL_ITEM) {
        ConfigScroll* scroll = static_cast<ConfigScroll*>(data->payload);
        if (!scroll->variableName)
            return;
        if (scroll->integer)
            g_host.Cvar_SetInteger(scroll->variableName, truncPixel(scroll->current));
        else
            g_host.Cvar_SetString(scroll->variableName, va("%f", static_cast<double>(scroll->current)));
    } else if (data->kind == CONFIG_STATE_ITEM) {
        ConfigStateList* list = static_cast<ConfigStateList*>(data->payload);
        ConfigState* state = stateAt(list, list->current);
        if (!state)
            return;
        for (int v = 0; v < state->variables.count(); ++v) {
            ConfigVariable* variable = static_cast<ConfigVariable*>(state->variables.get(v));
            g_host.Cvar_SetString(variable->name, variable->value);
        }
    }
}

// ---- layout -----------------------------------------------------------------------------

void cConfigListBox::updateLayout()
{
    // The vertical bar as the list box sizes it; the content is two columns of the widest text.
    cListBox::updateLayout();
    int widest = widestRow();
    contentWidth_ = widest > 0x3FFFFFFF ? 0x3FFFFFFF : 2 * widest;
    if (!horizontalBar_)
        return;
    // Four paddings complete the two columns: one before the names, two between the columns and
    // one after the values, the same spacing that columns() uses.
    float need = static_cast<float>(contentWidth_) + 4.0f * static_cast<float>(padding_);
    float w = static_cast<float>(width_);
    // The bar's height is taken off twice, which leaves the length between two square end buttons
    // for the thumb.
    float whole = w - 2.0f * static_cast<float>(horizontalBar_->getHeight());
    if (need > w) {
        // The step is a fraction of the hidden width. With width 300, need 600 and sx(16) giving
        // 16, it is 16 / 300, about 0.053. The thumb is half of whole, since half of the content
        // is visible.
        horizontalBar_->setStep(1.0f / ((need - w) / sx(16)));
        float thumb = w / need * whole;
        horizontalBar_->setThumbLength(thumb > sx(16) ? thumb : sx(16));
    } else {
        // Everything fits, so the thumb fills the bar and stepping does not move it.
        horizontalBar_->setStep(0.0f);
        horizontalBar_->setThumbLength(whole);
    }
}

void cConfigListBox::fitScrollBars(bool horizontal, bool vertical)
{
    markPaintDirty();
    setScrollBarsShown(false, false);
    // A bar appears only if the caller allows it and the content is strictly larger: ten rows of
    // 20 need one at height 199 but not at 200.
    bool verticalNeeded = vertical && static_cast<float>(height_) < rowHeight_ * static_cast<float>(items_.count());
    bool horizontalNeeded = horizontal && static_cast<double>(width_) < 2.0 * widestRow() + 4.0 * padding_;
    setScrollBarsShown(horizontalNeeded, verticalNeeded);
}

cConfigListBox::Columns cConfigListBox::columns(float x) const
{
    // With width 400, padding 5 and no wider content, a column is 390 / 2 = 195. For x = 0 the
    // names start at 5 and the values at 195 + 15 = 210, two paddings after the names end. The
    // horizontal offset moves both columns together.
    int content = width_ - 2 * padding_;
    if (horizontalBar_ && contentWidth_ > content)
        content = contentWidth_;
    float c = static_cast<float>(content) / 2.0f;
    float p = static_cast<float>(padding_);
    return {c, x + p - horizontalOffset_, x + c + 3.0f * p - horizontalOffset_};
}

cConfigListBox::Slider cConfigListBox::slider(const ConfigScroll* scroll, float c, float x, float y) const
{
    Slider s;
    float sixteen = sy(16);
    s.thickness = rowHeight_ < sixteen ? rowHeight_ : sixteen;
    // Part of the column is kept free to the right of the slider, where paintSlider prints the
    // number. span covers the arrows and the track, length the track alone.
    s.span = c - sx(56) - 2.0f * static_cast<float>(padding_);
    s.length = s.span - 2.0f * s.thickness;
    s.top = y + rowHeight_ / 2.0f - s.thickness / 2.0f;
    // An empty range has a knob of the least width at the track's left end.
    float range = scroll->maximum - scroll->minimum;
    float fraction = 0.0f;
    s.knobWidth = sx(16);
    if (range > 0.0f) {
        // The knob is as wide as one step's share of the track: with length 97, range 10 and step
        // 1 that is 9.7, so the minimum from sx(16) applies, while step 5 gives 48.5.
        float width = scroll->step * s.length / range;
        if (width > s.knobWidth)
            s.knobWidth = width;
        fraction = (scroll->current - scroll->minimum) / range;
    }
    // The knob travels over the track less its own width, so at the maximum its right edge meets
    // the track's end. With length 97, knob 16 and a fraction of 0.5, it starts 40.5 past the left
    // arrow.
    s.knobLeft = x + s.thickness + fraction * (s.length - s.knobWidth);
    return s;
}

int cConfigListBox::rowTop(int index)
{
    // Equals the box's top plus index * rowHeight_ - verticalOffset_. Row 3 at height 20 with an
    // offset of 30 and a top of 100 lands at 130. The mouse handlers use it to find the slider
    // under the pointer.
    return truncPixel(static_cast<float>(getAbsoluteY()) +
                      rowHeight_ * (static_cast<float>(index) - verticalOffset_ / rowHeight_));
}

// ---- painting ---------------------------------------------------------------------------

Color cConfigListBox::valueColor(const ListItem* item) const
{
    Color hover = resolveColor(hoverTextColor_, hoverTextScheme_);
    // An empty hover colour turns the hover effect off instead of hiding the row. Dimming comes
    // last, so a disabled row is dimmed under the pointer too.
    Color c = item->index == hoveredIndex_ && !hover.isEmpty() ? hover : resolveColor(textColor_, textScheme_);
    return item->disabled ? halved(c) : c;
}

void cConfigListBox::paintItem(ListItem* item, int x, int y, float alpha)
{
    ConfigItemData* data = settingsOf(item);
    // Rows without settings draw no text here, even when they have a display text.
    if (!font_.isValid() || !data)
        return;
    float textY = static_cast<float>(y) + (rowHeight_ - item->height) / 2.0f;
    Columns col = columns(static_cast<float>(x));
    if (data->kind == CONFIG_SEPARATOR) {
        setDrawColor(resolveColor(separatorColor_, separatorScheme_), alpha);
        // The heading is centred over both columns: two column widths plus the two paddings
        // between them.
        if (item->displayText)
            drawStringInBox(font_, col.nameLeft, textY, 2.0f * col.width + 2.0f * static_cast<float>(padding_),
                            item->displayText, ALIGN_CENTRE, ALL_CHARS);
        return;
    }
    setDrawColor(valueColor(item), alpha);
    if (item->displayText)
        drawStringInBox(font_, col.nameLeft, textY, col.width, item->displayText, horizontalAlignment_, ALL_CHARS);
    if (data->kind == CONFIG_STATE_ITEM) {
        ConfigStateList* list = static_cast<ConfigStateList*>(data->payload);
        ConfigState* state = stateAt(list, list->current);
        // A current index without a state leaves the value column blank, while the name is still
        // drawn.
        if (state && state->displayName)
            drawStringInBox(font_, static_cast<float>(truncPixel(col.valueLeft)), static_cast<float>(truncPixel(textY)),
                            col.width, state->displayName, ALIGN_LEFT, ALL_CHARS);
    } else if (data->kind == CONFIG_SCROLL_ITEM) {
        paintSlider(item, truncPixel(col.valueLeft), y, alpha);
    }
}

void cConfigListBox::paintSlider(ListItem* item, int x, int y, float alpha)
{
    ConfigItemData* data = settingsOf(item);
    if (!data || data->kind != CONFIG_SCROLL_ITEM)
        return;
    ConfigScroll* scroll = static_cast<ConfigScroll*>(data->payload);
    // Called for the column width alone, which does not depend on x. The x passed to this method
    // is already the left edge of the value column.
    Columns col = columns(0.0f);
    float X = static_cast<float>(x);
    Slider s = slider(scroll, col.width, X, static_cast<float>(y));
    float T = s.thickness;
    float k = s.knobWidth;
    float kx = s.knobLeft;
    int top = truncPixel(s.top);
    int bottom = truncPixel(s.top + T);
    // Neighbouring pieces pass the same float for their shared edge, and it is cut to a whole
    // pixel the same way for both, so no gap opens between them.
    auto pic = [&](int picture, float left, float right) {
        drawTexturedRectInternal(picture, truncPixel(left), top, truncPixel(right), bottom);
    };

    char text[32];
    if (scroll->integer)
        Lb_Sprintf(text, sizeof text, "%d", truncPixel(scroll->current));
    else
        Lb_Sprintf(text, sizeof text, "%.2f", static_cast<double>(scroll->current));
    float textWidth = 0.0f, textHeight = 0.0f;
    measureString(font_, text, 0, &textWidth, &textHeight);

    // Track, arrow faces and knob keep the plain text colour. The hover colour from valueColor is
    // set further down and reaches only the arrow glyphs, the grip and the number.
    Color track = resolveColor(textColor_, textScheme_);
    setDrawColor(item->disabled ? halved(track) : track, alpha);
    float trackLeft = X + T;
    float trackRight = X + s.span - T;
    if (trackLeft < kx)
        pic(PIC_TRACK, trackLeft, kx);
    if (trackRight > kx)
        pic(PIC_TRACK, kx + k, trackRight);

    pic(scroll->leftPressed ? PIC_ARROW_FACE_PRESSED : PIC_ARROW_FACE, X, X + T);
    pic(scroll->rightPressed ? PIC_ARROW_FACE_PRESSED : PIC_ARROW_FACE, X + s.span - T, X + s.span);

    float edge = sx(16);
    // A narrow knob is its two end pictures, each stretched over half the width. A wider one keeps
    // the ends at a fixed width and stretches the middle: with sx(16) giving 16, a knob of 48.5
    // has a middle of 16.5.
    if (k <= sx(32)) {
        pic(PIC_KNOB_LEFT, kx, kx + k / 2.0f);
        pic(PIC_KNOB_RIGHT, kx + k / 2.0f, kx + k);
    } else {
        pic(PIC_KNOB_LEFT, kx, kx + edge);
        pic(PIC_KNOB_MIDDLE, kx + edge, kx + k - edge);
        pic(PIC_KNOB_RIGHT, kx + k - edge, kx + k);
    }

    setDrawColor(valueColor(item), alpha);
    auto glyph = [&](int picture, float left, bool pressed) {
        // A pressed arrow's glyph moves one pixel right and down, in step with its pressed face
        // picture.
        int shift = pressed ? 1 : 0;
        drawTexturedRectInternal(picture, truncPixel(left) + shift, top + shift, truncPixel(left + T) + shift,
                                 bottom + shift);
    };
    glyph(PIC_ARROW_LEFT, X, scroll->leftPressed);
    glyph(PIC_ARROW_RIGHT, X + s.span - T, scroll->rightPressed);

    float gripX = kx + k / 2.0f;
    float gripY = s.top + T / 2.0f;
    float half = GRIP_SIZE / 2.0f;
    drawTexturedRectInternal(PIC_GRIP, truncPixel(gripX - half), truncPixel(gripY - half), truncPixel(gripX + half),
                             truncPixel(gripY + half));

    drawString(font_, X + s.span + static_cast<float>(padding_),
               static_cast<float>(y) + rowHeight_ / 2.0f - textHeight / 2.0f, text);
}

void cConfigListBox::paintItemBackground(ListItem* item, int x, int y, float alpha)
{
    ConfigItemData* data = settingsOf(item);
    if (!data)
        return;
    if (data->kind != CONFIG_SEPARATOR) {
        cListBox::paintItemBackground(item, x, y, alpha);
        return;
    }
    // A separator gets its own atlas strip over the full width of the box and skips the list box's
    // row background.
    setPairColor(background_, backgroundScheme_, alpha);
    drawTexturedRectInternal(PIC_SEPARATOR_ROW, x, y, x + width_, truncPixel(static_cast<float>(y) + rowHeight_));
}

// ---- input ------------------------------------------------------------------------------

float cConfigListBox::clampValue(const ConfigScroll* scroll, float value)
{
    // Only NaN differs from itself. It would pass both range tests below unchanged, so it is
    // caught first and becomes the minimum.
    if (!(value == value))
        return scroll->minimum;
    if (value > scroll->maximum)
        return scroll->maximum;
    if (value < scroll->minimum)
        return scroll->minimum;
    return value;
}

// Expects a state row; its callers check the kind first. The index wraps: with three states, 2
// goes forward to 0 and 0 goes back to 2. An index that no longer fits the list is brought back
// the same way.
void cConfigListBox::cycleState(ListItem* item, int direction)
{
    ConfigItemData* data = settingsOf(item);
    ConfigStateList* list = static_cast<ConfigStateList*>(data->payload);
    g_host.S_PlayInterfaceSound(SOUND_STATE, 1.0f, 1.0f);
    int count = list->states.count();
    int next = list->current + direction;
    if (direction > 0 && (next >= count || next < 0))
        next = 0;
    else if (direction < 0 && (next < 0 || next >= count))
        next = count - 1;
    // current must be stored before applyItem runs, since that method reads it to decide which
    // state to write.
    list->current = next;
    if (data->applyImmediately)
        applyItem(item);
}

void cConfigListBox::stepSlider(ListItem* item, float delta)
{
    ConfigItemData* data = settingsOf(item);
    ConfigScroll* scroll = static_cast<ConfigScroll*>(data->payload);
    g_host.S_PlayInterfaceSound(SOUND_STEP, 1.0f, 1.0f);
    // A step that overshoots stops at the bound: 9.5 plus 1 with a maximum of 10 gives 10. The
    // sound plays even when the value cannot move further.
    scroll->current = clampValue(scroll, scroll->current + delta);
    if (data->applyImmediately)
        applyItem(item);
}

void cConfigListBox::onMouse1Pressed(int x, int y)
{
    ListItem* item = getItem(hoveredIndex_);
    if (!item)
        return;
    // The start position also marks a drag as open: onMouseMoved treats 0 as no drag, and the
    // release sets it back to 0.
    dragStartX_ = x;
    ConfigItemData* data = settingsOf(item);
    if (!data || data->kind != CONFIG_SCROLL_ITEM || item->disabled)
        return;
    ConfigScroll* scroll = static_cast<ConfigScroll*>(data->payload);
    Columns col = columns(static_cast<float>(getAbsoluteX()));
    // Uses the same geometry as the painting, so the areas tested below are those on the screen.
    // The press just records what was hit; the step itself comes in onMouse1Clicked and the drag
    // in onMouseMoved.
    Slider s = slider(scroll, col.width, col.valueLeft, static_cast<float>(rowTop(item->index)));
    knobXAtPress_ = truncPixel(s.knobLeft);
    int top = truncPixel(s.top);
    int thickness = truncPixel(s.thickness);
    scroll->leftPressed = isPointInRect(x, y, truncPixel(col.valueLeft), top, thickness, thickness);
    scroll->rightPressed =
        isPointInRect(x, y, truncPixel(col.valueLeft + s.span - s.thickness), top, thickness, thickness);
    scroll->knobPressed = isPointInRect(x, y, truncPixel(s.knobLeft), top, truncPixel(s.knobWidth), thickness);
}

void cConfigListBox::onMouse1Released(int, int)
{
    dragStartX_ = 0;
    knobXAtPress_ = 0;
    // Every slider, a disabled one too: a row disabled during a press must not keep a pressed
    // arrow that its next click would step.
    for (int i = 0; i < items_.count(); ++i) {
        ConfigItemData* data = settingsOf(getItem(i));
        if (!data || data->kind != CONFIG_SCROLL_ITEM)
            continue;
        ConfigScroll* scroll = static_cast<ConfigScroll*>(data->payload);
        scroll->leftPressed = false;
        scroll->rightPressed = false;
        scroll->knobPressed = false;
    }
}

void cConfigListBox::onMouse1Clicked()
{
    // A click takes the hovered row as the selection, which is what later lets the arrow keys act
    // on it.
    selectedIndex_ = hoveredIndex_ >= 0 ? hoveredIndex_ : -1;
    ListItem* item = getItem(selectedIndex_);
    ConfigItemData* data = settingsOf(item);
    if (!data)
        return;
    if (data->kind == CONFIG_STATE_ITEM) {
        cycleState(item, 1);
    } else if (data->kind == CONFIG_SCROLL_ITEM) {
        ConfigScroll* scroll = static_cast<ConfigScroll*>(data->payload);
        // Reads the flags set by the press, so the click has to be handled before onMouse1Released
        // clears them. A click on the knob or the track sets neither arrow and leaves the value
        // alone.
        if (scroll->leftPressed)
            stepSlider(item, -scroll->step);
        else if (scroll->rightPressed)
            stepSlider(item, scroll->step);
    }
}

void cConfigListBox::onMouse2Clicked()
{
    selectedIndex_ = hoveredIndex_ >= 0 ? hoveredIndex_ : -1;
    ListItem* item = getItem(selectedIndex_);
    ConfigItemData* data = settingsOf(item);
    // The second button steps a state row backwards; sliders and separators are selected but not
    // changed.
    if (data && data->kind == CONFIG_STATE_ITEM)
        cycleState(item, -1);
}

void cConfigListBox::onMouseLeft()
{
    cListBox::onMouseLeft();
}

void cConfigListBox::onMouseMoved(int x, int y)
{
    // The base class goes first because the lines below compare with the hovered row. Moving to
    // another row drops the selection, so the arrow keys cannot change a row the pointer has left.
    cListBox::onMouseMoved(x, y);
    if (hoveredIndex_ != selectedIndex_)
        selectedIndex_ = -1;
    if (!mouse1Held_ || dragStartX_ == 0)
        return;
    Columns col = columns(static_cast<float>(getAbsoluteX()));
    // Looks for the slider whose knob was pressed rather than the hovered one, so a drag goes on
    // when the pointer strays onto another row.
    for (int i = 0; i < items_.count(); ++i) {
        ListItem* item = getItem(i);
        ConfigItemData* data = settingsOf(item);
        if (!data || data->kind != CONFIG_SCROLL_ITEM)
            continue;
        ConfigScroll* scroll = static_cast<ConfigScroll*>(data->payload);
        if (!scroll->knobPressed)
            continue;
        Slider s = slider(scroll, col.width, col.valueLeft, static_cast<float>(rowTop(item->index)));
        // Distance of the knob's left edge from the track's start, keeping the point where the
        // knob was grabbed. With the knob at 156, the track at 100 and the pointer moved from 160
        // to 170, it is 156 + 10 - 100 = 66.
        float offset = static_cast<float>(knobXAtPress_) + static_cast<float>(x - dragStartX_) -
                       static_cast<float>(truncPixel(col.valueLeft + s.thickness));
        // A track no longer than the knob maps no pointer position; the value only stays in range.
        float room = s.length - s.knobWidth;
        float value = scroll->current;
        // The reverse of the knob position in slider(): an offset of 66 in a room of 81 over 0 to
        // 10 gives about 8.15. The result is not rounded to the step, and an offset beyond either
        // end is held by clampValue.
        if (room > 0.0f)
            value = scroll->minimum + offset / room * (scroll->maximum - scroll->minimum);
        scroll->current = clampValue(scroll, value);
        if (data->applyImmediately)
            applyItem(item);
    }
}

bool cConfigListBox::onKeyPressed(int key)
{
    // The arrow keys need a row that is both selected by a click and still under the pointer;
    // otherwise item is null and the key goes to the list box.
    ListItem* item = selectedIndex_ >= 0 && selectedIndex_ == hoveredIndex_ ? getItem(selectedIndex_) : nullptr;
    ConfigItemData* data = settingsOf(item);
    if (data && (key == KEY_LEFT || key == KEY_RIGHT)) {
        if (data->kind == CONFIG_STATE_ITEM) {
            cycleState(item, key == KEY_RIGHT ? 1 : -1);
            return true;
        }
        if (data->kind == CONFIG_SCROLL_ITEM) {
            float step = static_cast<ConfigScroll*>(data->payload)->step;
            // Left and right move by the row's own step, through the same method as the arrow
            // buttons, so clamping, sound and immediate writing are the same.
            stepSlider(item, key == KEY_RIGHT ? step : -step);
            return true;
        }
    }
    return cListBox::onKeyPressed(key);
}

bool cConfigListBox::onKeyReleased(int key)
{
    ListItem* item = selectedIndex_ >= 0 && selectedIndex_ == hoveredIndex_ ? getItem(selectedIndex_) : nullptr;
    ConfigItemData* data = settingsOf(item);
    // Claims the release of the keys whose press onKeyPressed handled for this row, so the list
    // box does not act on them. Separators are left out in both methods.
    if (data && data->kind != CONFIG_SEPARATOR && (key == KEY_LEFT || key == KEY_RIGHT))
        return true;
    return cListBox::onKeyReleased(key);
}

}  // namespace wdg
