/*
 * Edits a single line of one-byte characters in a growable host buffer, with caret, selection,
 * clipboard, undo and sideways scrolling. Key, character and mouse events move the caret or call
 * the insert and delete methods, which take a snapshot where a new undo step begins, change the
 * buffer and keep the caret in view for painting. They share one invariant: the block has at least
 * capacity_ + 1 bytes and is zero from length_ up to capacity_, while a null buffer goes with zero
 * length and capacity. Undo entries circulate between two lists, the history and a spare list that
 * holds redo steps as well as free entries.
 */
#include "cTextInput.h"
#include "cPaintCache.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "cViewport.h"
#include "draw.h"
#include "host.h"
#include "keys.h"
#include "metrics.h"
#include "platform.h"

namespace wdg {


// The atlas picture of a field's background.
enum { PIC_FIELD = 18 };

// Measuring modes of the host's text functions.
enum { MEASURE_PLAIN = 0, MEASURE_EDITING = 1 };

// Action-signal event of Ctrl+D.
enum { EVENT_CTRL_D = 'd' };

// The undo entries are allocated here once and recycled from then on; later steps allocate just
// their snapshot strings. With no entries at all the field still edits, because pushUndo then
// returns without recording.
cTextInput::cTextInput(int x, int y, int w, int h)
    : cPanel(WDG_PANEL_FRAME | WDG_PANEL_TRACK_MOUSE | WDG_PANEL_FOCUSABLE, x, y, w, h),
      inset_(static_cast<int>(sx(4)))
{
    background_ = Color(255, 255, 255, 255);
    backgroundScheme_ = SC_BACKGROUND;
    // The foreground pair is the selection highlight.
    foreground_ = Color(50, 50, 200, 255);
    foregroundScheme_ = SC_SELECTION;
    tabIndex_ = viewport_->takeTabIndex();
    tabStop_ = true;
    // Zero-filled: kind 0, no snapshot. A block the host cannot give only shortens the history.
    for (int i = 0; i < UNDO_ENTRIES; ++i) {
        UndoEntry* entry = static_cast<UndoEntry*>(g_host.Mem_AllocTagged(sizeof(UndoEntry), TAG_WIDGET, 0, 0));
        if (!entry)
            break;
        entry->next = spareHead_;
        spareHead_ = entry;
    }
}

// Both lists are walked because an entry on the spare list may still own a redo snapshot.
// Snapshots come from Mem_CopyString and go back through Mem_FreeString, while the text and the
// entries are tagged blocks and go back through Mem_FreeBlock.
cTextInput::~cTextInput()
{
    if (buffer_)
        g_host.Mem_FreeBlock(buffer_);
    buffer_ = nullptr;
    for (UndoEntry** list : {&undoHead_, &spareHead_}) {
        while (UndoEntry* entry = *list) {
            *list = entry->next;
            if (entry->snapshot)
                g_host.Mem_FreeString(&entry->snapshot);
            g_host.Mem_FreeBlock(entry);
        }
    }
}

IWidget* cTextInput::getWidget() { return cPanel::getWidget(); }
IPanel* cTextInput::getPanel() { return this; }
// Hands out the live buffer, not a copy: it is null after setText with null or empty text, and the
// pointer goes stale as soon as an edit or setText replaces the block.
const char* cTextInput::getText() { return buffer_; }
Color cTextInput::getTextColor() { return textColor_; }
void cTextInput::setTextColor(Color colour) { markPaintDirty(); textColor_ = colour; }
int cTextInput::getTextSchemeColor() { return textScheme_; }
void cTextInput::setTextSchemeColor(int index) { markPaintDirty(); textScheme_ = index; }
int cTextInput::getHorizontalAlignment() { return horizontalAlignment_; }
void cTextInput::setHorizontalAlignment(int alignment) { markPaintDirty(); horizontalAlignment_ = alignment; }
int cTextInput::getVerticalAlignment() { return verticalAlignment_; }
void cTextInput::setVerticalAlignment(int alignment) { markPaintDirty(); verticalAlignment_ = alignment; }
int cTextInput::getPadding() { return inset_; }
void cTextInput::setPadding(int padding) { markPaintDirty(); inset_ = padding; }
bool cTextInput::isReadOnly() { return readOnly_; }
int cTextInput::getMaxLength() { return maxLength_; }
bool cTextInput::isDigitsOnly() { return digitsOnly_; }
void cTextInput::setDigitsOnly(bool digitsOnly) { markPaintDirty(); digitsOnly_ = digitsOnly; }

// Takes a read-only field out of the tab order and hides its caret. Selecting and copying go on
// working, since those paths do not test readOnly_. tabStop_ is overwritten in both directions.
void cTextInput::setReadOnly(bool readOnly)
{
    markPaintDirty();
    caretAlpha_ = 0.0f;
    readOnly_ = readOnly;
    tabStop_ = !readOnly;
}

// Counts the history, including the UNDO_UNDO entries that redo puts back on it.
int cTextInput::undoCount() const
{
    int n = 0;
    for (UndoEntry* e = undoHead_; e; e = e->next)
        ++n;
    return n;
}

// Counts free and redo entries together. An entry is on one list or the other, so this and
// undoCount add up to the number the constructor obtained.
int cTextInput::spareCount() const
{
    int n = 0;
    for (UndoEntry* e = spareHead_; e; e = e->next)
        ++n;
    return n;
}

// Restores the ranges after the text has shrunk. The start is clamped before the length because
// the length's limit depends on it: with 5 characters, start 3 and length 4 become 3 and 2. A drag
// anchor of -1 means no drag and passes through unchanged.
void cTextInput::clampToText()
{
    caret_ = std::clamp(caret_, 0, length_);
    selectionStart_ = std::clamp(selectionStart_, 0, length_);
    selectionLength_ = std::clamp(selectionLength_, 0, length_ - selectionStart_);
    if (dragAnchor_ > length_)
        dragAnchor_ = length_;
}

// Gives the selection cut to the current text without altering the fields, so that callers can
// index the buffer with the result.
void cTextInput::selectionSpan(int* start, int* count)
{
    *start = std::clamp(selectionStart_, 0, length_);
    *count = std::clamp(selectionLength_, 0, length_ - *start);
}

// Moves the first keep characters into a new block of newCapacity characters plus terminator. On
// failure it returns false with buffer, length and capacity untouched, which lets callers give up
// or fall back. A null buffer is allowed and yields an empty text, which is how the first
// insertion gets its block.
bool cTextInput::moveText(int newCapacity, int keep)
{
    // INT_MAX is refused because the terminator's extra byte would overflow the size.
    if (newCapacity < 0 || newCapacity == INT_MAX)
        return false;
    keep = std::clamp(keep, 0, std::min(length_, newCapacity));
    // The text goes through a temporary copy, taken before the old block is let go.
    char* copy = buffer_ ? g_host.Mem_CopyString(buffer_) : nullptr;
    char* block = static_cast<char*>(g_host.Mem_AllocTagged(newCapacity + 1, TAG_WIDGET, 0, 0));
    if (!block) {
        if (copy)
            g_host.Mem_FreeString(&copy);
        return false;
    }
    if (buffer_) {
        std::memcpy(block, copy ? copy : buffer_, static_cast<size_t>(keep));
        g_host.Mem_FreeBlock(buffer_);
    }
    if (copy)
        g_host.Mem_FreeString(&copy);
    // The host's blocks come zero-filled; the terminator and the free tail are made sure of.
    std::memset(block + keep, 0, static_cast<size_t>(newCapacity - keep) + 1);
    buffer_ = block;
    capacity_ = newCapacity;
    length_ = keep;
    return true;
}

// Replaces the whole text with the translated one, cut to maxLength_, and puts the caret at its
// end. Null or empty text leaves the field without a block; the next insertion allocates one.
void cTextInput::setText(const char* text)
{
    markPaintDirty();
    // The new text is copied before the old buffer goes: it may be that buffer itself.
    char* block = nullptr;
    int newLength = 0;
    int newCapacity = 0;
    if (text && *text) {
        const char* t = g_host.Lang_Translate(text);
        newLength = static_cast<int>(strnlen(t, static_cast<size_t>(maxLength_)));
        // Some room beyond the text saves a reallocation on the first keystrokes, but capacity
        // stays within the maximum.
        newCapacity = std::min(maxLength_, newLength + GROWTH);
        block = static_cast<char*>(g_host.Mem_AllocTagged(newCapacity + 1, TAG_WIDGET, 0, 0));
        // Without a block for it the field keeps its text, history and all.
        if (!block)
            return;
        std::memcpy(block, t, static_cast<size_t>(newLength));
        std::memset(block + newLength, 0, static_cast<size_t>(newCapacity - newLength) + 1);
    }
    // The history is dropped only once the new block is certain, since the steps belong to the
    // text being replaced.
    clearUndo();
    if (buffer_)
        g_host.Mem_FreeBlock(buffer_);
    buffer_ = block;
    capacity_ = block ? newCapacity : 0;
    length_ = block ? newLength : 0;
    caretAlpha_ = 0.0f;
    caret_ = length_;
    clampToText();
    scrollToCaret();
}

// Drops the history and, if the block is larger than the new maximum, cuts text and capacity down
// to it. A negative length counts as 0. Raising the maximum allocates nothing; the insert methods
// grow the buffer when they need to.
void cTextInput::setMaxLength(int length)
{
    markPaintDirty();
    clearUndo();
    maxLength_ = std::max(length, 0);
    if (!buffer_ || capacity_ <= maxLength_)
        return;
    int n = maxLength_;
    if (!moveText(n, std::min(length_, n))) {
        // Without a new block the text is cut where it lies.
        int keep = std::min(length_, n);
        // The wipe runs to the end of the old capacity, so the zero tail holds before capacity_ is
        // lowered. The block itself stays larger than capacity_ says.
        std::memset(buffer_ + keep, 0, static_cast<size_t>(capacity_ - keep) + 1);
        length_ = keep;
        capacity_ = n;
    }
    clampToText();
}

// Puts one character in at the caret, growing the buffer by at most GROWTH when it is full. It
// does not remove a selection; onChar does that first.
void cTextInput::insertChar(int character)
{
    // The buffer holds one byte a character and ends at the first zero byte.
    if (character <= 0 || character > MAX_CHARACTER)
        return;
    if (!buffer_ || length_ >= capacity_) {
        if (capacity_ >= maxLength_)
            return;  // full
        int grow = std::min(static_cast<int>(GROWTH), maxLength_ - capacity_);
        if (!moveText(capacity_ + grow, length_))
            return;
    }
    // A run of typed characters shares one step, whose snapshot is the text before the first of
    // them. Moving the caret does not end the run; a step of another kind does. This comes after
    // the growth above because pushUndo needs a buffer, even an empty one.
    if (!undoHead_ || undoHead_->kind != UNDO_TYPING)
        pushUndo(UNDO_TYPING);
    char c = static_cast<char>(character);
    if (caret_ >= length_) {
        caret_ = length_;
        buffer_[length_] = c;
        buffer_[length_ + 1] = '\0';
    } else {
        // The terminator need not move: the last character lands on index length_, and the byte
        // after it is already zero by the tail invariant.
        std::memmove(buffer_ + caret_ + 1, buffer_ + caret_, static_cast<size_t>(length_ - caret_));
        buffer_[caret_] = c;
    }
    ++length_;
    ++caret_;
    scrollToCaret();
    selectionStart_ = caret_;
}

// Inserts as much of the text as the maximum allows, as one undo step. With maximum and capacity
// both 10 and 8 characters present, a paste of 5 puts in its first 2.
void cTextInput::insertString(const char* text)
{
    if (!text || !*text)
        return;
    size_t textLength = std::strlen(text);
    // Lengths beyond int are capped; the cut to the free room below brings n down further.
    int n = textLength > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(textLength);
    if (!buffer_ || n > capacity_ - length_) {
        if (capacity_ >= maxLength_) {
            if (length_ >= capacity_)
                return;  // full
            n = capacity_ - length_;
        } else {
            // Growth covers at least the pasted length, though it stops at the maximum.
            // Subtracting the capacity from the maximum, not adding to it, keeps a huge n from
            // overflowing.
            int grow = std::min(std::max(n, static_cast<int>(GROWTH)), maxLength_ - capacity_);
            if (!moveText(capacity_ + grow, length_))
                return;
            // Whatever fits in the grown buffer goes in; only the maximum cuts the paste.
            n = std::min(n, capacity_ - length_);
        }
    }
    // Taken after any growth, so that the first insertion into an empty field also records a step
    // to return to.
    pushUndo(UNDO_EDIT);
    if (caret_ >= length_) {
        caret_ = length_;
        std::memcpy(buffer_ + length_, text, static_cast<size_t>(n));
        buffer_[length_ + n] = '\0';
    } else {
        std::memmove(buffer_ + caret_ + n, buffer_ + caret_, static_cast<size_t>(length_ - caret_));
        std::memcpy(buffer_ + caret_, text, static_cast<size_t>(n));
    }
    length_ += n;
    caret_ += n;
    scrollToCaret();
    selectionStart_ = caret_;
}

// Removes the character before the caret. Consecutive deletions in either direction share one undo
// step, as they use the same kind. In "abcd" with the caret at 3, the d moves to index 2 and the
// freed last byte is zeroed, giving "abd".
void cTextInput::deleteBackward()
{
    if (!buffer_ || caret_ <= 0 || caret_ > length_)
        return;
    if (!undoHead_ || undoHead_->kind != UNDO_DELETE)
        pushUndo(UNDO_DELETE);
    std::memmove(buffer_ + caret_ - 1, buffer_ + caret_, static_cast<size_t>(length_ - caret_));
    buffer_[length_ - 1] = '\0';
    --length_;
    --caret_;
    scrollToCaret();
    selectionStart_ = caret_;
    clampToText();
}

// Removes the character after the caret, which stays in place, so there is no need to scroll to
// it.
void cTextInput::deleteForward()
{
    if (!buffer_ || caret_ < 0 || caret_ >= length_)
        return;
    if (!undoHead_ || undoHead_->kind != UNDO_DELETE)
        pushUndo(UNDO_DELETE);
    std::memmove(buffer_ + caret_, buffer_ + caret_ + 1, static_cast<size_t>(length_ - caret_ - 1));
    buffer_[length_ - 1] = '\0';
    --length_;
    selectionStart_ = caret_;
    clampToText();
}

// Removes the selected span as an undo step of its own and leaves the caret where it began.
// Callers check for a non-empty selection first; an empty one would still record a step.
void cTextInput::deleteSelection()
{
    if (!buffer_ || selectionStart_ < 0 || selectionStart_ >= length_)
        return;
    int start, count;
    selectionSpan(&start, &count);
    pushUndo(UNDO_EDIT);
    int end = start + count;
    std::memmove(buffer_ + start, buffer_ + end, static_cast<size_t>(length_ - end));
    // Clears what the move left behind. Taking 3 characters from index 1 of "abcdef" brings "ef"
    // forward, and the last 3 bytes are zeroed to leave "aef".
    std::memset(buffer_ + length_ - count, 0, static_cast<size_t>(count));
    length_ -= count;
    selectionStart_ = std::min(start, length_);
    caret_ = selectionStart_;
    scrollToCaret();
    selectionLength_ = 0;
    clampToText();
}

void cTextInput::selectAll()
{
    selectionStart_ = 0;
    selectionLength_ = length_;
    caret_ = length_;
    scrollToCaret();
}

// The span is passed with its length, since the selected part is not terminated inside the buffer.
void cTextInput::copySelection()
{
    if (!buffer_)
        return;
    int start, count;
    selectionSpan(&start, &count);
    Plat_SetClipboardData(buffer_ + start, count);
}

// In a read-only field this is a plain copy. The copy must come first, because deleteSelection
// removes the characters and resets the selection.
void cTextInput::cut()
{
    if (selectionLength_ <= 0)
        return;
    copySelection();
    if (!readOnly_)
        deleteSelection();
}

// Replacing a selection records two undo steps, one for the deletion and one for the insertion.
// The clipboard text belongs to this method until it is handed back to the platform.
void cTextInput::paste()
{
    if (readOnly_)
        return;
    if (selectionLength_ > 0)
        deleteSelection();
    char* text = Plat_GetClipboardData();
    if (!text)
        return;
    insertString(text);
    Plat_FreeClipboardData(text);
}

// Walks by the address of the link, so that a one-entry list needs no special case: the link
// cleared is then the head itself.
cTextInput::UndoEntry* cTextInput::takeLast(UndoEntry** head)
{
    UndoEntry** link = head;
    if (!*link)
        return nullptr;
    while ((*link)->next)
        link = &(*link)->next;
    UndoEntry* last = *link;
    *link = nullptr;
    return last;
}

// Passes the front entry from one list to the other, with its snapshot. The source list must not
// be empty.
void cTextInput::moveHead(UndoEntry** from, UndoEntry** to)
{
    UndoEntry* entry = *from;
    *from = entry->next;
    entry->next = *to;
    *to = entry;
}

// Records the current text at the front of the history, so it has to run before the change it is
// meant to undo. Taking from the end of the spare list uses up the redo steps nearest the front
// last. If the string copy fails, the entry stays with a null snapshot, which undo and redo check
// for.
void cTextInput::pushUndo(int kind)
{
    if (!buffer_)
        return;
    // A free or redo entry from the end of the spare list, else the oldest step of the history.
    UndoEntry* entry = takeLast(&spareHead_);
    if (!entry)
        entry = takeLast(&undoHead_);
    if (!entry)
        return;
    entry->kind = kind;
    if (entry->snapshot)
        g_host.Mem_FreeString(&entry->snapshot);
    entry->snapshot = g_host.Mem_CopyString(buffer_);
    entry->next = undoHead_;
    undoHead_ = entry;
}

// Empties the history into the spare list. The cleared entries arrive at its front without
// snapshots, and redo stops at such an entry.
void cTextInput::clearUndo()
{
    while (UndoEntry* entry = undoHead_) {
        if (entry->snapshot)
            g_host.Mem_FreeString(&entry->snapshot);
        entry->snapshot = nullptr;
        entry->kind = UNDO_EDIT;
        moveHead(&undoHead_, &spareHead_);
    }
}

// Makes the snapshot the current text, with the caret at the end and nothing selected. The string
// is copied, so the entry keeps ownership and can be used again by the opposite operation.
void cTextInput::restoreSnapshot(const char* snapshot)
{
    // Snapshots that stayed on the spare list across setText or setMaxLength may be longer
    // than the buffer, or find none: the buffer grows, and the maximum cuts them.
    int n = static_cast<int>(strnlen(snapshot, static_cast<size_t>(maxLength_)));
    // Nothing of the old text is kept, as it is overwritten next. If no block can be had, the
    // field stays as it was.
    if ((!buffer_ || n > capacity_) && !moveText(n, 0))
        return;
    std::memcpy(buffer_, snapshot, static_cast<size_t>(n));
    std::memset(buffer_ + n, 0, static_cast<size_t>(capacity_ - n) + 1);
    length_ = n;
    caret_ = n;
    selectionStart_ = n;
    selectionLength_ = 0;
    scrollToCaret();
    clampToText();
}

// Saves the present text for redo, then restores the newest real step. After typing "abc" into an
// empty field the history holds "". Undo pushes "abc", moves it to the spare list, restores "" and
// moves that entry too, leaving "" in front of "abc" there.
void cTextInput::undo()
{
    if (!undoHead_)
        return;
    // An UNDO_UNDO entry already in front was put back by redo and serves again, so no second one
    // is pushed.
    if (undoHead_->kind != UNDO_UNDO)
        pushUndo(UNDO_UNDO);
    // These entries hold the text being left, not one to go back to, so they pass to the redo side
    // before a step is chosen.
    while (undoHead_ && undoHead_->kind == UNDO_UNDO)
        moveHead(&undoHead_, &spareHead_);
    // The history can be empty by now: with a single entry in circulation, the push above reuses
    // that very step.
    if (!undoHead_)
        return;
    if (undoHead_->snapshot)
        restoreSnapshot(undoHead_->snapshot);
    moveHead(&undoHead_, &spareHead_);
}

// Restores the first spare snapshot that differs from the current text. Continuing the example of
// undo, the "" in front equals the text and is moved back to the history, then "abc" is restored
// and follows it. A null snapshot marks a free entry and ends the search.
void cTextInput::redo()
{
    if (!spareHead_ || !spareHead_->snapshot)
        return;
    while (buffer_ && spareHead_ && spareHead_->snapshot && std::strcmp(spareHead_->snapshot, buffer_) == 0)
        moveHead(&spareHead_, &undoHead_);
    if (!spareHead_ || !spareHead_->snapshot)
        return;
    restoreSnapshot(spareHead_->snapshot);
    moveHead(&spareHead_, &undoHead_);
}

// Decides whether the caret and selection are painted and which measuring mode is used.
bool cTextInput::editing()
{
    return !readOnly_ && hasFocus_;
}

// The width one character takes: the font's size for a sized font, otherwise the host's width for
// that character. The unsigned parameter keeps bytes above 127 from turning negative.
float cTextInput::advance(unsigned char character)
{
    if (font_.sized)
        return static_cast<float>(font_.size);
    return g_host.R_GetCharWidth(character, fontValue(font_));
}

float cTextInput::measureWidth(int mode)
{
    float width = 0.0f;
    measureString(font_, buffer_, mode, &width, nullptr);
    return width;
}

// The x of the text's left edge within the field, before scrolling. In a field 100 wide with inset
// 4, a text 30 wide starts at 66 when right-aligned, at 35 when centred and otherwise at 4. Text
// that fills the room starts at the inset whatever the alignment, and scroll_ does the rest.
float cTextInput::textOffset(float textWidth)
{
    float avail = static_cast<float>(width_ - 2 * inset_);
    if (textWidth < avail) {
        if (horizontalAlignment_ == ALIGN_RIGHT)
            return static_cast<float>(width_ - inset_) - textWidth;
        if (horizontalAlignment_ == ALIGN_CENTER)
            return (static_cast<float>(width_) - textWidth) * 0.5f;
    }
    return static_cast<float>(inset_);
}

// Scrolls by the least amount that shows the caret, or back to 0 if the text fits. With room for
// 92 and the caret at 150, an offset of 0 becomes 58; if the caret then moves to 40, the offset
// becomes 40. In between it stays put.
void cTextInput::scrollToCaret()
{
    if (!buffer_ || length_ == 0 || !font_.isValid()) {
        scroll_ = 0.0f;
        return;
    }
    float textWidth = measureWidth(MEASURE_EDITING);
    float avail = static_cast<float>(width_ - 2 * inset_);
    if (avail > textWidth) {
        scroll_ = 0.0f;
        return;
    }
    float caretX = 0.0f;
    int end = std::min(caret_, length_);
    for (int i = 0; i < end; ++i)
        caretX += advance(static_cast<unsigned char>(buffer_[i]));
    if (scroll_ > caretX)
        scroll_ = caretX;
    else if (caretX - scroll_ > avail)
        scroll_ = caretX - avail;
}

// Places the caret at the character boundary nearest to x and clears the selection. With
// characters 8 wide starting at 4, the middles lie at 8 and 16, so a point at 10 gives caret 1.
void cTextInput::setCaretFromX(int x)
{
    if (!buffer_ || length_ <= 0 || !font_.isValid())
        return;
    int px = std::clamp(x - getAbsoluteX(), 0, std::max(width_, 0));
    // This is the same starting point that paintForeground uses, so clicks match the drawn
    // characters.
    float pos = textOffset(measureWidth(editing() ? MEASURE_EDITING : MEASURE_PLAIN)) - scroll_;
    // Allows for the shift that painting gives the caret and highlight with sized fonts.
    if (font_.sized)
        px = static_cast<int>(static_cast<float>(px) - sx(2));
    // The caret goes to the nearer boundary; a point on a character's middle goes after it.
    caret_ = 0;
    for (int i = 0; i < length_; ++i) {
        float half = advance(static_cast<unsigned char>(buffer_[i])) * 0.5f;
        pos += half;
        if (static_cast<float>(px) < pos)
            break;
        ++caret_;
        pos += half;
    }
    selectionStart_ = caret_;
    selectionLength_ = 0;
    scrollToCaret();
}

void cTextInput::onMouse1Pressed(int x, int)
{
    // Without the focus the press changes nothing: the focus that follows selects all.
    if (!hasFocus_)
        return;
    setCaretFromX(x);
    dragAnchor_ = caret_;
}

void cTextInput::onMouse1Released(int, int)
{
    dragAnchor_ = -1;
}

// Extends the selection between the anchor set by the press and the caret. The span is rebuilt on
// each move because setCaretFromX clears it: anchor 5 and caret 2 give start 2, length 3.
void cTextInput::onMouseMoved(int x, int)
{
    if (dragAnchor_ < 0)
        return;
    int rel = x - getAbsoluteX();
    // Outside the field each move steps the caret one character, which scrolls the text.
    if (rel < 0 && caret_ > 0) {
        --caret_;
        scrollToCaret();
    } else if (rel > width_ && caret_ < length_) {
        ++caret_;
        scrollToCaret();
    } else {
        setCaretFromX(x);
    }
    // The text may have become shorter since the button went down.
    if (dragAnchor_ > length_)
        dragAnchor_ = length_;
    if (caret_ <= dragAnchor_) {
        selectionStart_ = caret_;
        selectionLength_ = dragAnchor_ - caret_;
    } else {
        selectionStart_ = dragAnchor_;
        selectionLength_ = caret_ - dragAnchor_;
    }
}

void cTextInput::onMouse1DoubleClicked()
{
    selectAll();
}

// The host's text input follows the pointer, not the focus, and is not switched on for a read-only
// field.
void cTextInput::onMouseEntered()
{
    if (!readOnly_)
        g_host.IN_SetTextInput(1);
}

void cTextInput::onMouseLeft()
{
    g_host.IN_SetTextInput(0);
}

// Maps the bar's 0..1 onto the part of the text that does not fit: text 300 wide in room for 92 at
// value 0.5 scrolls by 104. The caret stays where it is, even if that is out of view.
void cTextInput::onScrollBarChanged(IScrollBar*, float value)
{
    // Written as a negated comparison so that NaN also ends up as 0.
    if (!(value >= 0.0f))
        value = 0.0f;
    else if (value > 1.0f)
        value = 1.0f;
    if (!buffer_ || length_ <= 0 || !font_.isValid()) {
        scroll_ = 0.0f;
        return;
    }
    float textWidth = measureWidth(MEASURE_EDITING);
    float avail = static_cast<float>(width_ - 2 * inset_);
    scroll_ = avail <= textWidth ? (textWidth - avail) * value : 0.0f;
}

// While focused, claims every key except Tab, so printable keys are taken here although their
// characters arrive through onChar. The selection is stored as start and length with no record of
// its fixed end; the Shift branches infer that end from which side the caret is on.
bool cTextInput::onKeyPressed(int key)
{
    if (!hasFocus_)
        return false;
    bool shift = viewport_->isShiftDown();
    bool control = viewport_->isControlDown();
    switch (key) {
    case KEY_TAB:
        return false;
    // With Shift, a start at or before the moved caret means the caret was at the right end, so
    // the selection shrinks; otherwise it grows leftwards. From caret 3 with nothing selected, the
    // result is start 2, length 1.
    case KEY_LEFT:
        if (caret_ > 0) {
            --caret_;
            scrollToCaret();
            if (!shift) {
                selectionStart_ = caret_;
                selectionLength_ = 0;
            } else if (selectionStart_ <= caret_) {
                selectionLength_ = std::max(selectionLength_ - 1, 0);
            } else {
                selectionStart_ = caret_;
                selectionLength_ = std::min(selectionLength_ + 1, length_ - caret_);
            }
        } else if (!shift) {
            selectionStart_ = caret_;
            selectionLength_ = 0;
        }
        return true;
    // Mirrors the left arrow: a selection ending before the moved caret grows, otherwise its left
    // edge follows the caret and it shrinks.
    case KEY_RIGHT:
        if (caret_ < length_) {
            ++caret_;
            scrollToCaret();
            if (!shift) {
                selectionStart_ = caret_;
                selectionLength_ = 0;
            } else if (selectionStart_ + selectionLength_ < caret_) {
                selectionLength_ = std::min(selectionLength_ + 1, length_ - selectionStart_);
            } else {
                selectionStart_ = caret_;
                selectionLength_ = std::max(selectionLength_ - 1, 0);
            }
        } else if (!shift) {
            selectionStart_ = caret_;
            selectionLength_ = 0;
        }
        clampToText();
        return true;
    // With Shift, the selection runs from 0 to the fixed end, worked out before the start is
    // reset. For start 2 and length 3, a caret at 5 leaves 0..2 selected and a caret at 2 leaves
    // 0..5.
    case KEY_HOME:
        if (!shift)
            selectionLength_ = 0;
        else if (selectionLength_ == 0)
            selectionLength_ = caret_;
        else if (caret_ > selectionStart_)
            selectionLength_ = selectionStart_;
        else
            selectionLength_ = selectionStart_ + selectionLength_;
        selectionStart_ = 0;
        caret_ = 0;
        scrollToCaret();
        clampToText();
        return true;
    // With Shift, the fixed end stays and the other goes to the end of the text. In 10 characters
    // with start 2 and length 3, a caret at 5 gives length 5 + 3 = 8 from 2; a caret at 2 gives
    // start 5, length 5.
    case KEY_END:
        if (!shift) {
            selectionLength_ = 0;
            selectionStart_ = length_;
        } else if (selectionLength_ != 0 && caret_ > selectionStart_) {
            selectionLength_ = length_ - caret_ + selectionLength_;
        } else {
            int s = selectionLength_ == 0 ? caret_ : selectionStart_ + selectionLength_;
            selectionStart_ = s;
            selectionLength_ = length_ - s;
        }
        caret_ = length_;
        scrollToCaret();
        clampToText();
        return true;
    case KEY_BACKSPACE:
        if (!readOnly_) {
            if (selectionLength_ > 0)
                deleteSelection();
            else
                deleteBackward();
        }
        return true;
    // The Shift form needs no read-only test here, as cut makes its own.
    case KEY_DELETE:
        if (shift)
            cut();
        else if (!readOnly_) {
            if (selectionLength_ > 0)
                deleteSelection();
            else
                deleteForward();
        }
        return true;
    case KEY_INSERT:
        if (control) {
            if (selectionLength_ > 0)
                copySelection();
        } else if (shift) {
            paste();
        }
        return true;
    case KEY_ENTER:
    case KEY_UP:
    case KEY_DOWN:
        // The callbacks may destroy the field or shut the toolkit down: nothing follows them.
        if (acceptsInput())
            fireActionSignals(key);
        return true;
    default:
        break;
    }
    if (!control)
        return true;
    switch (key) {
    case 'a':
        selectAll();
        break;
    case 'c':
        if (selectionLength_ > 0)
            copySelection();
        break;
    case 'x':
        cut();
        break;
    case 'v':
        paste();
        break;
    case 'z':
        if (!readOnly_)
            undo();
        break;
    case 'r':
        if (!readOnly_)
            redo();
        break;
    case EVENT_CTRL_D:
        if (acceptsInput())
            fireActionSignals(EVENT_CTRL_D);
        break;
    default:
        break;
    }
    return true;
}

bool cTextInput::onKeyReleased(int key)
{
    return hasFocus_ && key != KEY_TAB;
}

// Refused characters return false, whereas a read-only field claims an acceptable one and ignores
// it. The digit test comes first, so it applies to read-only fields too.
bool cTextInput::onChar(int character)
{
    // Codes that do not fit the field's one byte a character are refused like control codes.
    if (character < ' ' || character > MAX_CHARACTER)
        return false;
    if (digitsOnly_ && (character < '0' || character > '9'))
        return false;
    if (readOnly_)
        return true;
    // Besides replacing the selection, this leaves an UNDO_EDIT step in front, so the character
    // begins a new typing step.
    if (selectionLength_ > 0)
        deleteSelection();
    insertChar(character);
    return true;
}

// Starts with the caret fully visible. With everything selected, the next character typed replaces
// the old text.
void cTextInput::onFocusGained()
{
    caretAlpha_ = 1.0f;
    selectAll();
}

// Scrolls back so that the unfocused field shows the beginning of its text. The selection is not
// cleared, but it is not painted without the focus.
void cTextInput::onFocusLost()
{
    caret_ = 0;
    scrollToCaret();
}

// Fades the caret up and down between 0 and 1, changing direction at either limit. The clamp keeps
// a long frame from overshooting; at blinkSpeed_ 2, a frameTime of 0.1 moves the alpha by 0.2.
void cTextInput::update(float frameTime)
{
    cPanel::update(frameTime);
    PaintWatch<float, bool> watch(caretAlpha_, caretRising_);
    if (!visibleInTree()) {
        caretAlpha_ = 0.0f;
    } else if (caretRising_) {
        caretAlpha_ += blinkSpeed_ * frameTime;
        if (caretAlpha_ >= 1.0f) {
            caretAlpha_ = 1.0f;
            caretRising_ = false;
        }
    } else {
        caretAlpha_ -= blinkSpeed_ * frameTime;
        if (caretAlpha_ <= 0.0f) {
            caretAlpha_ = 0.0f;
            caretRising_ = true;
        }
    }
}

void cTextInput::paintBackground()
{
    float alpha = getEffectiveAlpha();
    if (alpha < INVISIBLE_ALPHA)
        return;
    Color background = resolveColor(background_, backgroundScheme_);
    if (!background.isEmpty()) {
        int ax = getAbsoluteX();
        int ay = getAbsoluteY();
        setDrawColor(background, alpha);
        drawTexturedRectInternal(PIC_FIELD, ax, ay, ax + width_, ay + height_);
    }
    cWidget::paintBackground();
}

// Paints in layers: selection highlight, text, caret, then the panel's own foreground and the tab
// outline. An editable focused field is drawn character by character to find the caret's x;
// otherwise the string is drawn in one call.
void cTextInput::paintForeground()
{
    float alpha = getEffectiveAlpha();
    if (alpha < INVISIBLE_ALPHA)
        return;
    int ax = getAbsoluteX();
    int ay = getAbsoluteY();
    int w = width_;
    int h = height_;
    bool edit = editing();
    int bandTop = static_cast<int>(static_cast<float>(ay) + sy(3));
    int bandBottom = static_cast<int>(static_cast<float>(ay + h) - sy(3));

    // This position serves an empty text; the character loop below replaces it when there is
    // something to draw.
    int caretX;
    if (horizontalAlignment_ == ALIGN_RIGHT)
        caretX = ax + w - inset_;
    else if (horizontalAlignment_ == ALIGN_CENTER)
        caretX = static_cast<int>(static_cast<float>(ax) + static_cast<float>(w) * 0.5f);
    else
        caretX = ax + inset_;

    clipTo(ax, ay, w, h);
    if (buffer_ && length_ > 0 && font_.isValid()) {
        float textWidth = 0.0f, textHeight = 0.0f;
        measureString(font_, buffer_, edit ? MEASURE_EDITING : MEASURE_PLAIN, &textWidth, &textHeight);
        float ty;
        if (verticalAlignment_ == VALIGN_TOP)
            ty = static_cast<float>(ay + inset_);
        else if (verticalAlignment_ == VALIGN_BOTTOM)
            ty = static_cast<float>(ay + h) - textHeight - static_cast<float>(inset_);
        else
            ty = static_cast<float>(ay) + (static_cast<float>(h) - textHeight) * 0.5f;
        float startX = static_cast<float>(ax) + textOffset(textWidth) - scroll_;
        Color text = resolveColor(textColor_, textScheme_);
        if (edit) {
            int start, count;
            selectionSpan(&start, &count);
            if (count > 0) {
                float x = startX;
                int left = 0, right = 0;
                int end = start + count;
                // Runs from the first character, not from the selection, because the left edge is
                // the sum of the widths before it.
                for (int i = 0; i < end; ++i) {
                    if (i == start)
                        left = static_cast<int>(x);
                    x += advance(static_cast<unsigned char>(buffer_[i]));
                }
                right = static_cast<int>(x);
                if (left != right) {
                    if (font_.sized) {
                        left += static_cast<int>(sx(2));
                        right += static_cast<int>(sx(2));
                    }
                    setPairColor(foreground_, foregroundScheme_, alpha);
                    fillRect(left, bandTop, right, bandBottom);
                }
            }
            setDrawColor(text, alpha);
            g_host.R_SetFontStyle((font_.style ? 1 : 0) + 256 * font_.sized);
            uint32_t font = fontValue(font_);
            float x = startX;
            // Covers caret 0, which no character in the loop matches.
            caretX = static_cast<int>(x);
            for (int i = 0; i < length_; ++i) {
                float drawn = g_host.R_DrawChar(x, ty, static_cast<unsigned char>(buffer_[i]), font);
                // A sized font advances by its fixed size, in step with advance(), while other
                // fonts continue from the x that the host returns.
                float next = font_.sized ? x + static_cast<float>(font_.size) : drawn;
                if (i == caret_ - 1)
                    caretX = static_cast<int>(next);
                x = next;
            }
            if (font_.sized)
                caretX += static_cast<int>(sx(2));
            g_host.R_SetFontStyle(0);
        } else {
            setDrawColor(text, alpha);
            drawString(font_, startX, ty, buffer_);
        }
    }
    // Outside the text block above, so that an empty field still shows its caret. The blink alpha
    // is multiplied by the panel's own, which lets the caret fade with the panel.
    if (edit && caretAlpha_ > 0.0f) {
        setPairColor(textColor_, textScheme_, caretAlpha_ * alpha);
        fillRect(caretX, bandTop, caretX + 1, bandBottom);
    }
    // The field's clip ends here, before the panel's foreground and the outline along the field's
    // edge are drawn.
    g_host.R_SetScissor(0, 0, 0, 0);
    cPanel::paintForeground();
    if (tabHighlighted_ && viewport_->getTabCursor() == tabIndex_) {
        setPairColor(tabModeColor_, tabModeScheme_, alpha);
        drawOutline(ax, ay, ax + w, ay + h);
    }
}

}  // namespace wdg
