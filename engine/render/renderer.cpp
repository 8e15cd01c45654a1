#include "engine/render/renderer.h"

namespace OE {

constinit Renderer TheRenderer;

}  // namespace OE
