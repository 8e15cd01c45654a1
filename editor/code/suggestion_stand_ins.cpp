// Stand-in: the suggestion list and the jump to a definition come with autocomplete; until then
// each call is recorded.

#include "editor/code/source.h"
#include "editor/common/stand_in_log.h"

namespace OE {
namespace Edit {

void Source::suggest(Int force) { StandInCall("Source.suggest", force); }

void Source::acceptSuggestion(Bool auto_space, Bool add_undo, Bool add_parens) {
  StandInCall("Source.acceptSuggestion", Int(auto_space) * 100 + Int(add_undo) * 10 + Int(add_parens));
}

void Source::setListCursor(Int row) { StandInCall("Source.setListCursor", row); }

void Source::goToDefinition() { StandInCall("Source.goToDefinition"); }

}  // namespace Edit
}  // namespace OE
