#pragma once

// A source of the code editor: a region showing its lines, the cursor and the selection, the
// scroll position, the undo snapshots, the suggestion popup, its tokens collected in text order
// and the symbols it defined.

#include "editor/code/line.h"
#include "editor/code/macro.h"
#include "editor/code/symbol.h"
#include "engine/core/date_time.h"
#include "engine/core/file.h"
#include "engine/core/pool.h"
#include "engine/gui/list.h"
#include "engine/gui/region.h"
#include "engine/math/vec.h"

namespace OE {
namespace Edit {

// Columns per indentation level; loading turns a tab into this many spaces.
constexpr Int INDENT_SIZE = 3;

// Editing state shared by every source: overwrite mode and the whole-line copy.
extern Bool Overwrite;
extern Bool ClipLine;
extern Str ClipText;

// The lines of a source.
struct SourceMode {
  // The buffers that a file's lines are read and first tokenized into (texts, kinds, tokens),
  // cut from a few large blocks released together: declared before the lines, it outlives them.
  MemArena store;
  Bool loading = false;  // new line buffers come from store
  MemPool lines;  // Line elements, 32 per block cut from store; addresses never move

  SourceMode();
  ~SourceMode();
  SourceMode(const SourceMode&) = delete;
  SourceMode& operator=(const SourceMode&) = delete;

  Int lineCount() const { return lines.count(); }
  Line& line(Int i) const { return *static_cast<Line*>(lines[i]); }
};

// A position in a token stream that the preprocessor expands into: a token list and where
// reading goes on in the source's lines once the list is used up.
struct TokenStream {
  _Memc<Token>* tokens = nullptr;
  Int pos = 0;
  Int line = -1;   // the line whose tokens follow the list (-1: none)
  Int token = 0;   // the next token of that line
};

// The kinds of undo snapshots: merged while equal, except 0 and 3.
enum : Int {
  UNDO_EDIT = 0,   // commands, Enter, Tab, paste, cut, deleting a selection: never merged
  UNDO_TYPE = 1,   // an ordinary typed character
  UNDO_DELETE = 2, // Delete and Backspace
  UNDO_BRACE = 3,  // typing one of { ( [ ; " ': never merged
};

struct Expr;

struct Source : Region, SourceMode {
  // One undo snapshot: the compressed lines with their ids, the cursor, the selection, the time.
  struct Undo {
    File data;
    VecI2 cursor{0, 0};
    VecI2 sel{-1, -1};
    DateTime edit_time;

    Undo() = default;
    Undo(const Undo& o) { *this = o; }
    Undo& operator=(const Undo& o);
  };
  // One entry of the suggestion popup.
  struct Suggestion {
    Int score = 0;
    Int history = -1;
    Str text;
    Str display;
    SymbolPtr symbol;  // counted: the popup outlives reparses of other sources
  };

  Bool in_project = false;  // takes part in parsing
  Bool was_in_project = false;
  Bool builtin = false;
  Bool foreign = false;     // C++ rather than the script language
  Bool opened = false;
  Bool read_only = false;
  UInt encoding = 0;        // the file's text encoding (TEXT_*), kept for saving
  Bool crlf = false;        // the file's lines end with CR LF
  Int flash_line = -1;
  float flash_time = 0;
  Str name, path;
  Str prefix;               // the word typed so far for autocomplete
  VecI2 cursor{0, 0};
  VecI2 sel{-1, -1};
  VecI2 drag{-1, -1};
  VecI2 tip_closed_at{-1, -1};  // the cursor at which Escape closed the call tip
  Vec2 scroll{0, 0};        // the view's position in cells
  _Memc<Undo> undos;
  Int undo_pos = 0;         // snapshots before the current state
  Int undo_saved = 0;       // undo_pos at loading; -1 when that state can no longer be reached
  Int undo_type = 0;
  VecI2 sug_pos{0, 0};
  Region sug_region;
  List<Suggestion> sug_list;
  float popup_margin = 0;
  _Memc<Suggestion> suggestions;
  DateTime edit_time;       // UTC time of the last parse, or the file's time after loading
  _Memc<SymbolPtr> symbols;  // symbols defined by this source
  _Memc<Token*> tokens;      // every token of the text, in order

