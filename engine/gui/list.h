#pragma once

// The data list: the elements of a caller's container (array, block array or a tree of
// pools) shown as rows of columns, or as image tiles, without copying them. Cells are read
// from the elements at draw time; the list keeps only a map from its visible rows to the
// elements, which it filters and sorts by up to three columns.

#include "engine/core/data_member.h"
#include "engine/gui/button.h"
#include "engine/gui/gui_obj.h"
#include "engine/math/color.h"

namespace OE {

struct _Memb;
struct MemPool;
struct TextStyle;

// Offset of a data member inside its record.
template <class T, class M>
UInt MemberOffset(M T::*member) {
  alignas(T) static unsigned char storage[sizeof(T)];
  const T* record = reinterpret_cast<const T*>(storage);
  return UInt(reinterpret_cast<const unsigned char*>(&(record->*member)) - storage);
}

// Marks an Int member shown as the right-arrow shape when not 0.
struct ArrowMember {};

struct ListColumn {
  Byte leftAligned = 1;
  Byte precision = 3;
  float width = 0;  // >= 0 fixed; about -1 the parent's client width; about -2 the widest text + 0.02
  DataMember member;
  const DataMember* sortMember = nullptr;
  Button header;

  ListColumn();
  // A column computed by a text function only.
  ListColumn(Str (*textFunc)(const void* record), float width, Str name);
  ListColumn(UInt type, UInt offset, UInt size, float width, Str name);
  ListColumn(const DataMember& member, float width, Str name);
  template <class T>
  ListColumn(Bool T::*m, float width, Str name) : ListColumn(DATA_BOOL, MemberOffset(m), 1, width, name) {}
  template <class T>
  ListColumn(Str T::*m, float width, Str name) : ListColumn(DATA_STR, MemberOffset(m), sizeof(Str), width, name) {}
  template <class T>
  ListColumn(const Char* T::*m, float width, Str name)
      : ListColumn(DATA_CHAR_PTR, MemberOffset(m), sizeof(void*), width, name) {}
  template <class T>
  ListColumn(Char8 (T::*m)[64], float width, Str name) : ListColumn(DATA_CHAR8, MemberOffset(m), 64, width, name) {}
  template <class T, class S>
  ListColumn(S T::*m, float width, Str name, decltype(S::modifiers)* = nullptr)
      : ListColumn(DATA_SHORTCUT, MemberOffset(m), sizeof(S), width, name) {}
  template <class T>
  ListColumn(Int T::*m, ArrowMember, float width, Str name)
      : ListColumn(DATA_CHECK_UINT, MemberOffset(m), 4, width, name) {}
  ~ListColumn() = default;
  ListColumn(const ListColumn&) = delete;
  ListColumn& operator=(const ListColumn&) = delete;

  Bool isImage() const {
    return member.type == DATA_IMAGE || member.type == DATA_IMAGE_PTR || member.type == DATA_IMAGE_HANDLE;
  }

 private:
  void init(float width, Str name);
};

// List flags.
enum : Byte {
  LIST_SORTABLE = 0x01,
  LIST_ZOOMABLE = 0x02,
  LIST_WRAP = 0x04,
  LIST_TYPE_FIND = 0x08,
  LIST_DESC_AT_ONCE = 0x10,
  LIST_GROUP = 0x20,
  LIST_GROUP_LINES = 0x40,
};

// Cursor modes.
enum : Int {
  LIST_CURSOR_FOCUS = 0,  // moved by clicks and keys, drawn while focused
  LIST_CURSOR_HOVER = 1,  // follows the mouse, always drawn
  LIST_CURSOR_ALWAYS = 2, // as 0, always drawn
};

enum : Int {
  LIST_ROWS = 0,
  LIST_TILES = 1,
};

// The optional per-element members.
enum : Int {
  LIST_MEMBER_GROUP = 0,        // UInt
  LIST_MEMBER_DESC = 1,         // const Char*
  LIST_MEMBER_IMAGE_COLOR = 2,  // Color
  LIST_MEMBER_TEXT_COLOR = 3,   // Color
  LIST_MEMBER_TEXT_SHADE = 4,   // Byte
  LIST_MEMBER_IMAGE_ALPHA = 5,  // Int blend mode
  LIST_MEMBER_INDENT = 6,       // float
  LIST_MEMBERS = 7,
};

struct _List : GuiObj {
  Byte headerHidden = 0;
  Byte sortDirections[3] = {};
  Int sortColumns[3] = {-1, -1, -1};
  Int imageColumn = -1;
  Int cursor = -1;
  Int lit = -1;
  Int cursorMode = LIST_CURSOR_FOCUS;
  Int layout = LIST_ROWS;
  Byte flags = 0;
  Color backgroundColor{0, 0, 0, 0};
  Color cursorColor{0, 0, 0, 0};
  Color litColor{0, 0, 0, 0};
  Int imageAlpha = 0;
  const TextStyle* textStyle = nullptr;
  Int elms = 0;
  Int visibleElms = 0;
  Int elmSize = 0;
  Mems<Int> visibleMap;
  Mems<void*> visibleElements;
  Mems<Rect> tileRects;
  Mems<ListColumn> columns;
  const Byte* arraySource = nullptr;
  const _Memb* blockSource = nullptr;
  const MemPool* treeSource = nullptr;
  Char findText[32] = {};
  Byte findLength = 0;
  Byte dataJustSet = 0;
  float findTimer = 0;
  Int memberOffsets[LIST_MEMBERS] = {-1, -1, -1, -1, -1, -1, -1};
  Int childrenOffset = 0;
  float headerHeight = 0;
  float elmHeight = 0;
  float textSize = 0;
  float textSizePerRow = 0;
  float tileAdd = 0;
  float tilePixelScale = 0;
  float zoomValue = 1;
  float rowHeight = 0;
  float contentWidth = 0;
  float contentHeight = 0;

