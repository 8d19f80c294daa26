// The toolkit's one container: an ordered, doubly linked list of untyped pointers whose nodes
// come from the host allocator. The list owns its nodes, never the elements.
#ifndef WDG_CPTRLIST_H
#define WDG_CPTRLIST_H

#include <cstdint>

namespace wdg {

class cPtrList {
public:
    struct Node {
        void* element;
        Node* next;
        Node* prev;
    };

    cPtrList() = default;
    ~cPtrList();
    cPtrList(const cPtrList&) = delete;
    cPtrList& operator=(const cPtrList&) = delete;

    // Appends the pointer unless a non-null one is already held (then true without inserting);
    // false only when no node can be allocated. Null is never searched for.
    bool addUnique(void* element);
    // Unlinks and frees the first node holding the pointer; false for null or an absent pointer.
    bool remove(void* element);
    // Frees every node (not the elements).
    void clear();
    // The element at the index counted from the first node; null outside 0..count-1.
    void* get(int index) const
    {
        // The next step of an ascending walk, the common case, without a call.
        if (cursorNode_ && index == cursorIndex_ + 1 && index < count_) {
            cursorNode_ = cursorNode_->next;
            cursorIndex_ = index;
            return cursorNode_->element;
        }
        return fetch(index);
    }
    bool contains(void* element) const;
    int count() const { return count_; }

    // Lists at least this long keep a side index (below).
    static const int INDEXED_FROM = 16;

private:
    struct Index;
    // The node holding the non-null element, or null.
    Node* find(void* element) const;
    // get() for any index.
    void* fetch(int index) const;
    void forgetCursor() const { cursorNode_ = nullptr; }
    // Builds the side index once the list is long enough; a list whose index cannot be built
    // goes on without one.
    void buildIndex() const;
    void dropIndex() const;

    int32_t count_ = 0;
    Node* first_ = nullptr;
    Node* last_ = nullptr;
    // Lists are walked by ascending index; remembering the last node fetched makes each such
    // step constant time. Any change to the list forgets it.
    mutable Node* cursorNode_ = nullptr;
    mutable int32_t cursorIndex_ = 0;
    // Long lists (the registry, a big parent's children, the rows of a list box) also keep the
    // node of every element and the node at every position, so that adding, finding,
    // removing and fetching by index cost the same at any length. The nodes themselves stay
    // the host's blocks, allocated and freed exactly as without the index.
    mutable Index* index_ = nullptr;
    mutable bool indexFailed_ = false;
};

static_assert(sizeof(cPtrList::Node) == 12, "list nodes are 12-byte host blocks");

}  // namespace wdg

#endif
