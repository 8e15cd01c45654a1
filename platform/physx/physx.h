#pragma once

// The physics runtime's interfaces, as the engine calls them. No runtime is part of the build:
// nothing here is ever implemented by a loaded library and the engine's pointers to the SDK,
// its scene and its cooking interface stay null.

#include <cstdint>

namespace Phys {

// A byte stream the runtime cooks into and creates meshes from. The slot order of the virtual
// operations is fixed: destructor, five reads, six stores.
class Stream {
 public:
  virtual ~Stream() = default;
  virtual std::uint8_t readByte() const = 0;
  virtual std::uint16_t readWord() const = 0;
  virtual std::uint32_t readDword() const = 0;
  virtual float readFloat() const = 0;
  virtual double readDouble() const = 0;
  virtual void readBuffer(void* buffer, std::uint32_t size) const = 0;
  virtual Stream& storeByte(std::uint8_t b) = 0;
  virtual Stream& storeWord(std::uint16_t w) = 0;
  virtual Stream& storeDword(std::uint32_t d) = 0;
  virtual Stream& storeFloat(float f) = 0;
  virtual Stream& storeDouble(double f) = 0;
  virtual Stream& storeBuffer(const void* buffer, std::uint32_t size) = 0;
};

constexpr std::uint32_t MESH_COMPUTE_CONVEX = 4;  // convex description flag: build the hull

struct ConvexMeshDesc {
  std::uint32_t numVertices, numTriangles;
  std::uint32_t pointStrideBytes, triangleStrideBytes;  // 12 and 12
  const void* points;
  const void* triangles;
  std::uint32_t flags;
};

struct TriangleMeshDesc {
  std::uint32_t numVertices, numTriangles;
  std::uint32_t pointStrideBytes, triangleStrideBytes;  // 12 and 12
  const void* points;
  const void* triangles;
  std::uint32_t flags;
  std::uint8_t heightFieldVerticalAxis;     // 255: not a height field
  float convexEdgeThreshold;                 // 0.001
};

class ConvexMesh {
 public:
  virtual bool saveToDesc(ConvexMeshDesc& desc) const = 0;

 protected:
  virtual ~ConvexMesh() = default;
};

class TriangleMesh {
 public:
  virtual bool saveToDesc(TriangleMeshDesc& desc) const = 0;

 protected:
  virtual ~TriangleMesh() = default;
};

class Actor {
 public:
  virtual float stepValue() const = 0;  // the accessor the step list's times advance by

 protected:
  virtual ~Actor() = default;
};

// The actor accessors the callbacks read.
struct ActorInfo {
  std::uint16_t group;
  void* userData;
  float value;  // the further accessor's value
};

class Shape {
 public:
  virtual ActorInfo actorInfo() const = 0;

 protected:
  virtual ~Shape() = default;
};

struct ContactPair {
  Shape* shapes[2];
};

// The scene's fixed-step timing.
struct Timing {
  float maxTimestep;
  std::uint32_t maxIter;
  bool fixed;
};

class Scene {
 public:
  virtual bool fetchResults(bool rigidBodyFinished, bool block) = 0;
  virtual void getTiming(Timing& timing, std::uint32_t& subSteps) const = 0;
  virtual void setTiming(float maxTimestep, std::uint32_t maxIter, bool fixed) = 0;
  virtual void releaseActor(Actor& actor) = 0;

 protected:
  virtual ~Scene() = default;
};

class SDK {
 public:
  virtual void releaseScene(Scene& scene) = 0;
  virtual ConvexMesh* createConvexMesh(const Stream& stream) = 0;
  virtual void releaseConvexMesh(ConvexMesh& mesh) = 0;
  virtual TriangleMesh* createTriangleMesh(const Stream& stream) = 0;
  virtual void releaseTriangleMesh(TriangleMesh& mesh) = 0;
  virtual void release() = 0;

 protected:
  virtual ~SDK() = default;
};

class Cooking {
 public:
  virtual bool cookConvexMesh(const ConvexMeshDesc& desc, Stream& stream) = 0;
  virtual bool cookTriangleMesh(const TriangleMeshDesc& desc, Stream& stream) = 0;
  virtual void release() = 0;

 protected:
  virtual ~Cooking() = default;
};

// Called for every contact of shapes that asked for contact modification.
class ContactModify {
 public:
  virtual bool onContactConstraint(std::uint32_t& changeFlags, const Shape* shape0,
                                   const Shape* shape1, std::uint32_t featureIndex0,
                                   std::uint32_t featureIndex1, const float* contactData) = 0;
  virtual ~ContactModify() = default;
};

enum TriggerFlag : std::uint32_t { TRIGGER_ON_ENTER = 1, TRIGGER_ON_LEAVE = 2, TRIGGER_ON_STAY = 4 };

class TriggerReport {
 public:
  virtual void onTrigger(Shape& triggerShape, Shape& otherShape, TriggerFlag status) = 0;
  virtual ~TriggerReport() = default;
};

}  // namespace Phys