  _List() = default;
  ~_List() override;

  _List& create();
  _List& setColumns(const ListColumn* columns, Int num, Bool headerHidden = false);
  _List& setData(const void* data, Int elms, Int elmSize, const Bool* visible = nullptr, Bool keepCursor = false);
  _List& setData(const _Memc<>& data, const Bool* visible = nullptr, Bool keepCursor = false);
  _List& setData(const _Memb& data, const Bool* visible = nullptr, Bool keepCursor = false);
  _List& setData(const MemPool& root, Int childrenOffset, const Bool* visible = nullptr, Bool keepCursor = false);
  _List& clear();
  _List& setHeaderHeight(float h);
  _List& setElmHeight(float h);
  _List& elmPadding(float size, float perRowHeight);
  _List& zoom(float z);
  _List& columnWidth(Int column, float width);
  _List& sortBy(Int column, Int direction = -1);
  _List& scrollTo(Int row, Bool immediate = false);
  _List& setMember(Int which, Int offset) {
    if (which >= 0 && which < LIST_MEMBERS) memberOffsets[which] = offset;
    return *this;
  }

  void* visToData(Int row) const;
  Int visToAbs(Int row) const;
  Int absToVis(Int index) const;
  float rowY(Int row) const;
  Int rowAt(const GuiCtx& ctx, const Vec2& pos) const;
  // The style of the cell texts (the manager's list style while none is set).
  const TextStyle& style() const;
  // Whether the header row is shown: not hidden and there are columns.
  Bool headerShown() const { return !headerHidden; }
  // The header context: the parent's with its offset at the client area's top.
  GuiCtx headerCtx(const GuiCtx& ctx) const;

  void del() override;
  void update(const GuiCtx& ctx) override;
  void draw(const GuiCtx& ctx) override;
  GuiObj* test(const GuiCtx& ctx, const Vec2& pos) override;
  void findMouseOver(const GuiCtx& ctx) override;
  void parentChanged() override;
  Vec2 innerSize() const override { return Vec2(contentWidth, contentHeight); }
  const Char* tooltip() const override;
  Bool tooltipAtOnce() const override { return (flags & LIST_DESC_AT_ONCE) != 0; }

  // The data update behind every setData.
  void dataUpdate(Int elms, const Bool* visible, Bool keepCursor, Int oldCursor);
  void sort();
  void layoutColumns();
  void contentSize();
  void parentFit();
  void layoutTiles();
  float columnWidthOf(const ListColumn& c) const;
  float headerSpace() const { return headerHidden ? 0 : headerHeight; }
  // A header button's click.
  void headerClicked(ListColumn* column);

 private:
  void resetFields();
  void freeColumns();
  // The memory of a row's element member, null without the member or element.
  const Byte* elmMember(const void* elm, Int which) const;
};

// The typed front: the data operations over containers of T.
template <class T>
struct List : _List {
  List& create() {
    _List::create();
    return *this;
  }
  List& setData(const T* data, Int count, const Bool* visible = nullptr, Bool keepCursor = false) {
    _List::setData(data, count, Int(sizeof(T)), visible, keepCursor);
    return *this;
  }
  List& setData(const _Memc<T>& data, const Bool* visible = nullptr, Bool keepCursor = false) {
    _List::setData(static_cast<const _Memc<>&>(data), visible, keepCursor);
    return *this;
  }
  List& setData(const Memb<T>& data, const Bool* visible = nullptr, Bool keepCursor = false) {
    _List::setData(static_cast<const _Memb&>(data), visible, keepCursor);
    return *this;
  }
  T* visToData(Int row) const { return static_cast<T*>(_List::visToData(row)); }
};

}  // namespace OE
