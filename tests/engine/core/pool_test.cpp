/*
 * Checks the element pool and the linked list through untyped element pointers. Build numbers the
 * elements 1, 2, 3 and so on, stores the number in the element and logs it; Destroy logs the
 * negative number, so events shows both the order of calls and which element each one hit. Reset
 * has to come first in a test that reads the log. Comparing the count of live allocations before
 * and after a container's life shows that it gave its memory back.
 */
#include "engine/core/memory.h"
#include "engine/core/pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/linked_list.h"
#include "engine/core/str.h"
#include "element_log.h"
#include "text_helpers.h"

using namespace OE;

namespace {

Int Live() { return LiveAllocations(); }

using ElementLog::Build;
using ElementLog::Destroy;
using ElementLog::events;
constexpr auto Reset = ElementLog::Reset;

std::vector<Int> Order(const MemPool& p) {
  std::vector<Int> v;
  for (Int i = 0; i < p.count(); i++) v.push_back(*static_cast<Int*>(p[i]));
  return v;
}

// Every live element's address maps back to its position.
void ExpectHeaders(const MemPool& p) {
  for (Int i = 0; i < p.count(); i++) EXPECT_EQ(p.slotIndex(p[i]), i);
}

std::string Letters(const MemList& l) {
  std::string s;
  for (Int i = 0; i < l.count; i++) s += *static_cast<char*>(l[i]);
  return s;
}

}  // namespace

TEST(MemPool, RemovalReusesSlotsAndKeepsAddresses) {
  Reset();
  Int before = Live();
  {
    MemPool p(4, 2, Build, Destroy);
    void* a = p.addNew();
    void* b = p.addNew();
    void* c = p.addNew();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
    p.removeSlot(1, false);
    EXPECT_EQ(Order(p), (std::vector<Int>{1, 3}));
    EXPECT_EQ(p.slotIndex(b), -1);  // freed: its header carries the abandoned bit
    ExpectHeaders(p);

    void* d = p.addNew();
    EXPECT_EQ(d, b);  // the freed slot, reused
    EXPECT_EQ(p.slotIndex(d), 2);
    EXPECT_EQ(Order(p), (std::vector<Int>{1, 3, 4}));
    EXPECT_EQ(p[0], a);
    EXPECT_EQ(p[1], c);

    // Keep-order removal renumbers the later elements.
    p.removeSlot(0, true);
    EXPECT_EQ(Order(p), (std::vector<Int>{3, 4}));
    EXPECT_EQ(p.slotIndex(c), 0);
    EXPECT_EQ(p.slotIndex(d), 1);

    // Freed slots are reused newest first.
    p.removeData(c, false);
    p.removeData(d, false);
    EXPECT_EQ(p.count(), 0);
    // The slots were freed in the order a, c, d, so they come back as d, c, a.
    EXPECT_EQ(p.addNew(), d);
    EXPECT_EQ(p.addNew(), c);
    EXPECT_EQ(p.addNew(), a);
    // Seven elements were built, yet three slots are enough: 4 took over the slot of 2, and 5 to 7
    // took the slots freed last.
    EXPECT_EQ(p.slots.count, 3);
    ExpectHeaders(p);
    EXPECT_EQ(events, (std::vector<Int>{1, 2, 3, -2, 4, -1, -3, -4, 5, 6, 7}));

    // Out of range and foreign input does nothing.
    Int foreign[4] = {0, 0, 0, 0};
    p.removeSlot(3, false);
    p.removeSlot(-1, true);
    p.removeData(&foreign[2], true);
    p.removeData(nullptr, true);
    EXPECT_EQ(p.slotIndex(&foreign[2]), -1);
    EXPECT_EQ(p.slotIndex(nullptr), -1);
    EXPECT_EQ(p.count(), 3);
  }
  EXPECT_EQ(events.size(), 14u);  // the destructor destroyed the last three
  EXPECT_EQ(Live(), before);
}

