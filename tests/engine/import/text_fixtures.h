#pragma once

// Text model files of the importer tests, also seeds of the damaged-input corpus and the fuzz
// targets.

#include "import_fixture.h"

// An Ogre XML mesh: two submeshes, the second buffer's texture coordinates past the vertex
// count, five and fewer bone assignments, and the link to "thing.skeleton.xml".
inline const char* OgreMeshXml = R"(<?xml version="1.0"?>
<Mesh>
  <submeshes>
    <submesh material="skin">
      <faces count="3">
        <face v1="0" v2="1" v3="2"/>
        <face v1="0" v2="2" v3="3"/>
        <face v1="0" v2="2" v3="9"/>
        <face v1="1" v2="2" v3="3"/>
      </faces>
      <geometry vertexcount="4">
        <vertexbuffer positions="true" normals="TRUE">
          <vertex><position x="0" y="0" z="0"/><normal x="0" y="0" z="1"/></vertex>
          <vertex><position x="1" y="0" z="0"/><normal x="0" y="0" z="1"/></vertex>
          <vertex><position x="1" y="1" z="0"/><normal x="0" y="0" z="1"/></vertex>
          <vertex><position x="0" y="1" z="0"/><normal x="0" y="0" z="1"/></vertex>
        </vertexbuffer>
        <vertexbuffer texture_coords="1">
          <vertex><texcoord u="0.5" v="0.25"/></vertex>
          <vertex><texcoord u="0.5" v="0.25"/></vertex>
          <vertex><texcoord u="0.5" v="0.25"/></vertex>
          <vertex><texcoord u="0.5" v="0.25"/></vertex>
        </vertexbuffer>
      </geometry>
      <boneassignments>
        <vertexboneassignment vertexindex="0" boneindex="0" weight="0.1"/>
        <vertexboneassignment vertexindex="0" boneindex="1" weight="0.5"/>
        <vertexboneassignment vertexindex="0" boneindex="2" weight="0.2"/>
        <vertexboneassignment vertexindex="0" boneindex="3" weight="0.3"/>
        <vertexboneassignment vertexindex="0" boneindex="4" weight="0.4"/>
        <vertexboneassignment vertexindex="1" boneindex="2" weight="1"/>
        <vertexboneassignment vertexindex="2" boneindex="300" weight="1"/>
        <vertexboneassignment vertexindex="3" boneindex="1"/>
        <vertexboneassignment vertexindex="4" boneindex="1" weight="1"/>
      </boneassignments>
    </submesh>
    <submesh>
      <faces count="1"><face v1="0" v2="1" v3="2"/></faces>
      <geometry vertexcount="3">
        <vertexbuffer positions="true" texture_coords="2">
          <vertex><position x="0" y="0" z="1"/><texcoord u="0.1" v="0.2"/><texcoord u="0.7" v="0.8"/></vertex>
          <vertex><position x="0" y="0" z="2"/></vertex>
          <vertex><position x="0" y="1" z="2"/></vertex>
        </vertexbuffer>
      </geometry>
    </submesh>
  </submeshes>
  <skeletonlink name="thing.skeleton"/>
</Mesh>
)";

// Its skeleton: ids 0 to 4 and 300, a name before an id, a two-bone cycle, two animations.
inline const char* OgreSkeletonXml = R"(<?xml version="1.0"?>
<skeleton>
  <bones>
    <bone id="0" name="root"><position x="0" y="0" z="0"/><rotation angle="0"><axis x="1" y="0" z="0"/></rotation></bone>
    <bone id="1" name="spine"><position x="0" y="1" z="0"/><rotation angle="1.5707963"><axis x="0" y="0" z="1"/></rotation></bone>
    <bone name="ignored" id="2"><position x="0" y="1" z="0"/></bone>
    <bone id="3" name="b3"/>
    <bone id="4" name="b4"/>
    <bone id="300" name="far"/>
    <bone id="2" name="arm"/>
  </bones>
  <bonehierarchy>
    <boneparent bone="spine" parent="root"/>
    <boneparent bone="ARM" parent="spine"/>
    <boneparent bone="b3" parent="b4"/>
    <boneparent bone="b4" parent="b3"/>
    <boneparent bone="far" parent="nobody"/>
  </bonehierarchy>
  <animations>
    <animation name="first" length="1">
      <tracks>
        <track bone="spine">
          <keyframes>
            <keyframe time="2.5"><rotate angle="0.5"><axis x="0" y="0" z="1"/></rotate></keyframe>
            <keyframe time="0"><rotate angle="0"><axis x="1" y="0" z="0"/></rotate><translate x="5" y="0" z="0"/></keyframe>
          </keyframes>
        </track>
        <track bone="missing"><keyframes><keyframe time="9"/></keyframes></track>
      </tracks>
    </animation>
    <animation name="second" length="7">
      <tracks><track bone="root"><keyframes><keyframe time="8"/></keyframes></track></tracks>
    </animation>
  </animations>
</skeleton>
)";