  Source();
  ~Source() override;

  void hide() override;
  // The highlights under the rows, the rows and the popup, then the cursor and the two boxes.
  void draw(const GuiCtx& ctx) override;
  // The frame: keys while the source has the keyboard, typed characters, the mouse.
  void update(const GuiCtx& ctx) override;

  // Lines: added at the end or inserted at row i with a text, removed at row i.
  Line& addLine(const Str& text);
  Line& insertLine(Int i, const Str& text);
  void removeLine(Int i);
  // Removes every line (their rows leave the child list in one pass).
  void clearLines();
  // Tokenizes every line from the first, each with the state left by the line above.
  void tokenizeLines();

  void collectTokens();
  Token* tokenAt(const VecI2& pos, Int& index) const;
  // The token whose characters cover column p.x of row p.y (index -1 and null when none).
  Token* tokenCovering(const VecI2& p, Int& index) const;
  // The text of tokens from..to as written: comments left out, spaces collapsed.
  Str tokensText(Int from, Int to) const;
  Symbol* newLocalSpace(Symbol* parent, Int token);

  // The parse driver.
  void reparse(Int from, Int count);
  void parseDeclarations(SymbolPtr scope);
  void clearSymbols();
  void parseFunctionAtCursor();
  // The file: loaded (the text before kept as an undo step), read, written back in its own
  // encoding and line ends through a temporary (false when that fails).
  Bool load(Str path);
  Bool loadText();
  Bool saveFile(const Str& path);

  // The layout after a reparse: the lines laid out and the virtual size set.
  void refresh();

  // Positions and text.
  void selOrdered(VecI2& a, VecI2& b) const;
  void padLine(Int x, Int y);
  Bool posInText(const VecI2& p) const;
  void stepBack(VecI2& p) const;
  void stepFwd(VecI2& p) const;

  // Undo snapshots: stored by kind, restored, the forward and the backward step.
  void addUndo(Int type);
  void restore(const Undo& u);
  void redo();
  void undo();
  // True while the title shows the star.
  Bool changed() const { return undo_pos != undo_saved; }

  // Layout and scrolling.
  void place(const Rect& r);
  void layoutLines();
  void setVirtualSize();
  void setScrollOptions(Bool immediate_scroll);
  void scrollToCursor(Bool center, Bool immediate);
  Bool cursorVisible() const;
  void gotoLine(Int row, Bool immediate);
  void closeSuggestions();

  // Editing commands (keys call them with the modifier states of the moment).
  Bool hasSelection() const { return !(sel == VecI2(-1, -1)); }
  // The character and its kind at p; 0 outside the text.
  Char charAt(const VecI2& p) const;
  Int kindAt(const VecI2& p) const;
  // The first fully visible row and the last visible row (truncated) of the view.
  Int firstVisibleRow() const;
  Int lastVisibleRow() const;
  void moveHome();
  void moveEnd();
  void moveWordLeft();
  void moveWordRight();
  void movePageUp();
  void movePageDown();
  void movePageTop();
  void movePageBottom();
  void moveDocStart();
  void moveDocEnd();
  void moveLeft();
  void moveRight();
  void moveUp();
  void moveDown();
  void prevBrace();
  void nextBrace();
  void blockStart();
  void blockEnd();
  void deleteSelection(Bool add_undo, Bool close_popup);
  void deleteForward();
  void deleteBack();
  void deleteWordForward();
  void deleteWordBack();
  void copy();
  void cut();
  void paste();
  // Selects the word at the cursor (a double click).
  void selectWord();
  // The keyboard belongs to the source: the focus is in it, or on the desktop in code mode.
  Bool hasKeyboard() const;
  // The popup is shown with a row under its cursor.
  Bool suggestionSelected() const;

