/*
 * Keeps a chain of nodes linked both ways and one cursor, where null means before the head.
 * Removal steps the cursor back, so Next carries on with the following node.
 */
#include "core/LinkList.h"

namespace core {

cLinkList::cLinkList(bool ownsItems) : m_ownsItems(ownsItems) {}

cLinkList::~cLinkList() {
    FreeNodes(m_ownsItems);
}

void cLinkList::Add(iLinkable* item) {
    cNode* node = new cNode{m_tail, nullptr, item};
    if (m_tail)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    ++m_count;
}

bool cLinkList::First() {
    m_cursor = m_head;
    return m_head != nullptr;
}

bool cLinkList::Next() {
    if (!m_head) return false;
    if (!m_cursor) {
        m_cursor = m_head;
        return true;
    }
    // At the tail the cursor stays put, so an item added later is reached by another Next.
    if (!m_cursor->next) return false;
    m_cursor = m_cursor->next;
    return true;
}

iLinkable* cLinkList::Current() const {
    return m_cursor ? m_cursor->item : nullptr;
}

void cLinkList::RemoveCurrent() {
    if (!m_cursor) return;
    delete m_cursor->item;
    m_cursor->item = nullptr;
    DetachCurrent();
}

void cLinkList::DetachCurrent() {
    cNode* node = m_cursor;
    if (!node) return;
    if (node->prev)
        node->prev->next = node->next;
    else
        m_head = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        m_tail = node->prev;
    // With A, B, C and the cursor on A, this gives null, and Next then lands on B, the new head.
    m_cursor = node->prev;
    node->next = nullptr;
    delete node;
    --m_count;
}

void cLinkList::FreeNodes(bool deleteItems) {
    cNode* node = m_head;
    while (node) {
        cNode* next = node->next;
        if (deleteItems) delete node->item;
        delete node;
        node = next;
    }
    m_head = m_cursor = m_tail = nullptr;
    m_count = 0;
}

// Deletes the items even when ownsItems was false; the destructor heeds that flag.
void cLinkList::DeleteAll() {
    FreeNodes(true);
}

}  // namespace core
