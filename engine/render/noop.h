#pragma once

namespace OE {

// The empty function: stands wherever an empty callback or step is needed.
void NoOp();

}  // namespace OE
