/*
 * Stores sparse cells in a tree whose nodes split into 3 by 3 children, and grows that tree
 * upwards when a cell outside the root is asked for. Look-ups descend from the root by comparing
 * coordinates with each node's split points; get and create fill empty child slots on the way,
 * while find and the walks leave the tree as it is. The threaded calls first gather the leaves in
 * a list on the calling thread and then hand the list to ParallelFor. Each node owns its children,
 * and deletion runs from the leaves up.
 */
#include "engine/core/grid.h"

#include <cstring>
#include <initializer_list>

#include "engine/core/parallel_for.h"

namespace OE {

using Cell = Grid::Cell;

namespace {

constexpr Int MAX_GROWTHS = 12;

Cell* NewCell(Int x0, Int y0, Int x1, Int y1, Cell* parent, Grid::CreateFunc create) {
  return new (Alloc(UInt(sizeof(Cell)))) Cell(x0, y0, x1, y1, parent, create);
}

// Split points of [a .. b], a width of 3^k with k >= 1.
void Split(Int* v, Int a, Int b) {
  v[0] = a;
  // For -4 .. 4, b - a - 2 is 6, so v becomes -4, -2, 1, 4: the thirds are -4 .. -2, -1 .. 1 and 2
  // .. 4.
  v[1] = a + (b - a - 2) / 3;
  v[2] = a + 1 + 2 * (b - a - 2) / 3;
  v[3] = b;
}

// There is no range check: a coordinate outside the node lands in the first or last third, so
// callers must know that it is inside.
Int Part(const Int* v, Int c) { return c <= v[1] ? 0 : c <= v[2] ? 1 : 2; }

// The range of third p of an axis.
Int ThirdMin(const Int* v, Int p) { return p == 0 ? v[0] : v[p] + 1; }
Int ThirdMax(const Int* v, Int p) { return v[p + 1]; }

// The centre of the width-W node that holds the old minimum m: the multiple of W nearest m.
Int GrowCentre(Int m, Int W, Int h) { return m >= 1 ? (m + h) / W * W : (m - h) / W * W; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Cells

Cell::Cell(Int cx, Int cy, Cell* parentCell, CreateFunc create) {
  setLeaf(cx, cy, parentCell, create);
}

Cell::Cell(Int x0, Int y0, Int x1, Int y1, Cell* parentCell, CreateFunc create) {
  // Nodes are square, so the x range alone tells a leaf from an inner node.
  if (x1 == x0) {
    setLeaf(x0, y0, parentCell, create);
    return;
  }
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  Split(x, x0, x1);
  Split(y, y0, y1);
  parent = parentCell;
}

void Cell::setLeaf(Int cx, Int cy, Cell* parentCell, CreateFunc create) {
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  // Four equal split points are what leaf() recognises, and they let the range tests work on a
  // leaf unchanged.
  for (Int i = 0; i < 4; i++) {
    x[i] = cx;
    y[i] = cy;
  }
  parent = parentCell;
  // The callback can read the coordinates and the parent, but the parent's child slot (or the
  // grid's root) is set only after the constructor returns, so a find from here does not reach
  // this cell yet.
  if (create) create(*this, VecI2(cx, cy));
}

Cell::Cell(Cell& oldRoot) {
  Int w = oldRoot.x[3] - oldRoot.x[0] + 1;
  Int W = 3 * w, h = W / 2;
  // A root holding only x = 5 grows to 5 .. 7 (centre 6), then 5 .. 13 (centre 9), then -13 .. 13
  // (centre 0). The position of the old root decides the side it grows to, not the cell being
  // sought.
  Int cx = GrowCentre(oldRoot.x[0], W, h), cy = GrowCentre(oldRoot.y[0], W, h);
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  Split(x, cx - h, cx + h);
  Split(y, cy - h, cy + h);
  // Aligned centres make the old root fill exactly one third on each axis, so its minimum corner
  // is enough to find its slot: 5 .. 7 is the first third of 5 .. 13.
  child[childIndex(VecI2(oldRoot.x[0], oldRoot.y[0]))] = &oldRoot;
  oldRoot.parent = this;
}

Bool Cell::inside(const VecI2& xy) const {
  return xy.x >= x[0] && xy.x <= x[3] && xy.y >= y[0] && xy.y <= y[3];
}

Bool Cell::overlaps(const RectI& r) const {
  return r.max.x >= x[0] && r.min.x <= x[3] && r.max.y >= y[0] && r.min.y <= y[3];
}

// In a node covering -4 .. 4 on both axes, cell (3, -1) has x part 2 and y part 1, which gives
// index 5.
Int Cell::childIndex(const VecI2& xy) const { return Part(y, xy.y) * 3 + Part(x, xy.x); }

Cell* Cell::find(const VecI2& xy) {
  Cell* c = this;
  while (c && c->inside(xy)) {
    if (c->leaf()) return c;
    // An empty slot ends the loop through the null test, so a cell never created gives null.
    c = c->child[c->childIndex(xy)];
  }
  return nullptr;
}

Cell* Cell::get(const VecI2& xy, CreateFunc create) {
  Cell* c = this;
  for (;;) {
    if (!c->inside(xy)) return nullptr;
    if (c->leaf()) return c;
    Int px = Part(c->x, xy.x), py = Part(c->y, xy.y);
    // The reference makes the assignment below store the new node in the tree itself. One level is
    // added per pass until the leaf is reached.
    Cell*& next = c->child[py * 3 + px];
    if (!next)
      next = NewCell(ThirdMin(c->x, px), ThirdMin(c->y, py), ThirdMax(c->x, px),
                     ThirdMax(c->y, py), c, create);
    c = next;
  }
}

void Cell::create(const RectI& rect, CreateFunc create, Func func, void* user) {
  if (!overlaps(rect)) return;
  if (leaf()) {
    if (func) func(*this, user);
    return;
  }
  for (Int px = 0; px < 3; px++) {
    // Thirds outside the rectangle are skipped before anything is allocated, so no empty branches
    // arise there.
    if (rect.max.x < ThirdMin(x, px) || rect.min.x > ThirdMax(x, px)) continue;
    for (Int py = 0; py < 3; py++) {
      if (rect.max.y < ThirdMin(y, py) || rect.min.y > ThirdMax(y, py)) continue;
      Cell*& c = child[py * 3 + px];
      if (!c)
        c = NewCell(ThirdMin(x, px), ThirdMin(y, py), ThirdMax(x, px), ThirdMax(y, py), this,
                    create);
      c->create(rect, create, func, user);
    }
  }
}

void Cell::func(Func f, void* user) {
  if (leaf()) {
    f(*this, user);
    return;
  }
  for (Cell* c : child)
    if (c) c->func(f, user);
}

void Cell::func(const RectI& rect, Func f, void* user) {
  if (!overlaps(rect)) return;
  if (leaf()) {
    f(*this, user);
    return;
  }
  for (Cell* c : child)
    if (c) c->func(rect, f, user);
}

namespace {

// Searches the given children (in that order) for a lower or higher bound.
template <typename Search>
Bool SearchChildren(const Cell& c, Int a, Int b, Int d, Int& bound, Search search) {
  // All three children are searched even after a hit, since they share the same range on the
  // searched axis and any of them may hold the better leaf. Each hit tightens bound for the next.
  Bool found = false;
  for (Int i : {a, b, d})
    if (c.child[i] && search(*c.child[i], bound)) found = true;
  return found;
}

}  // namespace

// bound is both input and result: it changes, and true is returned, only for a strictly smaller x.
// The thirds are tried from the left, each only if its first x could still beat bound; a hit ends
// the search because later thirds lie further right. In a node 5 .. 13 whose only leaf is at x =
// 12, the first two thirds yield nothing and the third gives 12.
Bool Cell::minX(Int& bound) const {
  if (leaf()) {
    if (x[0] >= bound) return false;
    bound = x[0];
    return true;
  }
  auto s = [](const Cell& c, Int& b) { return c.minX(b); };
  if (x[0] < bound && SearchChildren(*this, 6, 3, 0, bound, s)) return true;
  if (x[1] + 1 < bound && SearchChildren(*this, 7, 4, 1, bound, s)) return true;
  if (x[2] + 1 < bound && SearchChildren(*this, 8, 5, 2, bound, s)) return true;
  return false;
}

Bool Cell::maxX(Int& bound) const {
  if (leaf()) {
    if (x[0] <= bound) return false;
    bound = x[0];
    return true;
  }
  auto s = [](const Cell& c, Int& b) { return c.maxX(b); };
  // Mirrors minX: the rightmost third comes first, and the last x of each third is the best it can
  // offer.
  if (x[3] > bound && SearchChildren(*this, 8, 5, 2, bound, s)) return true;
  if (x[2] > bound && SearchChildren(*this, 7, 4, 1, bound, s)) return true;
  if (x[1] > bound && SearchChildren(*this, 6, 3, 0, bound, s)) return true;
  return false;
}

Bool Cell::minY(Int& bound) const {
  if (leaf()) {
    if (y[0] >= bound) return false;
    bound = y[0];
    return true;
  }
  auto s = [](const Cell& c, Int& b) { return c.minY(b); };
  // Here a group is a row of children, as the y part selects indices 0-2, 3-5 or 6-8.
  if (y[0] < bound && SearchChildren(*this, 0, 1, 2, bound, s)) return true;
  if (y[1] + 1 < bound && SearchChildren(*this, 3, 4, 5, bound, s)) return true;
  if (y[2] + 1 < bound && SearchChildren(*this, 6, 7, 8, bound, s)) return true;
  return false;
}

Bool Cell::maxY(Int& bound) const {
  if (leaf()) {
    if (y[0] <= bound) return false;
    bound = y[0];
    return true;
  }
  auto s = [](const Cell& c, Int& b) { return c.maxY(b); };
  if (y[3] > bound && SearchChildren(*this, 6, 7, 8, bound, s)) return true;
  if (y[2] > bound && SearchChildren(*this, 3, 4, 5, bound, s)) return true;
  if (y[1] > bound && SearchChildren(*this, 0, 1, 2, bound, s)) return true;
  return false;
}

void Cell::del(DeleteFunc deleteFunc) {
  // Children go first, and each clears its own slot in this node's child array as it goes.
  for (Int i = 8; i >= 0; i--)
    if (child[i]) child[i]->del(deleteFunc);
  if (data) {
    if (deleteFunc)
      deleteFunc(*this);
    else
      Free(data);
  }
  // Unlinking lets a single branch be deleted without leaving a dangling pointer in the parent. A
  // root has no parent, so whoever holds the root pointer must reset it.
  if (parent) {
    for (Int i = 8; i >= 0; i--) {
      if (parent->child[i] == this) {
        parent->child[i] = nullptr;
        break;
      }
    }
  }
  Cell* self = this;
  Free(self);
}

// ---------------------------------------------------------------------------------------------
// The grid

Cell* Grid::get(const VecI2& xy, CreateFunc create) {
  // The first cell becomes a root of width 1, wherever it lies.
  if (!root) {
    root = NewCell(xy.x, xy.y, xy.x, xy.y, nullptr, create);
    return root;
  }
  if (Cell* c = root->get(xy, create)) return c;
  for (Int i = 0; i < MAX_GROWTHS; i++) {
    // This wraps rather than copies: the constructor takes the old root as a child and sets its
    // parent, so existing Cell pointers stay valid. The growth remains even if the call ends in
    // null.
    root = new (Alloc(UInt(sizeof(Cell)))) Cell(*root);
    if (Cell* c = root->get(xy, create)) return c;
  }
  return nullptr;
}

Cell* Grid::find(const VecI2& xy) const { return root ? root->find(xy) : nullptr; }

void Grid::create(const RectI& rect, CreateFunc create, Func func, void* user) {
  // Fetching a corner is what makes the root grow, and it also creates that corner's leaf. Growth
  // keeps the old square inside the new one, so reaching rect.max does not lose rect.min.
  if (!root || root->x[0] > rect.min.x || root->y[0] > rect.min.y) get(rect.min, create);
  if (root->x[3] < rect.max.x || root->y[3] < rect.max.y) get(rect.max, create);
  root->create(rect, create, func, user);
}

void Grid::func(Func f, void* user) const {
  if (root) root->func(f, user);
}

void Grid::func(const RectI& rect, Func f, void* user) const {
  if (root) root->func(rect, f, user);
}

void Grid::addCell(Cell& cell, void* cells) {
  *static_cast<Memb<Cell*>*>(cells)->addNew() = &cell;
}

namespace {

// ParallelFor carries one user pointer, so the callback and its own user pointer travel together
// here; the callback kind not in use is null.
struct MtCall {
  Grid::Func func;
  Grid::ThreadFunc threadFunc;
  void* user;
};

void CallCell(void* cell, void* user) {
  MtCall& call = *static_cast<MtCall*>(user);
  call.func(*static_cast<Cell*>(cell), call.user);
}

void CallCellThread(void* cell, Int thread, void* threadData, void* user) {
  MtCall& call = *static_cast<MtCall*>(user);
  call.threadFunc(*static_cast<Cell*>(cell), thread, threadData, call.user);
}

}  // namespace

void Grid::mtFunc(Func f, void* user, Int threads) const {
  Memb<Cell*> cells(32);
  // The list is complete before any thread starts, so the threads do not walk the tree. f must not
  // add or delete cells, as nothing locks the tree.
  func(addCell, &cells);
  MtCall call = {f, nullptr, user};
  ParallelFor(cells, CallCell, &call, threads);
}

void Grid::mtFunc(const RectI& rect, Func f, void* user, Int threads) const {
  Memb<Cell*> cells(32);
  func(rect, addCell, &cells);
  MtCall call = {f, nullptr, user};
  ParallelFor(cells, CallCell, &call, threads);
}

void Grid::mtFunc(const RectI& rect, ThreadFunc f, void* user, Int threads,
                  _Memc<>& threadData) const {
  Memb<Cell*> cells(32);
  func(rect, addCell, &cells);
  MtCall call = {nullptr, f, user};
  ParallelFor(cells, CallCellThread, &call, threads, threadData);
}

Bool Grid::cellRect(RectI& rect) const {
  // The inverted rectangle lets the first leaf found replace every bound. With no leaves it stays
  // inverted, which the test below detects.
  rect = RectI(2147483647, 2147483647, -2147483647, -2147483647);
  if (root) {
    root->minX(rect.min.x);
    root->minY(rect.min.y);
    root->maxX(rect.max.x);
    root->maxY(rect.max.y);
  }
  if (rect.min.x <= rect.max.x && rect.min.y <= rect.max.y) return true;
  rect = RectI(0, 0, 0, 0);
  return false;
}

void Grid::del(DeleteFunc deleteFunc) {
  if (!root) return;
  root->del(deleteFunc);
  // With the root cleared, a second del does nothing and the next get starts a new tree.
  root = nullptr;
}

}  // namespace OE