TEST(MemPool, OrderOperations) {
  Reset();
  MemPool p(4, 4, Build, Destroy);
  p.addNew();
  p.addNew();
  // Positions are clamped to the ends: from {1, 2} the four inserts give {3, 1, 2}, {3, 1, 2, 4},
  // {5, 3, 1, 2, 4} and then {5, 3, 6, 1, 2, 4}.
  EXPECT_EQ(*static_cast<Int*>(p.insertNew(0)), 3);
  EXPECT_EQ(*static_cast<Int*>(p.insertNew(10)), 4);
  EXPECT_EQ(*static_cast<Int*>(p.insertNew(-2)), 5);
  EXPECT_EQ(*static_cast<Int*>(p.insertNew(2)), 6);
  EXPECT_EQ(Order(p), (std::vector<Int>{5, 3, 6, 1, 2, 4}));
  ExpectHeaders(p);

  void* first = p[0];
  p.swapOrder(0, 5);
  // Equal or out-of-range positions, such as 6 with six elements, change nothing.
  p.swapOrder(1, 1);
  p.swapOrder(-1, 2);
  p.swapOrder(2, 6);
  EXPECT_EQ(Order(p), (std::vector<Int>{4, 3, 6, 1, 2, 5}));
  EXPECT_EQ(p[5], first);
  ExpectHeaders(p);

  events.clear();
  // Shrinking destroys from the end: {4, 3, 6, 1, 2, 5} loses 5, 2 and 1.
  p.setCount(3);
  EXPECT_EQ(events, (std::vector<Int>{-5, -2, -1}));
  p.setCount(4);
  EXPECT_EQ(p.count(), 4);
  events.clear();
  p.removeLast();
  // A negative count acts as zero. Element 7 from the growth to four goes first, then 6, 3 and 4.
  p.setCount(-1);
  EXPECT_EQ(events, (std::vector<Int>{-7, -6, -3, -4}));

  p.setCount(3);
  events.clear();
  Int slots = p.slots.blocks;
  p.clear();
  EXPECT_EQ(events, (std::vector<Int>{-10, -9, -8}));
  EXPECT_EQ(p.slots.blocks, slots);  // memory kept
  p.del();
  EXPECT_EQ(p.slots.blocks, 0);
  EXPECT_EQ(p.valid.data, nullptr);
}

TEST(MemPool, PlacementNewRebuildsAPool) {
  Int before = Live();
  alignas(MemPool) Byte raw[sizeof(MemPool)];
  MemPool::placementNew(raw, Int(sizeof(Str)), 8, ConstructElement<Str>, DestructElement<Str>);
  MemPool::placementNew(nullptr, 4, 8, nullptr, nullptr);
  MemPool& p = *reinterpret_cast<MemPool*>(raw);
  for (Int i = 0; i < 20; i++) *static_cast<Str*>(p.addNew()) = Str(u"text ") + i;
  EXPECT_EQ(U(*static_cast<Str*>(p[19])), u"text 19");
  // The pool sits in a plain byte buffer, so nothing destroys it unless the destructor is called
  // by hand.
  p.~MemPool();
  EXPECT_EQ(Live(), before);
}

TEST(MemList, LinksAndPositions) {
  Int before = Live();
  {
    MemList l(1, nullptr, nullptr);
    EXPECT_EQ(l[0], nullptr);
    MemList::Node* b = l.addNode();
    *static_cast<char*>(b->data()) = 'b';
    // b was the only node, so inserting before it must also move first.
    MemList::Node* a = l.insertBefore(b);
    *static_cast<char*>(a->data()) = 'a';
    EXPECT_EQ(l.first, a);
    EXPECT_EQ(l.last, b);
    *static_cast<char*>(l.addNew()) = 'd';
    *static_cast<char*>(l.insertBefore(l.last)->data()) = 'c';
    *static_cast<char*>(l.addNew()) = 'e';
    EXPECT_EQ(l.insertBefore(nullptr), nullptr);
    EXPECT_EQ(Letters(l), "abcde");
    EXPECT_EQ(l[l.count], nullptr);
    EXPECT_EQ(l[-1], nullptr);

    // Walking back from the last gives the same nodes.
    std::string back;
    for (MemList::Node* n = l.last; n; n = n->prev) back += *static_cast<char*>(n->data());
    EXPECT_EQ(back, "edcba");

    char outside = 'x';
    EXPECT_EQ(l.index(l[3]), 3);
    EXPECT_EQ(l.index(&outside), -1);
    EXPECT_EQ(l.index(nullptr), -1);

    // c goes first, then a through first, which leaves b, d, e; the null calls are ignored.
    l.removeData(l[2]);
    l.remove(l.first);
    l.remove(nullptr);
    l.removeData(nullptr);
    EXPECT_EQ(Letters(l), "bde");
    l.remove(l.last);
    EXPECT_EQ(Letters(l), "bd");
    EXPECT_EQ(*static_cast<char*>(l.last->data()), 'd');
    EXPECT_EQ(l.last->next, nullptr);
    EXPECT_EQ(l.first->prev, nullptr);

    MemList one(4, nullptr, nullptr);
    // Removing the only node must clear both ends at once.
    one.remove(one.addNode());
    EXPECT_EQ(one.first, nullptr);
    EXPECT_EQ(one.last, nullptr);
    EXPECT_EQ(one.count, 0);
  }
  EXPECT_EQ(Live(), before);
}

TEST(MemList, ElementCallbacks) {
  Reset();
  Int before = Live();
  {
    MemList l(4, Build, Destroy);
    l.addNew();
    l.addNew();
    l.insertBefore(l.first);
    l.removeData(l[1]);
    l.addNew();
    // del destroys from first to last, 3, 2, 4, where the pool goes from last to first. The list
    // can be filled again afterwards.
    l.del();
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(l.first, nullptr);
    l.addNew();
  }
  EXPECT_EQ(events, (std::vector<Int>{1, 2, 3, -1, 4, -3, -2, -4, 5, -5}));
  EXPECT_EQ(Live(), before);
}
