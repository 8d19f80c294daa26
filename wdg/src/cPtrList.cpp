#include "cPtrList.h"

#include "host.h"

namespace wdg {

bool cPtrList::addUnique(void* element)
{
    if (element && contains(element))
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
    forgetCursor();
    return true;
}

bool cPtrList::contains(void* element) const
{
    Node* node = first_;
    for (int i = 0; node && i < count_; ++i, node = node->next)
        if (node->element == element)
            return true;
    return false;
}

bool cPtrList::remove(void* element)
{
    if (!element)
        return false;
    Node* node = first_;
    while (node && node->element != element)
        node = node->next;
    if (!node)
        return false;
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
    while (node) {
        Node* next = node->next;
        g_host.Mem_FreeBlock(node);
        node = next;
    }
}

void* cPtrList::get(int index) const
{
    if (index < 0 || index >= count_)
        return nullptr;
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
