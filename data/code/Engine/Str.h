// Texts of the script interface.
namespace OE
{
   struct Str
   {
      int  length()const;
      bool is  ()const;
      char first()const;
      char last ()const;

      // The editing calls return a reference, so several can be chained in one expression.
      Str& clear();
      Str& operator+=(const Str &s);
      // A char given to += also selects this overload, by promotion to int: 'A' arrives as 65.
      Str& operator+=(int i);
      Str& insert(int i, const Str &text);
      Str& remove(int i, int n);
      Str& removeLast();
   };

   Str  Trim     (const Str &s);
   bool Equal    (const Str &a, const Str &b, bool case_sensitive);
   int  Compare  (const Str &a, const Str &b, bool case_sensitive);
   bool Starts   (const Str &s, const Str &start);
   int  TextInt  (const Str &s);
   float TextFlt (const Str &s);
}
