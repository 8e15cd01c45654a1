#pragma once

// Lakes, rivers and waypoints in a world view: the water surfaces from the render callback in
// the water mode, the rest drawn over the view (after its scene, with its camera set).

namespace OE {
namespace Edit {

// The lakes' and rivers' water surfaces (OE::WaterMesh::draw, by the water's callback phase).
void DrawWaterSurfaces();
void DrawGlobalObjects();

}  // namespace Edit
}  // namespace OE