// ASE materials: material 0 has three sub-materials (the second with one of its own);
// material 1 none.
inline const char* AseMaterials = R"(*MATERIAL_LIST {
  *MATERIAL_COUNT 2
  *MATERIAL 0 {
    *MATERIAL_NAME "multi"
    *MATERIAL_DIFFUSE 0.5 0.25 1.0
    *MATERIAL_SHINE 0.5
    *MATERIAL_TRANSPARENCY 0.25
    *MATERIAL_TWOSIDED
    *MAP_GENERIC { *BITMAP "generic.tga" }
    *MAP_DIFFUSE { *MAP_NAME "x" *BITMAP "diffuse.tga" }
    *MAP_BUMP { *BITMAP "bump.tga" *MAP_GENERIC { *BITMAP "generic.tga" } }
    *NUMSUBMTLS 3
    *SUBMATERIAL 0 { *MATERIAL_NAME "sub0" *MAP_DIFFUSE { *BITMAP "diffuse.tga" } *MAP_GENERIC { *BITMAP "generic.tga" } }
    *SUBMATERIAL 1 { *MATERIAL_NAME "sub1" *SUBMATERIAL 0 { *MATERIAL_NAME "sub1sub0" } }
    *SUBMATERIAL 2 { *MATERIAL_NAME "sub2" *MAP_BUMP { *MAP_GENERIC { *BITMAP "generic.tga" } }
      *MAP_OPACITY { *BITMAP "missing.tga" } }
  }
  *MATERIAL 1 { *MATERIAL_NAME "plain" }
}
)";

// ASE objects: a quad of ids 0 and 2 and a triangle of id 5 on the multi-material; a
// triangle without a material reference inside a group; a triangle on the plain material.
inline const char* AseObjects = R"(*GEOMOBJECT {
  *NODE_NAME "quad"
  *NODE_TM { *TM_ROW0 0 1 0 *TM_ROW1 -1 0 0 *TM_ROW2 0 0 1 *TM_ROW3 10 0 0 }
  *MESH {
    *MESH_NUMVERTEX 5
    *MESH_VERTEX_LIST {
      *MESH_VERTEX 0 0 0 0
      *MESH_VERTEX 1 1 0 0
      *MESH_VERTEX 2 1 1 0
      *MESH_VERTEX 3 0 1 0
      *MESH_VERTEX 4 0 0 1
    }
    *MESH_FACE_LIST {
      *MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 0 *MESH_SMOOTHING 1 *MESH_MTLID 0
      *MESH_FACE 1: A: 0 B: 2 C: 3 AB: 1 BC: 1 CA: 0 *MESH_SMOOTHING 1 *MESH_MTLID 2
      *MESH_FACE 2: A: 0 B: 1 C: 4 AB: 1 BC: 1 CA: 0 *MESH_SMOOTHING 1 *MESH_MTLID 5
      *MESH_FACE 3: A: 0 B: 1 C: 7 *MESH_MTLID 0
    }
    *MESH_NUMTVERTEX 2
    *MESH_TVERTLIST { *MESH_TVERT 0 0.25 0.75 0.0 *MESH_TVERT 1 1.0 0.0 0.0 }
    *MESH_TFACELIST {
      *MESH_TFACE 0 0 1 0
      *MESH_TFACE 1 0 0 0
      *MESH_TFACE 2 0 0 1
      *MESH_TFACE 3 0 0 0
    }
    *MESH_NORMALS {
      *MESH_VERTEXNORMAL 0 5 5 5
      *MESH_FACENORMAL 0 0 0 1
      *MESH_VERTEXNORMAL 0 0 0 1
      *MESH_VERTEXNORMAL 1 0 0 1
      *MESH_VERTEXNORMAL 2 0 0 2
      *MESH_VERTEXNORMAL 2 9 9 9
      *MESH_FACENORMAL 1 0 0 1
      *MESH_VERTEXNORMAL 0 1 0 0
      *MESH_VERTEXNORMAL 2 1 0 0
      *MESH_VERTEXNORMAL 3 1 0 0
    }
  }
  *MATERIAL_REF 0
}
*GROUP "g" {
  *GEOMOBJECT {
    *NODE_NAME "loose"
    *MESH { *MESH_VERTEX_LIST { *MESH_VERTEX 0 0 0 5 *MESH_VERTEX 1 1 0 5 *MESH_VERTEX 2 0 1 5 }
      *MESH_FACE_LIST { *MESH_FACE 0: A: 0 B: 1 C: 2 } }
  }
}
*GEOMOBJECT {
  *NODE_NAME "plain"
  *MESH { *MESH_VERTEX_LIST { *MESH_VERTEX 0 0 0 7 *MESH_VERTEX 1 1 0 7 *MESH_VERTEX 2 0 1 7 }
    *MESH_FACE_LIST { *MESH_FACE 0: A: 0 B: 1 C: 2 *MESH_MTLID 3 } }
  *MATERIAL_REF 1
}
)";
