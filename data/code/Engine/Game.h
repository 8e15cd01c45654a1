// The game objects and the time of the script interface.
namespace OE
{
   // Each channel is one unsigned char, so it holds 0 to 255, and a larger int passed to set is
   // reduced modulo 256 before the call.
   struct Color
   {
      unsigned char r, g, b, a;

      Color& set(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
   };

   enum KEY_BUTTON
   {
      KB_ESC,
      KB_ENTER,
      KB_SPACE,
      KB_LEFT,
      KB_RIGHT,
      KB_UP,
      KB_DOWN,
   };

   struct TimeClass
   {
      float d   ()const;
      float time()const;
      float rtime()const;
   };
   extern TimeClass Time;

   bool KbPushed(KEY_BUTTON k);
   bool KbOn    (KEY_BUTTON k);

   namespace Game
   {
      struct Obj
      {
         Vec    pos()const;
         // The argument alone selects the setter, and a const Obj offers only the getter.
         void   pos(const Vec &pos);
         Matrix matrix()const;
         bool   update();
      };
   }
}
