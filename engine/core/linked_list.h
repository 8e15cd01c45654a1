#pragma once

#include "engine/core/array.h"

namespace OE {

// Doubly linked list of individually allocated nodes, one element each.
struct MemList {
  // A node: the links, then the element directly behind them.
  struct Node {
    Node* prev;
    Node* next;
    void* data() { return reinterpret_cast<Byte*>(this) + sizeof(Node); }
  };

  Node* first = nullptr;
  Node* last = nullptr;
  Int count = 0;
  Int elementSize = 0;
  ElementFunc construct = nullptr;
  ElementFunc destruct = nullptr;

  MemList(Int elementSize, ElementFunc construct, ElementFunc destruct);
  MemList(const MemList&) = delete;
  MemList& operator=(const MemList&) = delete;
  ~MemList() { del(); }

  Node* addNode();
  void* addNew() { return addNode()->data(); }
  Node* insertBefore(Node* node);
  void remove(Node* node);
  void removeData(const void* data);
  Int index(const void* data) const;
  void* operator[](Int i) const;
  void del();
  void clear() { del(); }

 private:
  Node* newNode();
};

}  // namespace OE
