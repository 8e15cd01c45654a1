/******************************************************************************/
// The types a world object may have: an object's type names one of these elements.
/******************************************************************************/
enum OBJ_TYPE
{
   OBJ_NONE,
   OBJ_STATIC,
   OBJ_CHR,
   OBJ_ITEM,
   OBJ_DOOR,
   OBJ_MESH_OVERLAY,
};
/******************************************************************************/
