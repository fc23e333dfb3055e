#include <gtest/gtest.h>

#include <vector>

#include "core/LinkList.h"
#include "core/String.h"

using core::cLinkList;
using core::cString;
using core::iLinkable;

namespace {

// Counts destructions, so tests can see which items a list deleted.
struct Counted : iLinkable {
    explicit Counted(int id, int* deaths) : id(id), deaths(deaths) {}
    ~Counted() override { ++*deaths; }
    int id;
    int* deaths;
};

std::vector<int> Ids(cLinkList& list) {
    std::vector<int> ids;
    for (auto* c : core::Each<Counted>(list)) ids.push_back(c->id);
    return ids;
}

}  // namespace

TEST(LinkList, EmptyList) {
    cLinkList list(true);
    EXPECT_FALSE(list.First());
    EXPECT_EQ(list.Current(), nullptr);
    EXPECT_FALSE(list.Next());
    EXPECT_EQ(list.Count(), 0u);
    list.RemoveCurrent();  // harmless with no cursor
    list.DetachCurrent();
}

TEST(LinkList, NextFromNullCursorAndOnTail) {
    int deaths = 0;
    cLinkList list(true);
    list.Add(new Counted(1, &deaths));
    list.Add(new Counted(2, &deaths));
    EXPECT_EQ(list.Current(), nullptr);
    EXPECT_TRUE(list.Next());  // null cursor moves to the head
    EXPECT_EQ(list.CurrentAs<Counted>()->id, 1);
    EXPECT_TRUE(list.Next());
    EXPECT_FALSE(list.Next());  // stays on the tail
    EXPECT_EQ(list.CurrentAs<Counted>()->id, 2);
}

TEST(LinkList, RemovingEveryItemInTheIdiomVisitsEachOnce) {
    int deaths = 0;
    cLinkList list(false);
    for (int i = 0; i < 5; ++i) list.Add(new Counted(i, &deaths));
    std::vector<int> visited;
    if (list.First()) {
        do {
            visited.push_back(list.CurrentAs<Counted>()->id);
            list.RemoveCurrent();
        } while (list.Next());
    }
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(deaths, 5);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_FALSE(list.First());
}

TEST(LinkList, RemovalByPlace) {
    // Remove the head, a middle node and the tail; the walk goes on where it should.
    for (int victim : {0, 2, 4}) {
        int deaths = 0;
        cLinkList list(true);
        for (int i = 0; i < 5; ++i) list.Add(new Counted(i, &deaths));
        std::vector<int> after;
        list.First();
        do {
            int id = list.CurrentAs<Counted>()->id;
            if (id == victim)
                list.RemoveCurrent();
            else
                after.push_back(id);
        } while (list.Next());
        EXPECT_EQ(after.size(), 4u) << victim;
        EXPECT_EQ(deaths, 1);
        std::vector<int> expect;
        for (int i = 0; i < 5; ++i)
            if (i != victim) expect.push_back(i);
        EXPECT_EQ(Ids(list), expect);
        list.Add(new Counted(9, &deaths));  // the tail link is sound after removal
        expect.push_back(9);
        EXPECT_EQ(Ids(list), expect);
    }
}

TEST(LinkList, DetachKeepsItemAndHeterogeneousItemsAreSkipped) {
    int deaths = 0;
    auto* kept = new Counted(7, &deaths);
    {
        cLinkList list(true);
        list.Add(new cString(u"text"));
        list.Add(nullptr);
        list.Add(kept);
        EXPECT_EQ(Ids(list), std::vector<int>{7});
        list.First();
        list.Next();
        list.Next();
        list.DetachCurrent();
        EXPECT_EQ(list.Count(), 2u);
    }
    EXPECT_EQ(deaths, 0);
    delete kept;
}

TEST(LinkList, EachWalksWithTheCursor) {
    int deaths = 0;
    cString text(u"text");
    cLinkList list(false);
    EXPECT_EQ(Ids(list), std::vector<int>{});
    list.Add(nullptr);
    list.Add(&text);
    EXPECT_EQ(Ids(list), std::vector<int>{});  // nothing of the class, to the very end

    Counted items[] = {Counted(1, &deaths), Counted(2, &deaths), Counted(3, &deaths), Counted(4, &deaths)};
    for (Counted& item : items) list.Add(&item);
    // Detaching the item given goes on with the next one, at the head as in the middle.
    std::vector<int> visited;
    for (auto* c : core::Each<Counted>(list)) {
        visited.push_back(c->id);
        if (c->id != 4) list.DetachCurrent();
    }
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Ids(list), std::vector<int>{4});

    // Leaving the loop leaves the cursor on the item it stopped at.
    list.Add(&items[0]);
    for (auto* c : core::Each<Counted>(list))
        if (c->id == 4) break;
    EXPECT_EQ(list.CurrentAs<Counted>(), &items[3]);
}

TEST(LinkList, OwnershipOnDestruction) {
    int deaths = 0;
    {
        cLinkList owning(true);
        owning.Add(new Counted(1, &deaths));
    }
    EXPECT_EQ(deaths, 1);
    Counted local(2, &deaths);
    {
        cLinkList borrowing(false);
        borrowing.Add(&local);
    }
    EXPECT_EQ(deaths, 1);
    cLinkList list(false);
    list.Add(new Counted(3, &deaths));
    list.DeleteAll();  // regardless of ownership
    EXPECT_EQ(deaths, 2);
}
