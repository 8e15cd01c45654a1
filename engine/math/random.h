#pragma once

#include "engine/core/types.h"

namespace OE {

struct Vec2;
struct Vec;
struct Edge;
struct Tri;
struct Quad;
struct Rect;
struct Box;
struct OrientedBox;
struct Circle;
struct Ball;
struct Capsule;
struct Tube;
struct Torus;
struct Cone;
struct Pyramid;
struct Shape;
struct Mesh;
struct AnimatedSkeleton;

// The engine's generator: three shift-and-xor lanes with 96 bits of state.
// Given a state the sequence is fixed; (0, 0, 0) is a valid state.
struct Random {
  UInt s0 = 0, s1 = 0, s2 = 0;

  // Seeds the state from the first three words of a new UID.
  void randomize();
  // One step of the generator.
  UInt next();

  UInt operator()(UInt n);            // [0, n); 0 without a draw for n = 0
  UInt operator()(Int n) { return (*this)(UInt(n)); }  // counts held as Int
  Int operator()(Int min, Int max);   // [min, max]; min without a draw for the full Int range
  float operator()(float max);        // [0, max], max itself possible after rounding
  float operator()(float min, float max);

  // Random points: inside the volume (or area) when inside is set, else on the surface
  // (or perimeter). The order of the draws is fixed for each shape.
  Vec vec();  // three draws in [0, 1): the first to z, then y, then x
  Vec operator()(const Edge& e);
  Vec operator()(const Tri& t, Bool inside);
  Vec operator()(const Quad& q, Bool inside);
  Vec2 operator()(const Rect& r, Bool inside);
  Vec operator()(const Box& b, Bool inside);
  Vec operator()(const OrientedBox& o, Bool inside);
  Vec2 operator()(const Circle& c, Bool inside);
  Vec operator()(const Ball& b, Bool inside);
  Vec operator()(const Capsule& c, Bool inside);
  Vec operator()(const Tube& t, Bool inside);
  Vec operator()(const Torus& t, Bool inside);
  Vec operator()(const Cone& c, Bool inside);
  Vec operator()(const Pyramid& p, Bool inside);
  Vec operator()(const Shape& s, Bool inside);  // the zero vector for a Plane or no shape
  // A point on the mesh surface, optionally on the skeleton's pose; every draw of it
  // comes from SharedRandom.
  Vec operator()(const Mesh& mesh, const AnimatedSkeleton* skel);
};

// The generator every part of the program draws from. Draws on it from several threads
// are serialised, so each draw returns one value of its sequence.
extern constinit Random SharedRandom;

// Shuffles count elements of elementSize bytes in place with SharedRandom (count - 1 draws).
void RandomizeOrder(void* data, Int count, Int elementSize);

}  // namespace OE
