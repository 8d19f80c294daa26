/*
 * Edits key bindings in list rows and turns the changes into console text. A row is found by name
 * and given a record; for a binding, readKeys then fills both its bound and its edited keys from
 * the host. Input changes only the edited keys, through assignKey, and buildCommands compares the
 * two sets slot by slot. Nothing here copies edited keys back to the bound ones, so readSettings
 * must run once the host has executed the text. waitingIndex_ links input, painting and row
 * removal.
 */
#include "cBindListBox.h"
#include "cPaintCache.h"

#include <cstring>

#include "baselib.h"
#include "cScrollBar.h"
#include "draw.h"
#include "host.h"
#include "keys.h"
#include "metrics.h"

namespace wdg {

// The atlas picture of a row fill, and the alignment code that centres a text in its box.
enum { PIC_ROW = 17, ALIGN_CENTRE = 2 };

static const int ALL_CHARS = -1;

// Lengths of the fixed parts of the two console lines.
static const char UNBIND_FORMAT[] = "unbind %s\n";
static const char BIND_FORMAT[] = "bind %s \"%s\"\n";
enum {
    UNBIND_FIXED_LENGTH = 8,  // "unbind " and the newline
    BIND_FIXED_LENGTH = 9,    // "bind ", the space and two quotes, and the newline
};

// A key name goes into the console line unquoted: it must stay one word that ends nowhere
// early, so it holds no space or control character, no quote, no ';' and no "//".
static bool isSafeKeyName(const char* name)
{
    for (const char* p = name; *p; ++p) {
        // As a signed char, a byte above 0x7F would be negative and fail the test against ' ';
        // unsigned, it passes.
        unsigned char c = static_cast<unsigned char>(*p);
        // p[1] is at worst the terminator, so a key named "/" passes while "//" does not.
        if (c <= ' ' || c == 0x7F || c == '"' || c == ';' || (c == '/' && p[1] == '/'))
            return false;
    }
    return true;
}

// A command goes between quotes: it must not close them or end the line.
static bool isSafeCommand(const char* command)
{
    for (const char* p = command; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        // Spaces and ';' pass here, unlike in a key name, because the quotes hold the command
        // together.
        if (c < ' ' || c == '"')
            return false;
    }
    return true;
}

// The host's name of a key; "" for none.
static const char* keyName(int key)
{
    const char* name = g_host.Key_GetKeyName(key);
    // Callers can print the result or test its first character without a null check.
    return name ? name : "";
}

// The console text being built: lines are appended whole or not at all.
namespace {
struct CommandText {
    char* buffer;
    int used = 0;
    bool unsafe = false;  // a line was left out for its key name or command
    bool full = false;    // a line was left out for want of room

