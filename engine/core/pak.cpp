#include "engine/core/pak.h"

namespace OE {

// Stand-in: no pak registry exists yet, so no name is held by a pak and every open by name
// goes on to the file system. The registry replaces this with its locked look-up and the
// open of the entry found.
Bool OpenFromLoadedPaks(File&, const Char*) { return false; }

}  // namespace OE