  // Suggestions: the list rebuilt for the cursor (force 1 asked for, 0 after typing, -1 after
  // a space or a Backspace), the selected one inserted, the list cursor, the jump to the
  // definition at the cursor.
  void suggest(Int force);
  void acceptSuggestion(Bool auto_space, Bool add_undo, Bool add_parens);
  void setListCursor(Int row);
  // Places the popup under the prefix, or above its row near the screen's bottom.
  void placePopup();
  void goToDefinition();
  // Drawing: the range a..b (plus extra columns on its last row) filled row by row; the
  // bracket at or before the cursor and its partner of the same class (match -1, -1 when
  // none; false without a bracket); the call tip's text and its called name's token; the
  // information box's text for a symbol.
  void fillRange(const GuiCtx& c, VecI2 a, VecI2 b, Int extra, Color color) const;
  Bool bracketPair(VecI2& start, VecI2& match) const;
  Str callTip(Int& name_token);
  Str infoBoxText(Symbol* s) const;
  // Whether p stands inside brackets opened since the nearest brace before it.
  Bool insideBrackets(const VecI2& p) const;

  // Expressions: tokens first to last reduced to one element (target: the token of interest or
  // -1); the symbol of the expression that ends at a token, with its instance flag and level.
  Bool evaluate(Int first, Int last, Expr& result, Int target, Bool allow_function_list);
  Symbol* expressionAt(Int token, Bool& instance, Int& pointer_level, Bool& found, Int target,
                       Bool allow_function_list);
  // The symbol of the expression that starts at token i (whole: of the name at i alone, a
  // function list included).
  Symbol* exprSymbolAt(Int i, Bool whole);

  // Function bodies.
  void parseFunctionBody(Symbol& function);
  Bool isStatementStart(Int i) const;
  Int nextBlockOrEnd(Int i) const;

  // The preprocessor.
  void preprocess(Int from, Int count);
  // The table in effect above a line: the defaults with the changes of the lines above it.
  // The reference holds until the next call.
  const MacroTable& macrosBefore(Int line) const;
  void tableBefore(Int line, MacroTable& out) const;
  // Preprocesses a line with the table above it and applies the line's change to the table.
  void preprocessLine(Int& line, MacroTable& table);
  void expand(Int macro, const MacroTable& table, TokenStream& stream, Mems<Byte>& disabled, Int depth,
              Int column, Line* line);
  Token* nextToken(Int& token, Int& line, Bool stop_at_line_end);

  // Bounds of one line's expansion: nested expansions and tokens produced.
  static constexpr Int MAX_EXPAND_NESTING = 128;
  static constexpr Int MAX_EXPANDED_TOKENS = 1 << 14;

 private:
  void pressKey(Int vk);
  void enter();
  void simpleEnter();
  Bool braceEnter();
  void tab();
  void typeCharacters();
  Bool labelColon() const;
  void updateMouse(const GuiCtx& ctx);
  void startMove();
  void movePage(Int dir);
  void moveSide(Int dir);
  void moveRow(Int dir);
  mutable MacroTable table_before;  // what macrosBefore returned last
  Line* owner = nullptr;  // the line being preprocessed: keeps the texts of its expansion
  Int nesting = 0;     // expand calls running
  Int produced = 0;    // tokens inserted for the line being preprocessed
  Mems<Byte> line_disabled;  // the disabled flags of the lines' expansions, kept between lines
  Bool budgetLeft() const { return nesting < MAX_EXPAND_NESTING && produced < MAX_EXPANDED_TOKENS; }
  Token* streamPeek(TokenStream& s);
  Bool streamTake(TokenStream& s, Token& out);
  void expandArgument(_Memc<Token>& arg, const MacroTable& table);
  const Char* keepText(const Char* a, Int na, const Char* b = nullptr, Int nb = 0);
};

}  // namespace Edit
}  // namespace OE
