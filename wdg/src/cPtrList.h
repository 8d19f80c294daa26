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
    ~cPtrList() { clear(); }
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
    void* get(int index) const;
    bool contains(void* element) const;
    int count() const { return count_; }

private:
    void forgetCursor() const { cursorNode_ = nullptr; }

    int32_t count_ = 0;
    Node* first_ = nullptr;
    Node* last_ = nullptr;
    // Lists are walked by ascending index; remembering the last node fetched makes each such
    // step constant time. Any change to the list forgets it.
    mutable Node* cursorNode_ = nullptr;
    mutable int32_t cursorIndex_ = 0;
};

static_assert(sizeof(cPtrList::Node) == 12, "list nodes are 12-byte host blocks");

}  // namespace wdg

#endif
