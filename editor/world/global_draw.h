#pragma once

// Lakes, rivers and waypoints drawn over a world view (after its scene, with its camera set).

namespace OE {
namespace Edit {

void DrawGlobalObjects();

}  // namespace Edit
}  // namespace OE
