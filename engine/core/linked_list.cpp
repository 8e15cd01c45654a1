/*
 * Chains separately allocated nodes both ways, each with its element's bytes directly behind the
 * links. Adding links and counts a node before its construct callback runs; removal runs destruct
 * first, then unlinks and frees. That fixed layout also leads from an element pointer back to its
 * node without a search.
 */
#include "engine/core/linked_list.h"

namespace OE {

MemList::MemList(Int elementSize, ElementFunc construct, ElementFunc destruct)
    : elementSize(elementSize), construct(construct), destruct(destruct) {}

MemList::Node* MemList::newNode() {
  return static_cast<Node*>(Alloc(UInt(sizeof(Node)) + UInt(elementSize > 0 ? elementSize : 0)));
}

MemList::Node* MemList::addNode() {
  Node* node = newNode();
  node->prev = last;
  node->next = nullptr;
  if (last) {
    last->next = node;
  } else {
    first = node;
  }
  last = node;
  count++;
  CallElement(construct, node->data());
  return node;
}

MemList::Node* MemList::insertBefore(Node* node) {
  // Null does not mean the end of the list: nothing is inserted then.
  if (!node) return nullptr;
  Node* fresh = newNode();
  fresh->prev = node->prev;
  fresh->next = node;
  if (node->prev) {
    node->prev->next = fresh;
  } else {
    first = fresh;
  }
  node->prev = fresh;
  count++;
  CallElement(construct, fresh->data());
  return fresh;
}

void MemList::remove(Node* node) {
  if (!node) return;
  CallElement(destruct, node->data());
  if (node->prev) {
    node->prev->next = node->next;
  } else {
    first = node->next;
  }
  if (node->next) {
    node->next->prev = node->prev;
  } else {
    last = node->prev;
  }
  count--;
  Free(node);
}

void MemList::removeData(const void* data) {
  // The node starts sizeof(Node) bytes before its element, so data must be a pointer to an element
  // of this list; that is not checked.
  if (data) remove(reinterpret_cast<Node*>(const_cast<Byte*>(static_cast<const Byte*>(data)) - sizeof(Node)));
}

Int MemList::index(const void* data) const {
  if (!data) return -1;
  Int i = 0;
  for (Node* n = first; n; n = n->next, i++) {
    if (n->data() == data) return i;
  }
  return -1;
}

void* MemList::operator[](Int i) const {
  if (i < 0 || i >= count) return nullptr;
  Node* n;
  // Walks from the nearer end: with 10 elements, i = 7 takes two steps back from the last.
  if (i < count / 2) {
    n = first;
    for (; i > 0; i--) n = n->next;
  } else {
    n = last;
    for (Int k = count - 1; k > i; k--) n = n->prev;
  }
  return n->data();
}

void MemList::del() {
  for (Node* n = first; n;) {
    // Read the link first, as Free ends the node's life.
    Node* next = n->next;
    CallElement(destruct, n->data());
    Free(n);
    n = next;
  }
  first = last = nullptr;
  count = 0;
}

}  // namespace OE
