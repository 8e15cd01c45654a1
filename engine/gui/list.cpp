/*
 * Shows elements of an array, a block container or a tree as rows with columns or as flowing image
 * tiles. The data stays with the caller; the list keeps a pointer to it and a map from visible row
 * to source index, and sorting reorders that map instead of the data. Setting data rebuilds the
 * map, sorts, then measures columns and content and fits the parent, in that order. Each frame,
 * update turns mouse, touch and keys into a cursor, and draw reads the same map and rectangles.
 * Cursor and lit row are visible rows, not source indexes, with -1 for none.
 */
#include "engine/gui/list.h"

#include <cmath>
#include <new>

#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/chars.h"
#include "engine/core/frame_clock.h"
#include "engine/core/memory.h"
#include "engine/core/pool.h"
#include "engine/core/sort.h"
#include "engine/graphics/image.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/gui.h"
#include "engine/gui/region.h"
#include "engine/math/scalar.h"
#include "platform/os/key_codes.h"

namespace OE {

// ---------------------------------------------------------------- columns

namespace {

// The user pointer is the column registered in setColumns. The parent's type is checked before the
// cast to a list.
void HeaderClick(void* user) {
  ListColumn* c = static_cast<ListColumn*>(user);
  if (IsType(c->header.parent, GO_LIST)) static_cast<_List*>(c->header.parent)->headerClicked(c);
}

Bool IsImageType(UInt t) { return t == DATA_IMAGE || t == DATA_IMAGE_PTR || t == DATA_IMAGE_HANDLE; }

}  // namespace

ListColumn::ListColumn() { header.create(Str()); }

// The column gets a text type only when a function is given; draw skips a column whose member type
// is zero.
ListColumn::ListColumn(Str (*textFunc)(const void*), float w, Str name) {
  header.create(Str());
  if (textFunc) member.set(DATA_CHAR_PTR, 0, 0);
  member.textFunc = textFunc;
  init(w, name);
}

ListColumn::ListColumn(UInt type, UInt offset, UInt size, float w, Str name) {
  header.create(Str());
  member.set(type, offset, size);
  init(w, name);
}

ListColumn::ListColumn(const DataMember& m, float w, Str name) {
  header.create(Str());
  member = m;
  init(w, name);
}

// Reads member.type to choose the alignment, so the constructors must set member first. A negative
// width is a code that columnWidthOf resolves.
void ListColumn::init(float w, Str name) {
  leftAligned = DataMember::columnDefault(member.type) ? 1 : 0;
  precision = 3;
  width = w;
  header.text = name;
}

// ---------------------------------------------------------------- life

_List::~_List() { _List::del(); }

// Returns the plain fields to the empty state without freeing anything, so del releases the
// containers first. Offsets and sort columns use -1 for unset because 0 is a valid value, and zoom
// is 1 because it is a factor.
void _List::resetFields() {
  headerHidden = 0;
  for (Int i = 0; i < 3; i++) {
    sortDirections[i] = 0;
    sortColumns[i] = -1;
  }
  imageColumn = cursor = lit = -1;
  cursorMode = LIST_CURSOR_FOCUS;
  layout = LIST_ROWS;
  flags = 0;
  backgroundColor = cursorColor = litColor = Color(0, 0, 0, 0);
  imageAlpha = 0;
  textStyle = nullptr;
  elms = visibleElms = elmSize = 0;
  arraySource = nullptr;
  blockSource = nullptr;
  treeSource = nullptr;
  findText[0] = 0;
  findLength = 0;
  dataJustSet = 0;
  findTimer = 0;
  for (Int& o : memberOffsets) o = -1;
  childrenOffset = 0;
  headerHeight = elmHeight = textSize = textSizePerRow = tileAdd = tilePixelScale = 0;
  zoomValue = 1;
  rowHeight = contentWidth = contentHeight = 0;
}

// The columns are built with placement new in setColumns, so their destructors are run by hand
// before the memory goes.
void _List::freeColumns() {
  for (Int i = 0; i < columns.count; i++) columns[i].~ListColumn();
  columns.del();
}

void _List::del() {
  freeColumns();
  visibleMap.del();
  visibleElements.del();
  tileRects.del();
  resetFields();
  GuiObj::del();
}

// Starts with del, so a list in use can be created again and loses its columns and data.
_List& _List::create() {
  del();
  type = GO_LIST;
  flags = LIST_SORTABLE | LIST_TYPE_FIND;
  imageAlpha = ALPHA_BLEND;
  cursorColor = Color(128, 176, 255, 112);
  litColor = Color(128, 176, 255, 58);
  headerHeight = 0.055f;
  // textSizePerRow stays 0 after del, so the text keeps this size at any zoom until elmPadding
  // changes it.
  elmHeight = textSize = 0.05f;
  // Size per image pixel in tile layout: a 64 pixel image takes 64 * 0.0015625 = 0.1 before
  // padding and zoom.
  tilePixelScale = 0.0015625f;
  textStyle = &TheGui.textStyles[GUI_TS_LIST];
  return *this;
}

// A null textStyle falls back to the shared list style, so the list can be measured before create.
const TextStyle& _List::style() const { return textStyle ? *textStyle : TheGui.textStyles[GUI_TS_LIST]; }

// Replaces the columns with copies of src. The old ones are destroyed before src is read, so src
// must not point into this list. sortMember is copied as a pointer and must outlive the list's use
// of it.
_List& _List::setColumns(const ListColumn* src, Int num, Bool hidden) {
  headerHidden = hidden;
  imageColumn = -1;
  freeColumns();
  if (num < 0) num = 0;
  // The full count is set before the loop because each header keeps the address of its column for
  // clicks; resizing the array later would leave those addresses stale.
  columns.setCount(num);
  for (Int i = 0; i < num; i++) {
    ListColumn* c = new (&columns[i]) ListColumn();
    const ListColumn& s = src[i];
    c->leftAligned = s.leftAligned;
    c->precision = s.precision;
    c->width = s.width;
    c->member = s.member;
    c->sortMember = s.sortMember;
    c->header.create(s.header.text);
    c->header.setFunc(HeaderClick, c);
    c->header.hidden = s.header.hidden;
    c->header.kbFocus = 0;
    c->header.parent = this;
    // An alignment of 1 puts the text to the right of its anchor, which makes it left aligned;
    // draw uses the same convention.
    c->header.textAlign = c->leftAligned ? 1.0f : -1.0f;
    c->header.image = TheGui.images[GUI_IMAGE_LIST_GROUP];
    // With several image columns the last one supplies the tiles, until a header click picks
    // another.
    if (IsImageType(c->member.type)) imageColumn = i;
  }
  parentChanged();
  return *this;
}

// ---------------------------------------------------------------- data

namespace {

// Counts every node at all depths. Each element holds its children's pool childrenOffset bytes
// from its start. Two roots, one with three children, give 5.
Int TreeCount(const MemPool& pool, Int childrenOffset) {
  Int n = 0;
  for (Int i = 0; i < pool.count(); i++) {
    const Byte* e = static_cast<const Byte*>(pool[i]);
    n += 1 + TreeCount(*reinterpret_cast<const MemPool*>(e + childrenOffset), childrenOffset);
  }
  return n;
}

// Pre-order: every node takes the next visible entry; hidden nodes' children are still walked.
void TreeList(const MemPool& pool, Int childrenOffset, const Bool* visible, Int& index, void** out, Int& listed) {
  // index counts all nodes while listed counts the shown ones. For A with children B and C,
  // followed by D, and flags 1, 0, 1, 1, the output is A, C, D with index 4 and listed 3.
  for (Int i = 0; i < pool.count(); i++) {
    Byte* e = static_cast<Byte*>(pool[i]);
    if (!visible || visible[index]) out[listed++] = e;
    index++;
    TreeList(*reinterpret_cast<const MemPool*>(e + childrenOffset), childrenOffset, visible, index, out, listed);
  }
}

}  // namespace

// Keeps the pointer, so the array must outlive its use here. The visible flags, one per element,
// are read during the call and not kept. Null data or a count of zero or less gives an empty list.
_List& _List::setData(const void* data, Int n, Int size, const Bool* visible, Bool keepCursor) {
  const Int old = cursor;
  arraySource = static_cast<const Byte*>(data);
  blockSource = nullptr;
  treeSource = nullptr;
  elmSize = data && size > 0 ? size : 0;
  dataUpdate(data && n > 0 ? n : 0, visible, keepCursor, old);
  return *this;
}

_List& _List::setData(const _Memc<>& data, const Bool* visible, Bool keepCursor) {
  return setData(data.data, data.count, data.elementSize, visible, keepCursor);
}

// Keeps a pointer to the container but takes its count now, so elements added later need another
// call.
_List& _List::setData(const _Memb& data, const Bool* visible, Bool keepCursor) {
  const Int old = cursor;
  arraySource = nullptr;
  blockSource = &data;
  treeSource = nullptr;
  elmSize = data.elementSize;
  dataUpdate(data.count, visible, keepCursor, old);
  return *this;
}

// Takes one visible flag per node in pre-order, the order in which TreeCount and TreeList walk.
// Node pointers are collected, so adding or removing nodes calls for setting the data again.
_List& _List::setData(const MemPool& root, Int offset, const Bool* visible, Bool keepCursor) {
  const Int old = cursor;
  arraySource = nullptr;
  blockSource = nullptr;
  treeSource = &root;
  childrenOffset = offset;
  // A pool slot includes a header in front of the element, which is not part of the element's
  // size.
  elmSize = root.slots.elementSize - MemPool::HEADER_SIZE;
  dataUpdate(TreeCount(root, offset), visible, keepCursor, old);
  return *this;
}

// Rebuilds everything derived from the source, which the caller must have set already.
void _List::dataUpdate(Int n, const Bool* visible, Bool keepCursor, Int oldCursor) {
  elms = n;
  Int shown = 0;
  if (visible) {
    for (Int i = 0; i < n; i++) shown += visible[i] ? 1 : 0;
  } else {
    shown = n;
  }
  visibleElms = shown;
  cursor = -1;
  // Lets a hover cursor pick the row under a mouse that is not moving; the next update clears it.
  dataJustSet = 1;
  visibleElements.del();
  visibleMap.del();
  // Flags 1, 0, 1, 1 give the map 0, 2, 3: row 1 shows source element 2.
  visibleMap.setCount(shown);
  for (Int i = 0, k = 0; i < n; i++)
    if (!visible || visible[i]) visibleMap[k++] = i;
  tileRects.del();
  // A pre-order index cannot address a tree node directly, so the pointers are listed too,
  // parallel to visibleMap.
  if (treeSource) {
    visibleElements.setCount(shown);
    Int index = 0, listed = 0;
    TreeList(*treeSource, childrenOffset, visible, index, visibleElements.data, listed);
  }
  // Sorting comes before measuring because tiles are laid out in row order.
  sort();
  parentChanged();
  // Keeps the row number, not the element: after new data or sorting, the same row may show
  // something else. A row past the new end becomes -1.
  if (keepCursor) cursor = oldCursor >= 0 && oldCursor < visibleElms ? oldCursor : -1;
}

// Drops the data but keeps the columns, their widths and the sort order for the next setData.
_List& _List::clear() {
  visibleMap.del();
  visibleElements.del();
  tileRects.del();
  arraySource = nullptr;
  blockSource = nullptr;
  treeSource = nullptr;
  elms = visibleElms = elmSize = 0;
  lit = cursor = -1;
  contentSize();
  parentFit();
  return *this;
}

// Returns null for a row out of range, so callers can pass -1 for no cursor.
void* _List::visToData(Int row) const {
  if (row < 0 || row >= visibleElms) return nullptr;
  if (treeSource) return row < visibleElements.count ? visibleElements[row] : nullptr;
  if (row >= visibleMap.count) return nullptr;
  const Int i = visibleMap[row];
  if (arraySource) return const_cast<Byte*>(arraySource + ULong(i) * ULong(elmSize));
  if (blockSource) return (*blockSource)[i];
  return nullptr;
}

// For a tree the result is the node's pre-order index.
Int _List::visToAbs(Int row) const {
  if (row < 0 || row >= visibleElms || row >= visibleMap.count) return -1;
  return visibleMap[row];
}

// Searches the map in linear time, since sorting leaves it in no useful order. A hidden element
// gives -1.
Int _List::absToVis(Int index) const {
  if (index < 0 || index >= elms) return -1;
  for (Int r = visibleMap.count - 1; r >= 0; r--)
    if (visibleMap[r] == index) return r;
  return -1;
}

// Null means that the element is missing or the optional field was not configured, and callers
// then keep their default.
const Byte* _List::elmMember(const void* elm, Int which) const {
  const Int o = memberOffsets[which];
  if (!elm || o < 0) return nullptr;
  return static_cast<const Byte*>(elm) + o;
}

// ---------------------------------------------------------------- sizes

_List& _List::setHeaderHeight(float h) {
  headerHeight = Max(0.0f, h);
  layoutColumns();
  return *this;
}

_List& _List::setElmHeight(float h) {
  elmHeight = Max(0.0f, h);
  contentSize();
  parentFit();
  return *this;
}

// Sets the text size as size + perRow * row height. With 0.01 and 0.8, rows of 0.05 give 0.05, and
// zoom 2 gives 0.09.
_List& _List::elmPadding(float size, float perRow) {
  textSize = Max(0.0f, size);
  textSizePerRow = Max(0.0f, perRow);
  contentSize();
  parentFit();
  return *this;
}

_List& _List::zoom(float z) {
  zoomValue = z;
  contentSize();
  parentFit();
  return *this;
}

_List& _List::columnWidth(Int column, float w) {
  if (column >= 0 && column < columns.count) {
    columns[column].width = w;
    layoutColumns();
    parentFit();
  }
  return *this;
}

// The order matters: tiles wrap at the contentWidth that layoutColumns sets, and the parent is
// fitted to the finished size.
void _List::parentChanged() {
  layoutColumns();
  contentSize();
  parentFit();
}

// Resolves a column's width: zero or more is taken as it is, about -1 fills the parent, about -2
// fits the widest visible text, and other negative values give 0.
float _List::columnWidthOf(const ListColumn& c) const {
  const float w = c.width;
  if (w >= 0) return w;
  if (std::fabs(w + 1) <= 0.5f) {
    if (!parent) return 0;
    // A menu is itself resized to this list in parentFit, so inside a combo box the width comes
    // from the box instead.
    if (parent->type == GO_CMENU) {
      GuiObj* owner = parent->menuOwner();
      return IsType(owner, GO_COMBOBOX) ? owner->clientSize().x : parent->clientSize().x;
    }
    return parent->clientSize().x;
  }
  if (std::fabs(w + 2) <= 0.5f) {
    TextStyle s = style();
    // Repeats draw's text size from zoom and elmHeight, because rowHeight is refreshed later, in
    // contentSize.
    const float size = textSize + textSizePerRow * zoomValue * elmHeight;
    s.size = Vec2(size, size);
    float widest = 0;
    for (Int r = 0; r < visibleElms; r++) {
      const void* e = visToData(r);
      if (!e) continue;
      const Str t = c.member.asText(e, c.precision);
      if (t.length) widest = Max(widest, s.textWidth(t));
    }
    // The extra 0.02 covers the 0.01 inset that draw leaves beside the text, on both sides.
    return widest + 0.02f;
  }
  return 0;
}

// Places the headers side by side above y 0; widths 0.3 and 0.2 span 0 to 0.3 and 0.3 to 0.5.
// Hidden columns take no space.
void _List::layoutColumns() {
  float x = 0;
  for (Int i = 0; i < columns.count; i++) {
    ListColumn& c = columns[i];
    if (c.header.hidden) continue;
    const float w = columnWidthOf(c);
    c.header.setRect(Rect(x, -headerHeight, x + w, 0));
    x += w;
  }
  // Tiles without headers wrap at the region's width less its scroll bar; otherwise the columns'
  // total is the content width.
  if (layout == LIST_TILES && headerHidden && IsType(parent, GO_REGION)) {
    const Region* r = static_cast<const Region*>(parent);
    contentWidth = r->rect.max.x - r->rect.min.x - r->barSize;
  } else {
    contentWidth = x;
  }
}

// Flows the tiles left to right and downward into negative y. The caller must have checked
// imageColumn. At width 1, tiles of 0.4 break before the third, since 0.8 + 0.4 exceeds 1.
void _List::layoutTiles() {
  if (tileRects.count != visibleElms) tileRects.setCount(visibleElms);
  const Bool grouping = (flags & LIST_GROUP) && (flags & LIST_GROUP_LINES) && memberOffsets[LIST_MEMBER_GROUP] >= 0;
  const ListColumn& col = columns[imageColumn];
  float x = 0, top = 0, lineH = 0;
  UInt prevGroup = 0;
  for (Int r = 0; r < visibleElms; r++) {
    const void* e = visToData(r);
    if (!e) {
      // An empty rectangle keeps tileRects index for index with the rows.
      tileRects[r] = Rect(x, top, x, top);
      continue;
    }
    float tw = zoomValue * tileAdd, th = zoomValue * tileAdd;
    if (const Image* image = col.member.asImage(e)) {
      // With an image of 64 pixels, the created scale, tileAdd 0.02 and zoom 2, this gives (0.1 +
      // 0.02) * 2 = 0.24.
      tw = (float(image->w) * tilePixelScale + tileAdd) * zoomValue;
      th = (float(image->h) * tilePixelScale + tileAdd) * zoomValue;
    }
    UInt group = 0;
    if (grouping) CopyMem(&group, elmMember(e, LIST_MEMBER_GROUP), 4);
    // The test for x keeps a line from breaking while empty, so a tile wider than the content
    // still gets a place. The small tolerance absorbs rounding in the summed widths.
    if (x != 0 && ((grouping && group != prevGroup) || x + tw > contentWidth + 0.000035f)) {
      top -= lineH;
      lineH = 0;
      x = 0;
    }
    lineH = Max(lineH, th);
    prevGroup = group;
    tileRects[r] = Rect(x, top - th, x + tw, top);
    x += tw;
  }
}

// Ten rows of 0.05 under a header of 0.055 make a height of 0.555. For tiles, the depth of the
// lowest edge counts instead. rowHeight is updated in both layouts because parentFit uses it.
void _List::contentSize() {
  const Bool tiles = layout == LIST_TILES && imageColumn >= 0 && imageColumn < columns.count;
  if (tiles) layoutTiles();
  rowHeight = zoomValue * elmHeight;
  if (tiles) {
    float depth = 0;
    for (Int i = 0; i < tileRects.count; i++) depth = Max(depth, -tileRects[i].min.y);
    contentHeight = depth;
  } else {
    contentHeight = float(visibleElms) * rowHeight;
  }
  if (!headerHidden && columns.count) contentHeight += headerHeight;
}

// A menu is resized to the content, while a region keeps its size and gets the content as its
// scrollable area. Without a parent there is nothing to fit.
void _List::parentFit() {
  if (!parent) return;
  if (parent->type == GO_CMENU) {
    parent->size(Vec2(contentWidth, contentHeight));
  } else if (parent->type == GO_REGION) {
    Region* r = static_cast<Region*>(parent);
    const Vec2 s(contentWidth, contentHeight);
    r->virtualSize(&s);
    r->hBar.stepAdd = r->vBar.stepAdd = -(0.5f * rowHeight + headerSpace());
  }
}

// ---------------------------------------------------------------- sorting

namespace {

struct SortState {
  const _List* list;
  const DataMember* keys[3];
  Byte desc[3];
  Int keyCount;
  Int groupOffset;  // -1 without grouping
};
// Context for the comparison functions, which receive just two pointers. It is set while sort runs
// and put back afterwards, so a nested sort keeps the outer one's keys.
const SortState* Sorting = nullptr;

// Groups come first and stay ascending whatever the column directions are; the keys then decide in
// order until one differs.
Int CompareElms(const void* a, const void* b) {
  const SortState& s = *Sorting;
  if (s.groupOffset >= 0) {
    UInt ga = 0, gb = 0;
    CopyMem(&ga, static_cast<const Byte*>(a) + s.groupOffset, 4);
    CopyMem(&gb, static_cast<const Byte*>(b) + s.groupOffset, 4);
    if (ga < gb) return -1;
    if (ga > gb) return 1;
  }
  for (Int k = 0; k < s.keyCount; k++) {
    Int r = s.keys[k]->compare(a, b);
    if (s.desc[k]) r = -r;
    if (r) return r;
  }
  return 0;
}

// Compares map entries by the elements they refer to. It needs an array or block source, which
// sort checks before using it.
Int CompareIndexes(const void* a, const void* b) {
  const _List& l = *Sorting->list;
  const Int ia = *static_cast<const Int*>(a), ib = *static_cast<const Int*>(b);
  const void* ea = l.arraySource ? static_cast<const void*>(l.arraySource + ULong(ia) * ULong(l.elmSize)) : (*l.blockSource)[ia];
  const void* eb = l.arraySource ? static_cast<const void*>(l.arraySource + ULong(ib) * ULong(l.elmSize)) : (*l.blockSource)[ib];
  return CompareElms(ea, eb);
}

// A tree row: its element and its pre-order index, sorted by the element.
struct TreeRow {
  void* elm;
  Int index;
};

Int CompareTreeRows(const void* a, const void* b) {
  return CompareElms(static_cast<const TreeRow*>(a)->elm, static_cast<const TreeRow*>(b)->elm);
}

}  // namespace

// Reorders the rows by group and up to three remembered columns. With neither, or without
// LIST_SORTABLE, the present order stays.
void _List::sort() {
  if (!(flags & LIST_SORTABLE)) return;
  SortState s{};
  s.list = this;
  s.groupOffset = (flags & LIST_GROUP) && memberOffsets[LIST_MEMBER_GROUP] >= 0 ? memberOffsets[LIST_MEMBER_GROUP] : -1;
  for (Int k = 0; k < 3; k++) {
    const Int c = sortColumns[k];
    // Remembered columns may no longer exist after setColumns, so they are skipped here.
    if (c < 0 || c >= columns.count) continue;
    const ListColumn& col = columns[c];
    s.keys[s.keyCount] = col.sortMember ? col.sortMember : &col.member;
    s.desc[s.keyCount] = sortDirections[k];
    s.keyCount++;
  }
  if (s.groupOffset < 0 && s.keyCount == 0) return;
  if (visibleElms < 2) return;
  const SortState* outer = Sorting;
  Sorting = &s;
  if (treeSource) {
    // Pointer and index are sorted as pairs, since visibleElements and visibleMap must stay
    // parallel.
    Mems<TreeRow> rows;
    rows.setCount(visibleElms);
    for (Int r = 0; r < visibleElms; r++) rows[r] = TreeRow{visibleElements[r], visibleMap[r]};
    Sort(rows.data, rows.count, Int(sizeof(TreeRow)), CompareTreeRows);
    for (Int r = 0; r < visibleElms; r++) {
      visibleElements[r] = rows[r].elm;
      visibleMap[r] = rows[r].index;
    }
  } else if (arraySource || blockSource) {
    Sort(visibleMap.data, visibleMap.count, Int(sizeof(Int)), CompareIndexes);
  }
  Sorting = outer;
}

// Makes column the first key and moves the others back. Direction 0 is ascending, positive
// descending, and negative toggles the first key or reuses the direction remembered for the
// column. Keys 2, 0, 1 become 5, 2, 0 when column 5 is chosen.
_List& _List::sortBy(Int column, Int direction) {
  // -1 marks an unused key slot and would otherwise match one below.
  if (column == -1) return *this;
  Int* c = sortColumns;
  Byte* d = sortDirections;
  auto dir = [direction](Byte dflt) -> Byte { return direction < 0 ? dflt : Byte(direction != 0); };
  if (column == c[0]) {
    d[0] = dir(Byte(!d[0]));
  } else if (column == c[1]) {
    // Swaps the first two keys with their directions: 2 descending, 0 ascending becomes 0
    // ascending, 2 descending.
    const Byte d1 = d[0], d2 = d[1];
    c[1] = c[0];
    c[0] = column;
    d[1] = d1;
    d[0] = dir(d2);
  } else if (column == c[2]) {
    const Int c1 = c[0], c2 = c[1];
    const Byte d1 = d[0], d2 = d[1], d3 = d[2];
    c[0] = column;
    c[1] = c1;
    c[2] = c2;
    d[1] = d1;
    d[2] = d2;
    d[0] = dir(d3);
  } else {
    c[2] = c[1];
    d[2] = d[1];
    c[1] = c[0];
    d[1] = d[0];
    c[0] = column;
    d[0] = dir(0);
  }
  // The cursor is carried over the sort as a source index, so it stays on the same element.
  const Int remembered = visToAbs(cursor);
  sort();
  if (layout == LIST_TILES) {
    contentSize();
    parentFit();
  }
  cursor = remembered >= 0 ? absToVis(remembered) : -1;
  return *this;
}

// An image column's header switches between rows and tiles; any other header sorts by its column.
// A column that is not in this list is ignored.
void _List::headerClicked(ListColumn* column) {
  Int index = -1;
  for (Int i = 0; i < columns.count; i++)
    if (&columns[i] == column) index = i;
  if (index < 0) return;
  if (IsImageType(column->member.type)) {
    imageColumn = index;
    layout = layout == LIST_ROWS ? LIST_TILES : LIST_ROWS;
    contentSize();
    parentFit();
  } else {
    sortBy(index, -1);
  }
}

// ---------------------------------------------------------------- positions

float _List::rowY(Int row) const {
  // Measured downward from the top of the content: row 3 of 0.05 with a header space of 0.055
  // starts at 0.205. Tiles have no such position and give 0.
  if (row < 0 || layout != LIST_ROWS) return 0;
  return float(row) * rowHeight + headerSpace();
}

Int _List::rowAt(const GuiCtx& ctx, const Vec2& p) const {
  const Vec2 origin = ctx.offset;
  const float top = origin.y - headerSpace();
  if (layout == LIST_TILES && tileRects.count) {
    const Vec2 rel(p.x - origin.x, p.y - top);
    if (rel.y > 0 || rel.y < -contentHeight) return -1;
    for (Int i = tileRects.count - 1; i >= 0; i--)
      if (Inside(rel, tileRects[i])) return i;
    return -1;
  }
  const float d = top - p.y;
  if (d < 0 || rowHeight <= 0) return -1;
  const float r = d / rowHeight;
  // Written as a negation so that a NaN is refused too, before the conversion to Int.
  if (!(r < float(visibleElms))) return -1;
  return Int(r);
}

_List& _List::scrollTo(Int row, Bool immediate) {
  if (row < 0 || row >= visibleElms || !IsType(parent, GO_REGION)) return *this;
  Region* r = static_cast<Region*>(parent);
  if (layout == LIST_ROWS) {
    // The range starts one header space above the row, so the header does not cover it. Row 3 of
    // 0.05 under 0.055 lies at 0.205 to 0.255, and 0.15 to 0.255 is asked for.
    const float y = float(row) * rowHeight;
    r->vBar.scrollFit(y, y + rowHeight + headerSpace(), immediate);
  } else if (row < tileRects.count) {
    const Rect& t = tileRects[row];
    r->vBar.scrollFit(-t.max.y, headerSpace() - t.min.y, immediate);
  }
  return *this;
}

GuiCtx _List::headerCtx(const GuiCtx& ctx) const {
  GuiCtx h(ctx, headerHidden || hidden, disabled);
  // The vertical offset comes from the client area instead of the scrolled content, so headers
  // stay at the top while still following horizontal scrolling.
  h.offset.y = ctx.client.max.y;
  return h;
}

// ---------------------------------------------------------------- per frame

void _List::update(const GuiCtx& ctx) {
  const Int before = cursor;
  lit = -1;
  Gui& g = TheGui;
  Keyboard& k = TheKeyboard;
  Mouse& m = TheMouse;
  const Bool off = disabled || ctx.disabled;
  if (off && cursorMode == LIST_CURSOR_HOVER) cursor = -1;
  if (!off && !hidden && !ctx.hidden && visibleElms > 0) {
    // Zoom.
    if (g.wheelTarget == this && k.ctrl && m.wheel && (flags & LIST_ZOOMABLE)) {
      zoom(zoomValue * ScaleFactor(float(m.wheel) * 0.2f));
      // The wheel movement is consumed so that it does not scroll as well.
      m.eatWheel();
    }
    // Mouse.
    const Bool moved = m.delta.x != 0 || m.delta.y != 0;
    if (g.mouseFocus == this) {
      const Int r = rowAt(ctx, m.pos);
      if (!(m.buttons[0] & KEY_ON) && cursorMode != LIST_CURSOR_HOVER) lit = r;
      // A hover cursor follows the mouse when it moves or the data is new; a resting mouse leaves
      // a choice made with the keys alone.
      if ((m.buttons[0] & KEY_PUSHED) || (cursorMode == LIST_CURSOR_HOVER && (moved || dataJustSet))) cursor = r;
    } else if (cursorMode == LIST_CURSOR_HOVER && moved) {
      cursor = -1;
    }
    // Touches.
    for (Int i = Touches.count - 1; i >= 0; i--) {
      if (Touches[i].guiObj != this) continue;
      // The latest touch on the list sets the cursor, and a second one scrolls the region by the
      // average of both movements.
      cursor = rowAt(ctx, Touches[i].pos);
      for (Int j = i - 1; j >= 0; j--)
        if (Touches[j].guiObj == this && IsType(parent, GO_REGION)) {
          Region* reg = static_cast<Region*>(parent);
          const Vec2 avg = (Touches[i].delta + Touches[j].delta) * 0.5f;
          reg->hBar.scroll(avg.x, true);
          reg->vBar.scroll(avg.y, true);
          break;
        }
      break;
    }
    // Kept to tell apart changes made by the keys from those made by mouse or touch.
    const Int byMouse = cursor;
    // Keys.
    if (g.kbFocus == this) {
      const Int n = visibleElms;
      const Bool wrap = (flags & LIST_WRAP) != 0;
      switch (k.key) {
        case OS::VK_HOME: cursor = 0; break;
        case OS::VK_END: cursor = n - 1; break;
        case OS::VK_PRIOR:
        case OS::VK_NEXT:
          if (layout == LIST_ROWS) {
            Int page = 1;
            if (IsType(parent, GO_CMENU)) {
              // In a menu a page is as many rows as the screen holds. A page of 40 in a menu of 10
              // rows would just jump to an end, so it becomes 5.
              page = rowHeight > 0 ? Int((D.h - headerSpace()) / rowHeight) : 1;
              if (page < 1) page = 1;
              if (page >= n) page = n / 2;
            } else if (IsType(parent, GO_REGION)) {
              page = rowHeight > 0 ? Int((parent->clientSize().y - headerSpace()) / rowHeight) : 1;
              if (page < 1) page = 1;
            }
            if (cursor < 0) cursor = 0;
            cursor += k.key == OS::VK_PRIOR ? -page : page;
            // With wrapping, 8 + 5 in 10 rows lands on 3; without it the cursor stops at the last
            // row.
            cursor = wrap ? Mod(cursor, n) : Max(0, Min(cursor, n - 1));
          }
          break;
        default: break;
      }
      if (k.ctrl) {
        // With Ctrl held, the arrows press the region's scroll bar buttons and leave the cursor
        // where it is.
        if (IsType(parent, GO_REGION)) {
          Region* reg = static_cast<Region*>(parent);
          if (k.states[OS::DIK_UP] & KEY_ON) reg->vBar.back.push();
          if (k.states[OS::DIK_DOWN] & KEY_ON) reg->vBar.forward.push();
          if (k.states[OS::DIK_LEFT] & KEY_ON) reg->hBar.back.push();
          if (k.states[OS::DIK_RIGHT] & KEY_ON) reg->hBar.forward.push();
        }
      } else if (layout == LIST_ROWS) {
        // Going up without a cursor is handled separately, because Mod(-2, n) would choose the
        // last row but one.
        if (k.key == OS::VK_UP) cursor = wrap ? (cursor < 0 ? n - 1 : Mod(cursor - 1, n)) : Max(cursor - 1, 0);
        if (k.key == OS::VK_DOWN) cursor = wrap ? Mod(cursor + 1, n) : Min(cursor + 1, n - 1);
      } else {
        if (k.key == OS::VK_LEFT) cursor = Max(cursor - 1, 0);
        if (k.key == OS::VK_RIGHT) cursor = Min(cursor + 1, n - 1);
      }
      // Type-to-find.
      if (flags & LIST_TYPE_FIND) {
        const Bool leftAlt = (k.states[OS::DIK_LMENU] & KEY_ON) != 0;
        if (k.character && !k.ctrl && !leftAlt) {
          // At most 31 characters are collected, with the terminator after them.
          if (findLength < 31) {
            findText[findLength++] = k.character;
            findText[findLength] = 0;
            const ListColumn* textColumn = nullptr;
            for (Int i = 0; i < columns.count && !textColumn; i++)
              if (columns[i].member.isText()) textColumn = &columns[i];
            if (textColumn)
              for (Int r = 0; r < n; r++) {
                const Str t = textColumn->member.asText(visToData(r), textColumn->precision);
                // The search starts from row 0 on each character, so "b" followed by "a" looks for
                // "ba". Without a match the cursor stays.
                if (t.length && Starts(t.data, findText)) {
                  cursor = r;
                  break;
                }
              }
            findTimer = 0.9f;
          }
          k.clearStates();
        } else {
          // The typed text is forgotten once 0.9 of game time passes without another character.
          findTimer -= Clock.gameDelta;
          if (findTimer <= 0) {
            findText[0] = 0;
            findLength = 0;
          }
        }
      }
    }
    // A hover cursor moved by the mouse must not scroll, or the rows would slide away under the
    // pointer. Typed searches jump at once.
    if (cursor != before && (cursor != byMouse || cursorMode != LIST_CURSOR_HOVER)) scrollTo(cursor, findLength > 0);
  }
  // Headers are updated even for an empty list, so sorting and layout can still be chosen.
  const GuiCtx hc = headerCtx(ctx);
  for (Int i = columns.count - 1; i >= 0; i--) columns[i].header.update(hc);
  dataJustSet = 0;
}

void _List::draw(const GuiCtx& ctx) {
  if (hidden || ctx.hidden) return;
  Vec2 origin = ctx.offset;
  Rect area = ctx.client;
  if (!headerHidden) {
    // Takes the header's strip off the area and the origin, so scrolled rows are clipped below it.
    area.max.y -= headerHeight;
    origin.y -= headerHeight;
  }
  if (backgroundColor.a) {
    D.clip(&ctx.clip);
    ctx.client.draw(backgroundColor, true);
  }
  Gui& g = TheGui;
  if (visibleElms > 0) {
    const Bool showCursor = cursor != -1 && (cursorMode != LIST_CURSOR_FOCUS || g.kbFocus == this);
    const Rect rowClip = area & ctx.clip;
    D.clip(&rowClip);
    const Color cursorEnd = ColorAlpha(cursorColor, 0.6f);
    if (layout == LIST_TILES && imageColumn >= 0 && imageColumn < columns.count && tileRects.count) {
      const Byte prevAlpha = D.alpha(Byte(imageAlpha));
      const ListColumn& col = columns[imageColumn];
      for (Int r = 0; r < visibleElms && r < tileRects.count; r++) {
        const void* e = visToData(r);
        const Image* image = col.member.asImage(e);
        if (!image) continue;
        const Rect t = tileRects[r] + origin;
        if (r == lit) t.draw(litColor, true);
        if (showCursor && r == cursor) t.drawGradientH(cursorColor, cursorEnd);
        if (const Byte* a = elmMember(e, LIST_MEMBER_IMAGE_ALPHA)) {
          Int mode = 0;
          CopyMem(&mode, a, 4);
          D.alpha(Byte(mode));
        }
        Color c(255, 255, 255, 255);
        if (const Byte* cc = elmMember(e, LIST_MEMBER_IMAGE_COLOR)) CopyMem(&c, cc, 4);
        image->drawFit(c, Color(0, 0, 0, 0), t);
        // Undoes the element's own blending mode before the next tile.
        D.alpha(Byte(imageAlpha));
      }
      D.alpha(prevAlpha);
    } else if (layout == LIST_ROWS || imageColumn < 0) {
      if (!headerHidden)
        for (Int i = 0; i < columns.count; i++) {
          const Button& h = columns[i].header;
          if (h.hidden || h.lit == 0) continue;
          Rect band(origin.x + h.rect.min.x, ctx.client.min.y, origin.x + h.rect.max.x, ctx.client.max.y);
          // The highlight of a column runs through the header too, so the clip is widened for it
          // and narrowed again.
          D.clip(&ctx.clip);
          band.draw(ColorAlpha(litColor, h.lit), true);
          D.clip(&rowClip);
        }
      auto band = [&](Int r) {
        return Rect(ctx.client.min.x, origin.y - float(r + 1) * rowHeight, ctx.client.max.x, origin.y - float(r) * rowHeight);
      };
      if (lit >= 0) band(lit).draw(litColor, true);
      if (showCursor && cursor >= 0) band(cursor).drawGradientH(cursorColor, cursorEnd);
      const float size = textSize + textSizePerRow * rowHeight;
      TextStyle left = style(), right = style();
      left.align = Vec2(1, 0);
      right.align = Vec2(-1, 0);
      left.size = right.size = Vec2(size, size);
      // The two text styles are reused for every row, so the base colour and shade are kept to
      // undo the previous row's overrides.
      const Color baseColor = left.color;
      const Byte baseShade = left.shade;
      const Int blend = imageAlpha;
      // Limits drawing to the rows between the top and bottom edges of the area. A bottom edge
      // below the last row gives -1, which becomes the last row.
      Int first = rowAt(ctx, Vec2(area.min.x, area.max.y));
      Int last = rowAt(ctx, Vec2(area.min.x, area.min.y));
      if (first < 0) first = 0;
      if (last < 0) last = visibleElms - 1;
      for (Int r = first; r <= last; r++) {
        const void* e = visToData(r);
        if (!e) continue;
        const float top = origin.y - float(r) * rowHeight, mid = top - 0.5f * rowHeight;
        left.color = right.color = baseColor;
        left.shade = right.shade = baseShade;
        if (const Byte* tc = elmMember(e, LIST_MEMBER_TEXT_COLOR)) {
          CopyMem(&left.color, tc, 4);
          right.color = left.color;
        }
        if (const Byte* ts = elmMember(e, LIST_MEMBER_TEXT_SHADE)) left.shade = right.shade = *ts;
        Int rowBlend = blend;
        if (const Byte* a = elmMember(e, LIST_MEMBER_IMAGE_ALPHA)) CopyMem(&rowBlend, a, 4);
        Color imageColor(255, 255, 255, 255);
        if (const Byte* cc = elmMember(e, LIST_MEMBER_IMAGE_COLOR)) CopyMem(&imageColor, cc, 4);
        float x = origin.x;
        if (const Byte* ind = elmMember(e, LIST_MEMBER_INDENT)) {
          float indent = 0;
          CopyMem(&indent, ind, 4);
          // Shifts all cells of the row, while the headers stay in place.
          x += indent;
        }
        for (Int i = 0; i < columns.count; i++) {
          const ListColumn& c = columns[i];
          if (c.header.hidden || !c.member.type) continue;
          const float x0 = x + c.header.rect.min.x, x1 = x + c.header.rect.max.x;
          if (const Image* image = c.member.asImage(e)) {
            D.clip(&rowClip);
            const Byte prev = D.alpha(Byte(rowBlend));
            image->drawFit(imageColor, Color(0, 0, 0, 0), Rect(x0, top - rowHeight, x1, top));
            D.alpha(prev);
            // An image fills its cell, so no text or check mark follows.
            continue;
          }
          // The small inset and the clip keep long text out of the neighbouring columns and the
          // header.
          const Rect cell = Rect(x0 + 0.005f, rowClip.min.y, x1 - 0.005f, rowClip.max.y) & rowClip;
          const Str t = c.member.asText(e, c.precision);
          if (t.length) {
            D.clip(&cell);
            if (c.leftAligned)
              left.draw(x0 + 0.01f, mid, t.data);
            else
              right.draw(x1 - 0.01f, mid, t.data);
          }
          if (const Int state = c.member.checkState(e)) {
            D.clip(&cell);
            // State 1 draws a check mark; any other nonzero state draws an arrow.
            g.drawShape(state == 1 ? GUI_SHAPE_CHECK : GUI_SHAPE_ARROW_RIGHT, Vec2((x0 + x1) * 0.5f, mid), size);
          }
        }
      }
    }
  }
  if (!headerHidden) {
    D.clip(&ctx.clip);
    const GuiCtx hc = headerCtx(ctx);
    for (Int i = 0; i < columns.count; i++) columns[i].header.draw(hc);
  }
}

// Headers are tried before the list itself, so they receive their clicks although they lie within
// its area.
GuiObj* _List::test(const GuiCtx& ctx, const Vec2& p) {
  if (hidden || ctx.hidden) return nullptr;
  if (!Inside(p, ctx.client & ctx.clip)) return nullptr;
  const GuiCtx hc = headerCtx(ctx);
  for (Int i = columns.count - 1; i >= 0; i--)
    if (GuiObj* hit = columns[i].header.test(hc, p)) return hit;
  return this;
}

void _List::findMouseOver(const GuiCtx& ctx) {
  if (hidden || ctx.hidden) return;
  if (!Inside(TheMouse.pos, ctx.client & ctx.clip)) return;
  Gui& g = TheGui;
  // The list claims the mouse first, and the headers checked below can replace it. The wheel is
  // claimed just for zooming with Ctrl, so plain wheel movement is left to whoever held it before.
  g.underMouse = this;
  if (TheKeyboard.ctrl && (flags & LIST_ZOOMABLE)) g.wheelTarget = this;
  const GuiCtx hc = headerCtx(ctx);
  for (Int i = columns.count - 1; i >= 0; i--) columns[i].header.GuiObj::findMouseOver(hc);
}

// Takes the lit element, or the cursor's if none is lit, and returns the text pointer stored in
// it, which may be null. The list's own description serves when no element applies.
const Char* _List::tooltip() const {
  if (memberOffsets[LIST_MEMBER_DESC] >= 0) {
    const void* e = visToData(lit);
    if (!e) e = visToData(cursor);
    if (e) {
      const Char* t = nullptr;
      CopyMem(&t, elmMember(e, LIST_MEMBER_DESC), sizeof(t));
      return t;
    }
  }
  return desc.data;
}

}  // namespace OE
