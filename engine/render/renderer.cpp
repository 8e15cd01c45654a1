#include "engine/render/renderer.h"

#include "engine/app/display.h"
#include "engine/math/scalar.h"

namespace OE {

constinit Renderer TheRenderer;
Byte WaterReflectionType = RT_DEFERRED;

Bool Renderer::usesDeferred() const { return mainType == RT_DEFERRED || WaterReflectionType == RT_DEFERRED; }
Bool Renderer::usesForward() const { return mainType == RT_FORWARD || WaterReflectionType == RT_FORWARD; }

void Renderer::type(Int t) {
  const Byte v = Byte(UInt(t) > UInt(RT_SIMPLE) ? UInt(RT_SIMPLE) : UInt(t));
  mainType = curType = v;
}

}  // namespace OE
