// The single-line text field: a growable byte buffer with a caret, a selection, a maximum
// length, read-only and digits-only modes, clipboard copy, cut and paste, and an undo history
// of ten recycled snapshots in which runs of typing and of deleting are one step each.
#ifndef WDG_CTEXTINPUT_H
#define WDG_CTEXTINPUT_H

#include "cPanel.h"
#include "value_result.h"

namespace wdg {

class cTextInput : public ITextInput, public cPanel {
public:
    // What an undo entry recorded.
    enum {
        UNDO_EDIT = 0,    // a paste or a deleted selection: never merged
        UNDO_TYPING = 1,  // a run of typed characters
        UNDO_DELETE = 2,  // a run of single-character deletions
        UNDO_UNDO = 3,    // the text as it was before an undo
    };
    enum { UNDO_ENTRIES = 10, GROWTH = 32, DEFAULT_MAX_LENGTH = 255, MAX_CHARACTER = 255 };
    enum { ALIGN_LEFT = 0, ALIGN_RIGHT = 1, ALIGN_CENTER = 2 };
    enum { VALIGN_TOP = 0, VALIGN_CENTER = 1, VALIGN_BOTTOM = 2 };

    cTextInput(int x, int y, int w, int h);
    ~cTextInput() override;

    IWidget* getWidget() override;
    IPanel* getPanel() override;
    const char* getText() override;
    void setText(const char* text) override;
    WDG_VALUE_OVERRIDE(Color, getTextColor);
    void setTextColor(Color colour) override;
    int getTextSchemeColor() override;
    void setTextSchemeColor(int index) override;
    int getHorizontalAlignment() override;
    void setHorizontalAlignment(int alignment) override;
    int getVerticalAlignment() override;
    void setVerticalAlignment(int alignment) override;
    int getPadding() override;
    void setPadding(int padding) override;
    bool isReadOnly() override;
    void setReadOnly(bool readOnly) override;
    int getMaxLength() override;
    void setMaxLength(int length) override;
    bool isDigitsOnly() override;
    void setDigitsOnly(bool digitsOnly) override;

    void onMouse1Pressed(int x, int y) override;   // places the caret, with the focus
    void onMouse1Released(int x, int y) override;  // ends a drag
    void onMouseMoved(int x, int y) override;      // drag selection
    void onMouse1DoubleClicked() override;         // selects all
    void onMouseEntered() override;                // text-entry mode on, when editable
    void onMouseLeft() override;                   // text-entry mode off
    void onScrollBarChanged(IScrollBar* scrollBar, float value) override;
    bool onKeyPressed(int key) override;
    bool onKeyReleased(int key) override;
    bool onChar(int character) override;
    void onFocusGained() override;                 // shows the caret and selects all
    void onFocusLost() override;                   // shows the text from its start

    void update(float frameTime) override;         // the caret blink
    void paintBackground() override;
    void paintForeground() override;

    // The editing core.
    void insertChar(int character);
    void insertString(const char* text);
    void deleteBackward();
    void deleteForward();
    void deleteSelection();
    void selectAll();
    void copySelection();
    void paste();
    void cut();
    void undo();
    void redo();
    void scrollToCaret();
    void setCaretFromX(int x);

    int length() const { return length_; }
    int capacity() const { return capacity_; }
    int caret() const { return caret_; }
    int selectionStart() const { return selectionStart_; }
    int selectionLength() const { return selectionLength_; }
    int dragAnchor() const { return dragAnchor_; }
    float scroll() const { return scroll_; }
    float caretAlpha() const { return caretAlpha_; }
    int undoCount() const;   // entries on the undo list
    int spareCount() const;  // entries on the spare list

private:
    struct UndoEntry {
        int32_t kind;
        char* snapshot;  // the whole text before the edit, or none
        UndoEntry* next;
    };

    // Editing: not read-only and holding the keyboard focus.
    bool editing();
    // The x advance of one character with the field's font.
    float advance(unsigned char character);
    // From the field's left edge to where the text starts, for a measured text width.
    float textOffset(float textWidth);
    float measureWidth(int mode);
    // Moves the first `keep` characters of the text into a new zero-filled block that holds
    // newCapacity characters; false, with nothing changed, when the host gives no block.
    bool moveText(int newCapacity, int keep);
    // Replaces the text with a snapshot, the buffer growing to hold it within the maximum.
    void restoreSnapshot(const char* snapshot);
    // Brings the caret, the selection and the drag anchor within the text.
    void clampToText();
    // The selection as it lies within the text.
    void selectionSpan(int* start, int* count);

    void pushUndo(int kind);
    void clearUndo();
    // Unlinks and returns the last entry of a list, or null for an empty list.
    static UndoEntry* takeLast(UndoEntry** head);
    static void moveHead(UndoEntry** from, UndoEntry** to);

    char* buffer_ = nullptr;
    Color textColor_{255, 255, 255, 255};
    int32_t textScheme_ = SC_TEXT;
    int32_t horizontalAlignment_ = ALIGN_LEFT;
    int32_t verticalAlignment_ = VALIGN_CENTER;
    int32_t length_ = 0;
    int32_t capacity_ = 0;
    int32_t inset_;
    bool readOnly_ = false;
    float caretAlpha_ = 0.0f;
    float blinkSpeed_ = 2.0f;
    bool caretRising_ = true;
    int32_t caret_ = 0;
    int32_t selectionStart_ = 0;
    int32_t selectionLength_ = 0;
    float scroll_ = 0.0f;
    int32_t dragAnchor_ = -1;
    int32_t maxLength_ = DEFAULT_MAX_LENGTH;
    UndoEntry* undoHead_ = nullptr;
    UndoEntry* spareHead_ = nullptr;
    bool digitsOnly_ = false;
};

}  // namespace wdg

#endif