    void append(const char* line, int length)
    {
        // One byte stays reserved for the terminator: with 32760 bytes used, a line of 7 still
        // fits and one of 8 sets full. A shorter line may still be added after one was left out.
        if (length > BIND_COMMANDS_SIZE - 1 - used) {
            full = true;
            return;
        }
        std::memcpy(buffer + used, line, static_cast<size_t>(length));
        used += length;
        buffer[used] = '\0';
    }
};
}  // namespace

cBindListBox::cBindListBox(float rowHeight, int scrollFlags, int x, int y, int w, int h)
    : cListBox(rowHeight, scrollFlags, x, y, w, h)
{
    // Binding names stand right-aligned against the key column.
    horizontalAlignment_ = 1;
}

cBindListBox::~cBindListBox()
{
    // Once this destructor ends, the base class can no longer reach this override, so the bindings
    // must be released here, while their rows still exist.
    cBindListBox::clear();
}

IWidget* cBindListBox::getWidget() { return cListBox::getWidget(); }
IPanel* cBindListBox::getPanel() { return this; }
IListBox* cBindListBox::getListBox() { return this; }
Color cBindListBox::getSeparatorColor() { return separatorColor_; }
void cBindListBox::setSeparatorColor(Color colour) { markPaintDirty(); separatorColor_ = colour; }
Color cBindListBox::getWaitingColor() { return waitingColor_; }
void cBindListBox::setWaitingColor(Color colour) { markPaintDirty(); waitingColor_ = colour; }
eSchemeColor cBindListBox::getSeparatorSchemeColor() { return separatorScheme_; }
void cBindListBox::setSeparatorSchemeColor(eSchemeColor index) { markPaintDirty(); separatorScheme_ = index; }
eSchemeColor cBindListBox::getWaitingSchemeColor() { return waitingScheme_; }
void cBindListBox::setWaitingSchemeColor(eSchemeColor index) { markPaintDirty(); waitingScheme_ = index; }
const char* cBindListBox::getCommands() { return commands_; }

// A null item gives null, so callers can pass getItem's result straight in.
KeyBinding* cBindListBox::bindingOf(ListItem* item)
{
    auto* data = item ? static_cast<BindItemData*>(item->data) : nullptr;
    return data && data->kind == BIND_ITEM_BINDING ? data->binding : nullptr;
}

void cBindListBox::readKeys(KeyBinding* binding)
{
    binding->key1 = binding->boundKey1 = g_host.Key_FindBoundKey(-1, binding->command);
    // The second search starts from the key the first one found. Afterwards edited and bound keys
    // are equal, so buildCommands writes nothing for this binding until an edit.
    binding->key2 = binding->boundKey2 = g_host.Key_FindBoundKey(binding->key1, binding->command);
}

void cBindListBox::releaseBinding(ListItem* item)
{
    KeyBinding* binding = bindingOf(item);
    if (!binding)
        return;
    // The command goes first, because its pointer lives in the block freed next.
    if (binding->command)
        g_host.Mem_FreeString(&binding->command);
    g_host.Mem_FreeBlock(binding);
    // With the pointer cleared, bindingOf returns null for this row and a second release does
    // nothing.
    static_cast<BindItemData*>(item->data)->binding = nullptr;
}

// A pointer handed out by getCommands ends here, so callers must be done with it before the next
// buildCommands or clear.
void cBindListBox::releaseCommands()
{
    if (commands_)
        g_host.Mem_FreeString(&commands_);
    commands_ = nullptr;
}

// Makes the named row a binding, or gives an existing binding a new command. In both cases the
// keys are read again from the host, which drops any edits to them. An unknown name changes
// nothing.
void cBindListBox::addItemBind(const char* itemName, const char* command)
{
    markPaintDirty();
    ListItem* item = findItem(itemName);
    if (!item)
        return;
    if (!command) {
        g_host.Com_ReportError(0, "cBindListBox::addItemBind with NULL command");
        return;
    }
    auto* data = static_cast<BindItemData*>(item->data);
    // Records that this call created both blocks, so a failed command copy can undo them. A
    // binding that existed before keeps its old command instead. Either way no binding is left
    // without a command.
    bool made = false;
    if (!data) {
        data = static_cast<BindItemData*>(g_host.Mem_AllocTagged(sizeof(BindItemData), TAG_WIDGET, 0, 0));
        if (!data)
            return;
        auto* binding = static_cast<KeyBinding*>(g_host.Mem_AllocTagged(sizeof(KeyBinding), TAG_WIDGET, 0, 0));
        if (!binding) {
            // A record of binding kind is hung on the row only when it has its KeyBinding block.
            g_host.Mem_FreeBlock(data);
            return;
        }
        *binding = KeyBinding{0, 0, 0, 0, nullptr};
        *data = BindItemData{BIND_ITEM_BINDING, binding};
        item->data = data;
        made = true;
    }
    // A separator stays a separator; the kind is fixed by the first call for the row.
    if (data->kind != BIND_ITEM_BINDING) {
        g_host.Com_ReportError(0, "cBindListBox::addItemBind for non-bind item");
        return;
    }
    KeyBinding* binding = data->binding;
    // The new copy is made before the old one goes.
    char* copy = g_host.Mem_CopyString(command);
    if (!copy) {
        if (made) {
            g_host.Mem_FreeBlock(binding);
            g_host.Mem_FreeBlock(data);
            item->data = nullptr;
        }
        return;
    }
    if (binding->command)
        g_host.Mem_FreeString(&binding->command);
    binding->command = copy;
    readKeys(binding);
}

// Calling this again for a separator changes nothing, and a binding row keeps its keys and command
// after the error report.
void cBindListBox::addItemSeparator(const char* itemName)
{
    markPaintDirty();
    ListItem* item = findItem(itemName);
    if (!item)
        return;
    auto* data = static_cast<BindItemData*>(item->data);
    if (!data) {
        data = static_cast<BindItemData*>(g_host.Mem_AllocTagged(sizeof(BindItemData), TAG_WIDGET, 0, 0));
        if (!data)
            return;
        *data = BindItemData{BIND_ITEM_SEPARATOR, nullptr};
        item->data = data;
    }
    if (data->kind != BIND_ITEM_SEPARATOR)
        g_host.Com_ReportError(0, "cBindListBox::addItemSeparator for non-separator item");
}

// Drops every edit, because bound and edited keys become equal again. A row that is waiting goes
// on waiting.
void cBindListBox::readSettings()
{
    markPaintDirty();
    for (int i = 0; i < items_.count(); ++i)
        if (KeyBinding* binding = bindingOf(getItem(i)))
            readKeys(binding);
}

void cBindListBox::assignKey(int key)
{
    KeyBinding* waiting = bindingOf(getItem(waitingIndex_));
    if (!waiting)
        return;
    // Giving a row a key it already has just ends the wait, with no change and no sound.
    if (key == waiting->key1 || key == waiting->key2) {
        waitingIndex_ = -1;
        return;
    }
    // The waiting row is visited too, but the test above has shown that it does not hold the key.
    for (int i = 0; i < items_.count(); ++i) {
        KeyBinding* binding = bindingOf(getItem(i));
        if (!binding)
            continue;
        if (binding->key2 == key) {
            binding->key2 = 0;
        } else if (binding->key1 == key) {
            // The second key moves up so that key2 is not left set alone; paintItem draws no keys
            // when key1 is 0. Taking 9 from the keys 9 and 4 leaves 4 and 0.
            binding->key1 = binding->key2;
            binding->key2 = 0;
        }
    }
    // The first free slot is filled; when both are taken the older key drops out. Adding 9 to keys
    // 5 and 7 gives 7 and 9.
    if (waiting->key1 == 0) {
        waiting->key1 = key;
    } else {
        if (waiting->key2 != 0)
            waiting->key1 = waiting->key2;
        waiting->key2 = key;
    }
    waitingIndex_ = -1;
    g_host.S_PlayInterfaceSound("wdg/click2.wav", 1.0f, 1.0f);
}

// Writes one line for each slot that lost a key and one for each that gained one. The bound keys
// are left alone, so a second call without further edits builds the same text.
void cBindListBox::buildCommands()
{
    markPaintDirty();
    // The old text goes before the allocation, so if that fails getCommands returns null, not
    // outdated lines.
    releaseCommands();
    CommandText text;
    text.buffer = static_cast<char*>(g_host.Mem_AllocTagged(BIND_COMMANDS_SIZE, TAG_COMMAND_TEXT, 0, 0));
    if (!text.buffer)
        return;
    text.buffer[0] = '\0';
    char line[BIND_LINE_SIZE];

    // Keys that leave a command: every "unbind" line comes before every "bind" line.
    for (int i = 0; i < items_.count(); ++i) {
        KeyBinding* b = bindingOf(getItem(i));
        if (!b)
            continue;
        // Slots are compared by position, so a key that only moved up counts as both lost and
        // gained. Bound keys 5 and 7 edited to 7 and 0 give unbinds for 5 and 7, then a bind for
        // 7; the opposite order would leave 7 unbound.
        const int pairs[2][2] = {{b->boundKey1, b->key1}, {b->boundKey2, b->key2}};
        for (const auto& pair : pairs) {
            if (pair[1] == pair[0])
                continue;
            const char* name = keyName(pair[0]);
            if (!*name)
                continue;
            // A name may have at most 512 - 1 - 8 = 503 characters, so the finished line and its
            // terminator fit the buffer.
            if (!isSafeKeyName(name) || std::strlen(name) > BIND_LINE_SIZE - 1 - UNBIND_FIXED_LENGTH) {
                text.unsafe = true;
                continue;
            }
            text.append(line, Lb_Sprintf(line, sizeof line, UNBIND_FORMAT, name));
        }
    }
    // Keys that come to a command.
    for (int i = 0; i < items_.count(); ++i) {
        KeyBinding* b = bindingOf(getItem(i));
        if (!b)
            continue;
        const int pairs[2][2] = {{b->boundKey1, b->key1}, {b->boundKey2, b->key2}};
        for (const auto& pair : pairs) {
            // A slot that was emptied needs only its unbind line.
            if (pair[1] == pair[0] || pair[1] <= 0)
                continue;
            const char* name = keyName(pair[1]);
            if (!*name)
                continue;
            // A line that would not fit the line buffer whole is left out, never cut.
            size_t length = BIND_FIXED_LENGTH + std::strlen(name) + std::strlen(b->command);
            // For a key named F1 and the command "say hi" the length is 9 + 2 + 6 = 17; the limit
            // is 511. The command cannot be null, since addItemBind removes a new binding whose
            // copy failed.
            if (!isSafeKeyName(name) || !isSafeCommand(b->command) || length > BIND_LINE_SIZE - 1) {
                text.unsafe = true;
                continue;
            }
            text.append(line, Lb_Sprintf(line, sizeof line, BIND_FORMAT, name, b->command));
        }
    }
    // Each problem is reported once, after both passes, however many lines were left out; the
    // other lines stay in the text.
    if (text.unsafe)
        g_host.Com_ReportError(0, "cBindListBox::buildCommands: left out a line whose key name or command "
                                  "would not stay one console command");
    if (text.full)
        g_host.Com_ReportError(0, "cBindListBox::buildCommands: command text full, lines left out");
    // The result must be a host string, because releaseCommands frees it with Mem_FreeString.
    commands_ = g_host.Mem_CopyString(text.buffer);
    g_host.Mem_FreeBlock(text.buffer);
}

void cBindListBox::clear()
{
    markPaintDirty();
    releaseCommands();
    // The bindings are reachable only through their rows, so they go before cListBox::clear takes
    // the rows.
    for (int i = 0; i < items_.count(); ++i)
        releaseBinding(getItem(i));
    // A wait ends with its row: a row added later at that position was never activated.
    waitingIndex_ = -1;
    cListBox::clear();
}

// An index without a row changes nothing. With row 5 waiting, removing row 2 moves the wait to 4,
// the same row's new position.
void cBindListBox::removeItem(int index)
{
    markPaintDirty();
    ListItem* item = getItem(index);
    if (!item)
        return;
    // This must come before the base call, which takes away the row that leads to the binding.
    releaseBinding(item);
    // The wait stays with its row as later rows move up, and ends when its row goes.
    if (waitingIndex_ == index)
        waitingIndex_ = -1;
    else if (waitingIndex_ > index)
        --waitingIndex_;
    cListBox::removeItem(index);
}

// ---- layout -----------------------------------------------------------------------------

int cBindListBox::horizontalNeed()
{
    // Must match the width that updateLayout passes to the horizontal bar. A widest row of 100
    // with a padding of 4 needs 216.
    return 2 * widestRow() + 4 * padding_;
}

void cBindListBox::updateLayout()
{
    // The vertical bar is the list box's; the horizontal one counts the key column too.
    cListBox::updateLayout();
    // Set after the base layout so that the doubled value stands. It is needed even without a
    // horizontal bar, because paintItem halves it to place the key column.
    contentWidth_ = 2 * widestRow();
    if (!horizontalBar_)
        return;
    layoutHorizontalBar(contentWidth_ + 4 * padding_);
}

// ---- painting ---------------------------------------------------------------------------

void cBindListBox::paintItemBackground(ListItem* item, int x, int y, float alpha)
{
    auto* data = static_cast<BindItemData*>(item->data);
    if (!data)
        return;
    // Ordinary binding rows keep the list's own fill. A row without a record has already been left
    // unpainted.
    if (data->kind != BIND_ITEM_SEPARATOR && item->index != waitingIndex_) {
        cListBox::paintItemBackground(item, x, y, alpha);
        return;
    }
    // A separator shows the list's background; the waiting row its own fill.
    if (data->kind == BIND_ITEM_SEPARATOR)
        setPairColor(background_, backgroundScheme_, alpha);
    else
        setPairColor(waitingColor_, waitingScheme_, alpha);
    // The fill ignores horizontalOffset_, so it covers the row's visible width however far the
    // text is scrolled.
    drawTexturedRectInternal(PIC_ROW, x, y, x + width_, truncPixel(static_cast<float>(y) + rowHeight_));
}

void cBindListBox::paintItem(ListItem* item, int x, int y, float alpha)
{
    auto* data = static_cast<BindItemData*>(item->data);
    if (!font_.isValid() || !data)
        return;
    // Centres the text vertically: a text 12 high in a row of 20 at y 100 starts at 104.
    float textY = (rowHeight_ - item->height) * 0.5f + static_cast<float>(y);
    float textX = static_cast<float>(x + padding_) - horizontalOffset_;
    int avail = width_ - 2 * padding_;
    // Each column gets half of the wider of the visible and the content width. With width 300,
    // padding 5 and content 400, half is 200; with content 200 it is 145.
    float half = static_cast<float>(avail > contentWidth_ ? avail : contentWidth_) * 0.5f;
    // An empty hover colour turns hover highlighting off, and the row keeps its normal text
    // colour.
    bool hoverText = !resolveColor(hoverTextColor_, hoverTextScheme_).isEmpty();
    bool hovered = hoverText && item->index == hoveredIndex_;
    const char* name = item->displayText;

    if (data->kind == BIND_ITEM_SEPARATOR) {
        if (name) {
            setPairColor(separatorColor_, separatorScheme_, alpha);
            // The heading's box spans both columns, where a binding's name gets only the left one.
            drawStringInBox(font_, textX, textY, 2.0f * half, name, ALIGN_CENTRE, ALL_CHARS);
        }
    } else if (name) {
        if (hovered)
            setPairColor(hoverTextColor_, hoverTextScheme_, alpha);
        else
            setPairColor(textColor_, textScheme_, alpha);
        drawStringInBox(font_, textX, textY, half, name, horizontalAlignment_, ALL_CHARS);
    }

    // The name box ends at padding + half, so the keys start two paddings after it. With one more
    // padding at the right edge, this makes up the four paddings of horizontalNeed.
    float keysX = static_cast<float>(x) + half + static_cast<float>(3 * padding_) - horizontalOffset_;
    // The prompt replaces the keys, so a waiting row does not show what it had before.
    if (item->index == waitingIndex_) {
        if (hoverText)
            setPairColor(hoverTextColor_, hoverTextScheme_, alpha);
        else
            setPairColor(textColor_, textScheme_, alpha);
        drawString(font_, keysX, textY, "???");
        return;
    }
    // Separators have no key column and stop here.
    KeyBinding* binding = data->kind == BIND_ITEM_BINDING ? data->binding : nullptr;
    if (!binding || binding->key1 == 0)
        return;
    if (hovered)
        setPairColor(hoverTextColor_, hoverTextScheme_, alpha);
    else
        setPairColor(textColor_, textScheme_, alpha);
    if (binding->key2 != 0) {
        char keys[BIND_LINE_SIZE];
        Lb_Sprintf(keys, sizeof keys, "%s, %s", keyName(binding->key1), keyName(binding->key2));
        drawString(font_, keysX, textY, keys);
    } else {
        drawString(font_, keysX, textY, keyName(binding->key1));
    }
}

// ---- input ------------------------------------------------------------------------------

void cBindListBox::onMouse1Clicked()
{
    // Clicking another row cancels a wait, so the left button becomes a key only when the click
    // lands on the selected row while a wait is on.
    if (hoveredIndex_ != selectedIndex_) {
        waitingIndex_ = -1;
        selectedIndex_ = hoveredIndex_;
        g_host.S_PlayInterfaceSound("wdg/click3.wav", 1.0f, 1.0f);
    } else if (waitingIndex_ < 0) {
        waitingIndex_ = selectedIndex_;
        g_host.S_PlayInterfaceSound("wdg/click1.wav", 1.0f, 1.0f);
    } else {
        assignKey(KEY_MOUSE1);
    }
}

void cBindListBox::onMouse2Clicked()
{
    // Without a wait, this button does nothing in the list.
    if (waitingIndex_ >= 0)
        assignKey(KEY_MOUSE2);
}

bool cBindListBox::onKeyPressed(int key)
{
    // The key is assigned on release, so its press is swallowed here to keep cListBox from acting
    // on it as well.
    if (waitingIndex_ >= 0)
        return true;
    return cListBox::onKeyPressed(key);
}

bool cBindListBox::onKeyReleased(int key)
{
    if (waitingIndex_ < 0)
        return cListBox::onKeyReleased(key);
    // Escape cancels the wait, so it cannot be assigned to a row through this list.
    if (key == KEY_ESCAPE)
        waitingIndex_ = -1;
    else
        assignKey(key);
    return true;
}

}  // namespace wdg
