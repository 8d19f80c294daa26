#include "cPtrList.h"

#include <new>
#include <unordered_map>
#include <vector>

#include "host.h"

namespace wdg {

// The side index of a long list: the node of each non-null element (elements are unique,
// addUnique sees to it), and the nodes in list order from order[start] on. The order is kept
// through appends and removals at either end (a list emptied from its head, as destructors
// do, stays in order); a removal elsewhere leaves it to be rebuilt at the next fetch by index
// that the cursor cannot serve.
struct cPtrList::Index {
    std::unordered_map<void*, Node*> nodes;
    std::vector<Node*> order;
    size_t start = 0;
    bool orderValid = true;
};

cPtrList::~cPtrList()
{
    clear();
    dropIndex();
}

void cPtrList::dropIndex() const
{
    delete index_;
    index_ = nullptr;
}

void cPtrList::buildIndex() const
{
    if (index_ || indexFailed_ || count_ < INDEXED_FROM)
        return;
    try {
        Index* index = new Index;
        index->nodes.reserve(static_cast<size_t>(count_) * 2);
        index->order.reserve(static_cast<size_t>(count_) * 2);
        for (Node* node = first_; node; node = node->next) {
            if (node->element)
                index->nodes.emplace(node->element, node);
            index->order.push_back(node);
        }
        index_ = index;
    } catch (const std::bad_alloc&) {
        dropIndex();
        indexFailed_ = true;
    }
}

cPtrList::Node* cPtrList::find(void* element) const
{
    if (!element)
        return nullptr;
    buildIndex();
    if (index_) {
        auto found = index_->nodes.find(element);
        return found == index_->nodes.end() ? nullptr : found->second;
    }
    Node* node = first_;
    for (int i = 0; node && i < count_; ++i, node = node->next)
        if (node->element == element)
            return node;
    return nullptr;
}

bool cPtrList::addUnique(void* element)
{
    if (element && find(element))
        return true;
    Node* node = static_cast<Node*>(g_host.Mem_AllocTagged(sizeof(Node), TAG_WIDGET, 0, 0));
    if (!node)
        return false;
    node->element = element;
    node->next = nullptr;
    node->prev = last_;
    if (last_)
        last_->next = node;
    else
        first_ = node;
    last_ = node;
    ++count_;
    if (index_) {
        try {
            if (element)
                index_->nodes.emplace(element, node);
            if (index_->orderValid)
                index_->order.push_back(node);
        } catch (const std::bad_alloc&) {
            dropIndex();
            indexFailed_ = true;
        }
    } else {
        buildIndex();
    }
    // An append leaves every earlier position where it was.
    return true;
}

bool cPtrList::contains(void* element) const
{
    return find(element) != nullptr;
}

bool cPtrList::remove(void* element)
{
    Node* node = find(element);
    if (!node)
        return false;
    if (index_) {
        index_->nodes.erase(element);
        if (!index_->orderValid || index_->order.size() <= index_->start)
            index_->orderValid = false;
        else if (node == last_)
            index_->order.pop_back();
        else if (node == first_ && ++index_->start > 64 && index_->start > index_->order.size() / 2) {
            // The nodes before start are gone; dropping them now and then keeps the order
            // no longer than twice the list.
            index_->order.erase(index_->order.begin(), index_->order.begin() + static_cast<long>(index_->start));
            index_->start = 0;
        }
        else
            index_->orderValid = false;
    }
    if (node->prev)
        node->prev->next = node->next;
    else
        first_ = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        last_ = node->prev;
    --count_;
    forgetCursor();
    g_host.Mem_FreeBlock(node);
    return true;
}

void cPtrList::clear()
{
    Node* node = first_;
    first_ = last_ = nullptr;
    count_ = 0;
    forgetCursor();
    dropIndex();
    indexFailed_ = false;
    while (node) {
        Node* next = node->next;
        g_host.Mem_FreeBlock(node);
        node = next;
    }
}

void* cPtrList::fetch(int index) const
{
    if (index < 0 || index >= count_)
        return nullptr;
    // The head and the steps of an ascending walk are a node or two away; anything else is
    // looked up in the order.
    bool nearCursor = index == 0 || (cursorNode_ && cursorIndex_ <= index && index - cursorIndex_ <= 1);
    if (!nearCursor && index_) {
        try {
            if (!index_->orderValid) {
                index_->order.clear();
                index_->start = 0;
                for (Node* n = first_; n; n = n->next)
                    index_->order.push_back(n);
                index_->orderValid = true;
            }
            Node* node = index_->order[index_->start + static_cast<size_t>(index)];
            cursorNode_ = node;
            cursorIndex_ = index;
            return node->element;
        } catch (const std::bad_alloc&) {
            dropIndex();
            indexFailed_ = true;
        }
    }
    Node* node = first_;
    int at = 0;
    if (cursorNode_ && cursorIndex_ <= index) {
        node = cursorNode_;
        at = cursorIndex_;
    }
    for (; at < index; ++at)
        node = node->next;
    cursorNode_ = node;
    cursorIndex_ = index;
    return node->element;
}

}  // namespace wdg
