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
    unsigned Count() const { return m_count; }
    bool OwnsItems() const { return m_ownsItems; }

    // The item under the cursor when it is of class T, else null.
    template <class T>
    T* CurrentAs() const {
        return dynamic_cast<T*>(Current());
    }

private:
    struct cNode {
        cNode* prev;
        cNode* next;
        iLinkable* item;
    };
    void FreeNodes(bool deleteItems);

    bool m_ownsItems;
    cNode* m_head = nullptr;
    cNode* m_cursor = nullptr;
    cNode* m_tail = nullptr;
    unsigned m_count = 0;
};

// The items of a list that are of class T, in order, walked with the list's own cursor:
//     for (auto* track : core::Each<cTrack>(list)) ...
// Null items and items of another class are passed over. Inside the loop the cursor stands on
// the item given, so the body may detach it (the walk goes on with the next one) but must not
// walk the same list itself.
template <class T>
class iEach {
public:
    explicit iEach(cLinkList& list) : m_list(list) {}

    class iterator {
    public:
        explicit iterator(cLinkList* list) : m_list(list) {
            if (m_list && !m_list->First()) m_list = nullptr;
            Settle();
        }
        T* operator*() const { return m_item; }
        iterator& operator++() {
            Step();
            Settle();
            return *this;
        }
        bool operator==(const iterator& other) const { return m_list == other.m_list; }

    private:
        void Step() {
            if (!m_list->Next()) m_list = nullptr;
        }
        void Settle() {
            for (m_item = nullptr; m_list; Step())
                if ((m_item = m_list->CurrentAs<T>())) return;
        }
        cLinkList* m_list;
        T* m_item = nullptr;
    };

    iterator begin() { return iterator(&m_list); }
    iterator end() { return iterator(nullptr); }

private:
    cLinkList& m_list;
};

template <class T>
iEach<T> Each(cLinkList& list) {
    return iEach<T>(list);
}

}  // namespace core
