// The one list kind of the program: pointers to iLinkable in insertion order, with a built-in
// cursor. Removal under the cursor is safe inside the First/Next iteration idiom.
#pragma once

namespace core {

class iLinkable {
public:
    virtual ~iLinkable() = default;
};

class cLinkList {
public:
    explicit cLinkList(bool ownsItems);
    ~cLinkList();
    cLinkList(const cLinkList&) = delete;
    cLinkList& operator=(const cLinkList&) = delete;

    // Appends at the tail; the cursor does not move. Null items may be added.
    void Add(iLinkable* item);
    bool First();
    bool Next();
    iLinkable* Current() const;

    // Deletes the item under the cursor, then unlinks its node (see DetachCurrent).
    void RemoveCurrent();
    // Unlinks the node under the cursor without deleting its item. The cursor moves to the
    // previous node (or before the head), so the following Next reaches the node after.
    void DetachCurrent();
    void DeleteAll();
    void ReleaseAll();
    unsigned Count() const { return m_count; }
    bool OwnsItems() const { return m_ownsItems; }

    // The item under the cursor when it is of class T, else null.
    template <class T>
    T* CurrentAs() const {
        return dynamic_cast<T*>(Current());
    }

private:
    struct Node {
        Node* prev;
        Node* next;
        iLinkable* item;
    };
    void FreeNodes(bool deleteItems);

    bool m_ownsItems;
    Node* m_head = nullptr;
    Node* m_cursor = nullptr;
    Node* m_tail = nullptr;
    unsigned m_count = 0;
};

}  // namespace core
