#pragma once

#include <new>

#include "engine/core/array.h"
#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/math/rect.h"
#include "engine/math/vec.h"

namespace OE {

// Cells addressed by (x, y) over an unbounded plane, created only where asked for. The
// cells form a tree: every inner node splits a square of 3^k by 3^k cells into 3 by 3
// squares of 3^(k-1); the leaves are single cells that carry the user's data pointer. A
// node of width 3^k is centred on a multiple of 3^k; a cell outside the root's square is
// reached by building a root three times wider around the old one (at most 12 times per
// call). Coordinates must stay within -(3^19 - 1)/2 .. (3^19 - 1)/2. No lock: only mtFunc
// spreads its calls over threads.
struct Grid {
  struct Cell;

  using CreateFunc = void (*)(Cell& cell, const VecI2& xy);  // a new leaf: set its data
  using DeleteFunc = void (*)(Cell& cell);                   // a leaf with data goes
  using Func = void (*)(Cell& cell, void* user);
  using ThreadFunc = void (*)(Cell& cell, Int thread, void* threadData, void* user);

  struct Cell {
    void* data;     // a leaf's user data; null in inner nodes
    Int x[4];       // smallest x, last x of the first and second thirds, largest x
    Int y[4];
    Cell* parent;   // null for the root
    Cell* child[9]; // [ypart * 3 + xpart]; null where nothing was created

    Cell(Int x, Int y, Cell* parent, CreateFunc create);                  // a leaf
    Cell(Int x0, Int y0, Int x1, Int y1, Cell* parent, CreateFunc create); // a node (or leaf)
    explicit Cell(Cell& oldRoot);  // a new root three times wider around oldRoot

    Bool leaf() const { return x[0] == x[3]; }
    Bool inside(const VecI2& xy) const;
    Bool overlaps(const RectI& rect) const;
    Int childIndex(const VecI2& xy) const;

    Cell* find(const VecI2& xy);
    Cell* get(const VecI2& xy, CreateFunc create);
    void create(const RectI& rect, CreateFunc create, Func func, void* user);
    void func(Func func, void* user);
    void func(const RectI& rect, Func func, void* user);
    Bool minX(Int& bound) const;
    Bool maxX(Int& bound) const;
    Bool minY(Int& bound) const;
    Bool maxY(Int& bound) const;
    void del(DeleteFunc del);

   private:
    void setLeaf(Int x, Int y, Cell* parent, CreateFunc create);
  };

  Cell* root = nullptr;

  Cell* get(const VecI2& xy, CreateFunc create);  // null when still outside after 12 growths
  Cell* find(const VecI2& xy) const;
  // Grows to cover both corners, creates the missing leaves in rect (inclusive) and calls
  // func for each of its leaves, column by column inside every node.
  void create(const RectI& rect, CreateFunc create, Func func, void* user);
  // Every leaf (or every leaf inside rect), row by row inside every node.
  void func(Func func, void* user) const;
  void func(const RectI& rect, Func func, void* user) const;
  // The same leaves in the same order, their calls spread over threads.
  void mtFunc(Func func, void* user, Int threads) const;
  void mtFunc(const RectI& rect, Func func, void* user, Int threads) const;
  void mtFunc(const RectI& rect, ThreadFunc func, void* user, Int threads,
              _Memc<>& threadData) const;
  // The smallest and largest x and y of all leaves; false and a zero rectangle when none.
  Bool cellRect(RectI& rect) const;
  // Deletes every cell: leaves with data go to del, or their data is freed with Free.
  void del(DeleteFunc del);

  static void addCell(Cell& cell, void* cells);  // appends to a Memb<Cell*>
};

// A grid of one element type: the root, then the create and delete callbacks of its
// elements. By default an element is constructed in a block from Alloc and destroyed and
// freed with the leaf.
template <typename T>
struct GridOf {
  Grid grid;
  Grid::CreateFunc createElement = CreateDefault;
  Grid::DeleteFunc deleteElement = DeleteDefault;

  GridOf() = default;
  GridOf(Grid::CreateFunc create, Grid::DeleteFunc del) : createElement(create), deleteElement(del) {}
  ~GridOf() { del(); }
  GridOf(const GridOf&) = delete;
  GridOf& operator=(const GridOf&) = delete;

  static T* data(Grid::Cell* cell) { return cell ? static_cast<T*>(cell->data) : nullptr; }
  T* get(const VecI2& xy) { return data(grid.get(xy, createElement)); }
  T* find(const VecI2& xy) const { return data(grid.find(xy)); }
  void create(const RectI& rect, Grid::Func func, void* user) {
    grid.create(rect, createElement, func, user);
  }
  void del() { grid.del(deleteElement); }

  static void CreateDefault(Grid::Cell& cell, const VecI2&) { cell.data = new (Alloc(UInt(sizeof(T)))) T; }
  static void DeleteDefault(Grid::Cell& cell) {
    T* t = static_cast<T*>(cell.data);
    t->~T();
    Free(t);
    cell.data = nullptr;
  }
};

}  // namespace OE
