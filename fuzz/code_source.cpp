// Code editor sources: the input's lines tokenized and preprocessed, then a few lines changed,
// inserted and removed (chosen by the input's last bytes) and preprocessed again over their
// range; every token that the lines and the source keep is read after each step.
#include "editor/code/source.h"
#include "fuzz/support/target.h"

namespace {

using OE::Int;
using OE::Edit::Line;
using OE::Edit::Source;
using OE::Edit::Token;

// Reads every character that the kept tokens point at (what the parsers would read).
unsigned Touch(const Source& s) {
  unsigned sum = 0;
  for (Int i = 0; i < s.tokens.count; i++) {
    const Token& t = *s.tokens[i];
    for (Int c = 0; c < t.length; c++) sum += t.text[c];
    if (t.line) sum += unsigned(t.line->index);
  }
  for (Int l = 0; l < s.lineCount(); l++) {
    const Line& line = s.line(l);
    for (Int i = 0; i < line.expanded_tokens.count; i++) {
      const Token& t = line.expanded_tokens[i];
      for (Int c = 0; c < t.length; c++) sum += t.text[c];
    }
    for (Int m = 0; m < line.macros.count; m++)
      for (Int e = 0; e < line.macros[m].body.count; e++)
        for (Int c = 0; c < line.macros[m].body[e].length; c++) sum += line.macros[m].body[e].text[c];
  }
  return sum;
}

}  // namespace

FUZZ_TARGET(data, size) {
  OE::Str text = OEFuzz::Text(data, size);
  Source s;
  s.in_project = true;
  OE::Str line;
  for (Int i = 0; i <= text.length; i++) {
    if (i == text.length || text.data[i] == u'\n') {
      s.addLine(line);
      line.clear();
    } else {
      line += text.data[i];
    }
  }
  s.tokenizeLines();
  s.preprocess(0, -1);
  volatile unsigned sink = Touch(s);

  // Up to four edits, two bytes each, read from the end of the input.
  for (size_t k = 0; k < 4 && 2 * k + 2 <= size; k++) {
    uint8_t op = data[size - 1 - 2 * k], at = data[size - 2 - 2 * k];
    Int count = s.lineCount();
    Int row = count ? Int(at) % (count + 1) : 0;
    OE::Str from = count ? static_cast<const OE::Str&>(s.line(Int(op / 3) % count)) : OE::Str(u"#define A(x) x##x");
    switch (op % 3) {
      case 0:  // change a line to the text of another
        if (row >= count) break;
        s.line(row).setText(from);
        s.tokenizeLines();
        s.preprocess(row, 1);
        break;
      case 1:  // insert a copy of another line
        s.insertLine(row, from);
        s.tokenizeLines();
        s.preprocess(row, 1);
        break;
      case 2:  // remove a line: the line above it is preprocessed again with its neighbour
        if (row >= count) break;
        s.removeLine(row);
        s.tokenizeLines();
        s.preprocess(row - 1, 2);
        break;
    }
    sink = sink + Touch(s);
  }
  (void)sink;
}
