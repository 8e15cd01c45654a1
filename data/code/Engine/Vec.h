// Vectors and matrices of the script interface.
namespace OE
{
   struct Vec2
   {
      float x, y;

      float length()const;
      Vec2& normalize();
      Vec2& set(float x, float y);
   };

   struct Vec
   {
      float x, y, z;

      float length()const;
      Vec & normalize();
      Vec & set(float x, float y, float z);
      Vec2  xy()const;
   };

   struct Matrix3
   {
      Vec x, y, z;

      Matrix3& identity();
      Matrix3& scale(float s);
   };

   // Takes x, y and z from Matrix3 and adds pos, so a Matrix can be passed where a Matrix3
   // reference is wanted.
   struct Matrix : Matrix3
   {
      Vec pos;

      // Hides Matrix3::identity, which is not virtual: a call through a Matrix3 reference runs the
      // base version.
      Matrix& identity();
      Matrix& move(const Vec &delta);
      Matrix& setPos(const Vec &pos);
   };

   float Dot  (const Vec &a, const Vec &b);
   Vec   Cross(const Vec &a, const Vec &b);
   float Dist (const Vec &a, const Vec &b);
}
