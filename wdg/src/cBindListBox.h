// The list for editing the host's key bindings. Each row is a binding (one console command and
// up to two keys) or a separator heading, made so by the record hung on the row's data pointer.
// Activating the selected row again makes it wait; the next key released or mouse button
// clicked becomes one of its keys and is taken from every other binding. buildCommands turns
// the edits into "unbind" and "bind" console lines that the host reads back and executes.
#ifndef WDG_CBINDLISTBOX_H
#define WDG_CBINDLISTBOX_H

#include "cListBox.h"
#include "value_result.h"

namespace wdg {

// One binding's keys: as the host had them when last read (bound) and as edited. 0 is no key.
struct KeyBinding {
    int32_t boundKey1;
    int32_t key1;
    int32_t boundKey2;
    int32_t key2;
    char* command;  // host copy of the console command
};
static_assert(offsetof(KeyBinding, boundKey1) == 0 && offsetof(KeyBinding, key1) == 4 &&
              offsetof(KeyBinding, boundKey2) == 8 && offsetof(KeyBinding, key2) == 12 &&
              offsetof(KeyBinding, command) == 16 && sizeof(KeyBinding) == 20);

enum eBindItemKind : int32_t { BIND_ITEM_BINDING = 0, BIND_ITEM_SEPARATOR = 1 };

// The record on a row's data pointer; each record is one host block (tag 16).
struct BindItemData {
    int32_t kind;         // eBindItemKind; never changes once set
    KeyBinding* binding;  // null for a separator
};
static_assert(offsetof(BindItemData, kind) == 0 && offsetof(BindItemData, binding) == 4 &&
              sizeof(BindItemData) == 8);

// Sizes of the build buffer of the command text and of one formatted line, terminators included.
enum { BIND_COMMANDS_SIZE = 32768, BIND_LINE_SIZE = 512 };

class cBindListBox : public IBindListBox, public cListBox {
public:
    cBindListBox(float rowHeight, int scrollFlags, int x, int y, int w, int h);
    // Releases the command text and every binding's record and command, then the rows go with
    // the list box.
    ~cBindListBox() override;

    IWidget* getWidget() override;
    IPanel* getPanel() override;
    IListBox* getListBox() override;
    WDG_VALUE_OVERRIDE(Color, getSeparatorColor);
    void setSeparatorColor(Color colour) override;
    WDG_VALUE_OVERRIDE(Color, getWaitingColor);
    void setWaitingColor(Color colour) override;
    eSchemeColor getSeparatorSchemeColor() override;
    void setSeparatorSchemeColor(eSchemeColor index) override;
    eSchemeColor getWaitingSchemeColor() override;
    void setWaitingSchemeColor(eSchemeColor index) override;
    const char* getCommands() override;
    void addItemBind(const char* itemName, const char* command) override;
    void addItemSeparator(const char* itemName) override;
    void readSettings() override;
    void buildCommands() override;

    // Gives the key to the waiting row, taking it from every other binding.
    void assignKey(int key);
    int getWaitingIndex() const { return waitingIndex_; }

    using cListBox::removeItem;
    void clear() override;                       // also the command text and every binding
    void removeItem(int index) override;         // also the row's binding
    void paintItem(ListItem* item, int x, int y, float alpha) override;  // name and key column
    void paintItemBackground(ListItem* item, int x, int y, float alpha) override;
    void updateLayout() override;                // twice the widest row: names and keys

    void onMouse1Clicked() override;             // selects, starts waiting, or assigns 178
    void onMouse2Clicked() override;             // assigns 179 while waiting
    bool onKeyPressed(int key) override;         // every key while waiting
    bool onKeyReleased(int key) override;        // while waiting: Escape cancels, others assign

protected:
    int horizontalNeed() override;               // twice the widest row: names and keys

private:
    // The row's binding, or null for a separator or a row without a record.
    static KeyBinding* bindingOf(ListItem* item);
    // Reads the command's first two keys from the host into both the bound and the edited keys.
    static void readKeys(KeyBinding* binding);
    // Releases a binding row's command and binding block; the data block stays with the row.
    static void releaseBinding(ListItem* item);
    void releaseCommands();

    char* commands_ = nullptr;
    Color separatorColor_{100, 100, 255, 255};
    Color waitingColor_{100, 255, 100, 255};
    eSchemeColor separatorScheme_ = SC_SEPARATOR;
    eSchemeColor waitingScheme_ = SC_ACTIVE;
    int32_t waitingIndex_ = -1;
};

}  // namespace wdg

#endif
