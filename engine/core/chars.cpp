/*
 * Classifies, copies, compares and searches null-terminated text in 8-bit and 16-bit characters,
 * and compares and hashes paths with either separator taken as the same. Everything rests on
 * lookup tables that are filled once, on first use. The public functions are mostly thin wrappers
 * over templates that accept either width on each side. Caseless comparison reads collation keys,
 * not Upper and Lower, so one table decides both equality and sort order. The small inline helpers
 * read the tables unchecked, so the function that calls them has to run Ensure first.
 */
#include "engine/core/chars.h"

#include <atomic>
#include <mutex>
#include <type_traits>

#include "engine/core/file_name.h"
#include "engine/core/path_part.h"
#include "engine/core/str.h"
#include "platform/os/code_page.h"

namespace OE {

namespace {

Char NarrowToWide[256];
// Lossy direction: a wide character that no byte of the ANSI code page maps to becomes '?'.
Char8 WideToNarrow[65536];
Char Upper[65536];
Char Lower[65536];
// Sort keys: 0 belongs to the terminator alone, so a string sorts before any longer one that it
// begins.
UShort Collation[65536];
Byte NarrowCollation[256];
Byte Flags[65536];
// Set (release) once every table is filled; any thread may be the first user.
std::atomic<Bool> Built{false};
std::once_flag BuildOnce;
// Holds the last one-character name that CharName made; one buffer serves all callers.
Char NameBuffer[2];

// The acquire load pairs with the release store in InitCharTables: a thread that sees true also
// sees the filled tables. A thread that sees false goes through call_once and waits there until
// the tables are ready.
inline void Ensure() {
  if (!Built.load(std::memory_order_acquire)) InitCharTables();
}

void BuildTables();

inline Byte U8(Char8 c) { return Byte(c); }

// Links one pair in both directions. The tables must already hold the identity mapping, since a
// later identity fill would wipe the pair out.
void SetCase(Char upper, Char lower) {
  Upper[lower] = upper;
  Lower[upper] = lower;
}

// Collation groups in increasing key order from key 1; every string is one
// key, so a character and its other case share the key.
constexpr const Char* CollationOrder[] = {
    u"\r", u"\n",
    u".", u",", u"!", u"@", u"#", u"$", u"%", u"^", u"&", u"*", u"(", u")", u"[", u"]", u"{", u"}",
    u"<", u">", u"~", u"-", u"+", u"=", u";", u":", u"'", u"\"", u"/", u"\\", u"|", u"?",
    u" ", u"_",
    u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9",
    u"Aa", u"Ąą", u"Àà", u"Áá", u"Ââ", u"Ãã", u"Ää", u"Åå", u"Ææ",
    u"Bb", u"Cc", u"Ćć", u"Çç",
    u"Dd", u"Ee", u"Ęę", u"Èè", u"Éé", u"Êê", u"Ëë",
    u"Ff", u"Gg", u"Hh", u"Ii", u"Ìì", u"Íí", u"Îî", u"Ïï",
    u"Jj", u"Kk", u"Ll", u"Łł",
    u"Mm", u"Nn", u"Ńń", u"Ññ",
    u"Oo", nullptr /* key 82 is not used */, u"Òò", u"Óó", u"Ôô", u"Õõ", u"Öö", u"Øø",
    u"Pp", u"Qq", u"Rr", u"Ŕŕ",
    u"Ss", u"Śś", u"ß\u1E9E",
    u"Tt", u"Uu", u"Ùù", u"Úú", u"Ûû", u"Üü",
    u"Vv", u"Ww", u"Xx", u"Yy", u"Ýý",
    u"Zz", u"Żż", u"Źź",
};

// Plain ASCII, so each byte is also its index into Flags. The underscore is absent because it
// counts as a letter.
constexpr const Char8 Symbols[] = "`~!@#$%^&-+*=()[]{}<>;:'\",./|\\?";

// Values compared for one pair of characters.
template <typename C>
inline UInt Key(C c) {
  if constexpr (std::is_same_v<C, Char>)
    return Collation[c];
  else
    return NarrowCollation[U8(c)];
}

// Value for a case-sensitive comparison. Two 8-bit strings compare by raw byte; against a 16-bit
// string the 8-bit side is widened first, so both values are in the same character set. U8 keeps
// bytes from 128 up from turning negative.
template <typename A, typename B>
inline UInt ExactA(A a) {
  if constexpr (std::is_same_v<A, Char8> && std::is_same_v<B, Char8>)
    return U8(a);
  else if constexpr (std::is_same_v<A, Char8>)
    return NarrowToWide[U8(a)];
  else
    return a;
}

template <typename A, typename B>
inline UInt ValueA(A a, Bool cs) {
  return cs ? ExactA<A, B>(a) : Key(a);
}
// The template arguments are swapped because ExactA converts its first type with regard to the
// second.
template <typename A, typename B>
inline UInt ValueB(B b, Bool cs) {
  return cs ? ExactA<B, A>(b) : Key(b);
}

template <typename C>
inline Char Wide(C c) {
  if constexpr (std::is_same_v<C, Char>)
    return c;
  else
    return NarrowToWide[U8(c)];
}

// Letters, digits and the underscore; also every character from 128 up, since BuildTables flags
// those as letters. The terminator is not a word character, so the end of a text is a word
// boundary.
template <typename C>
inline Bool IsWord(C c) {
  return (Flags[Wide(c)] & (CHARF_LETTER | CHARF_DIGIT)) != 0;
}

template <typename C>
Int LengthT(const C* t) {
  if (!t) return 0;
  Int n = 0;
  while (t[n]) n++;
  return n;
}

template <typename D, typename S>
inline D Convert(S c) {
  if constexpr (std::is_same_v<D, S>)
    return c;
  else if constexpr (std::is_same_v<D, Char>)
    return NarrowToWide[U8(c)];
  else
    return WideToNarrow[c];
}

// size counts the terminator: "abcde" into size 4 stores "abc" and returns 3. A null src gives an
// empty string; with a null dest or a size below 1 nothing is written.
template <typename D, typename S>
Int SetT(D* dest, const S* src, Int size) {
  if (!dest || size < 1) return 0;
  Ensure();
  Int n = 0;
  if (src)
    for (; n < size - 1 && src[n]; n++) dest[n] = Convert<D>(src[n]);
  dest[n] = 0;
  return n;
}

template <typename S>
Char* AppendT(Char* dest, const S* src, Int size) {
  if (!dest || !src) return dest;
  Int len = LengthT(dest);
  // Needs room for one character and the terminator. With "ab" in a buffer of size 4, SetT gets
  // size 2 and adds one character; a full buffer is left as it is.
  if (size - len < 2) return dest;
  SetT(dest + len, src, size - len);
  return dest;
}

// Null and empty are equal and sort before other text. The flag changes the order as well as
// equality: "Zebra" against "apple" gives 1 by collation (key 107 against 45), but -1 with cs
// (code 90 against 97).
template <typename A, typename B>
Int CompareT(const A* a, const B* b, Bool cs) {
  if (!a) return (!b || !b[0]) ? 0 : -1;
  if (!b) return a[0] ? 1 : 0;
  Ensure();
  for (Int i = 0;; i++) {
    UInt va = ValueA<A, B>(a[i], cs), vb = ValueB<A, B>(b[i], cs);
    if (va != vb) return va < vb ? -1 : 1;
    if (!a[i]) return 0;
    if (!b[i]) return 1;  // only reachable when an 8-bit key's low byte is 0
  }
}

// With ww a match may not stop inside a word: "cat" is refused at the start of "cats" but accepted
// in "cat-5". Only the end is checked, as the character before t is not known here. An empty start
// matches.
template <typename T, typename S>
Bool StartsT(const T* t, const S* start, Bool cs, Bool ww) {
  if (!t || !start) return false;
  Ensure();
  Int i = 0;
  // The test of t[i] stops at the end of t before the keys are compared, so a match never runs
  // past the terminator.
  for (; start[i]; i++)
    if (!t[i] || ValueA<T, S>(t[i], cs) != ValueB<T, S>(start[i], cs)) return false;
  if (ww && i > 0 && IsWord(start[i - 1]) && IsWord(t[i])) return false;
  return true;
}

// Shared by Contains and TextPos: finds occurrence number skip (-1 for the first
// that counts) and returns its index, or -1.
template <typename T, typename P>
Int FindT(const T* t, const P* part, Int skip, Bool cs, Bool ww) {
  Ensure();
  Int len = LengthT(part);
  Bool beginsOpen = false, endsOpen = false;
  // A side of part that is not a word character needs no boundary there. When both sides are like
  // that, the whole-word test has nothing left to check.
  if (ww) {
    beginsOpen = !IsWord(part[0]);
    endsOpen = !IsWord(part[len - 1]);
    if (beginsOpen && endsOpen) ww = false;
  }
  UInt first = Key(part[0]);
  Int found = 0;
  for (Int p = 0; t[p]; p++) {
    // The key of the first character is a cheap filter before the full match. StartsT runs without
    // ww because both boundaries are tested below: for "cat" in "concat cat", position 3 fails on
    // the 'n' before it and 7 is returned.
    if (Key(t[p]) != first || !StartsT(t + p, part, cs, false)) continue;
    if (ww) {
      T prev = p ? t[p - 1] : T(0);
      if (!beginsOpen && IsWord(prev)) continue;
      if (!endsOpen && IsWord(t[p + len])) continue;
    }
    // Only matches that passed the word test use up skip: 0 gives the first, 1 the second.
    if (found++ >= skip) return p;
  }
  return -1;
}

template <typename T, typename P>
Bool ContainsT(const T* t, const P* part, Bool cs, Bool ww) {
  if (!t || !part) return false;
  if (!part[0]) return true;
  return FindT(t, part, 0, cs, ww) >= 0;
}

// How a path relates to a folder above it.
enum PathWalk { PATH_OUTSIDE, PATH_SAME, PATH_INSIDE };

// Walks path against start (case-insensitive, either separator); for
// PATH_INSIDE, rest is the position behind start and its separator.
PathWalk WalkPath(const Char* path, const Char* start, const Char*& rest) {
  Ensure();
  for (Int i = 0;; i++) {
    Char p = path[i], s = start[i];
    if (Collation[p] == Collation[s]) {
      if (!p) return PATH_SAME;
      continue;
    }
    if (IsSeparator(p) && IsSeparator(s)) continue;
    // The path goes on below start only if start ends here: "data/gfx/a" against "data\gfx" leaves
    // rest at "a". For "data\" against "data", rest is the empty string.
    if (IsSeparator(p)) {
      if (s) return PATH_OUTSIDE;
      rest = path + i + 1;
      return PATH_INSIDE;
    }
    // start has ended in front of an ordinary character. That is inside only when start carried
    // its own separator, as "data\" does for "data\a"; "data" does not contain "database".
    if (!s) {
      if (i > 0 && IsSeparator(path[i - 1])) {
        rest = path + i;
        return PATH_INSIDE;
      }
      return PATH_OUTSIDE;
    }
    // One trailing separator on start makes no difference: "data" is the same folder as "data\".
    if (IsSeparator(s) && !start[i + 1] && !p) return PATH_SAME;
    return PATH_OUTSIDE;
  }
}

}  // namespace

void InitCharTables() {
  // Threads that arrive during the build wait here. Built is set last, so the quick check in
  // Ensure cannot pass on half-filled tables.
  std::call_once(BuildOnce, [] {
    BuildTables();
    Built.store(true, std::memory_order_release);
  });
}

namespace {

// Must not call any function that runs Ensure: Built is still false, so it would enter the same
// call_once again. The steps depend on each other: NarrowCollation needs NarrowToWide and
// Collation, and the letter flags need the finished case tables.
void BuildTables() {
  for (Int c = 0; c < 65536; c++) WideToNarrow[c] = '?';
  // Counts down so that the lowest byte wins when several bytes map to the same wide character.
  for (Int c = 255; c >= 0; c--) {
    Char w = OS::AnsiCodePageToWide(Byte(c));
    NarrowToWide[c] = w;
    WideToNarrow[w] = Char8(c);
  }

  // The C library's default locale maps only the ASCII letters.
  for (Int c = 0; c < 65536; c++) Upper[c] = Lower[c] = Char(c);
  for (Int c = u'a'; c <= u'z'; c++) SetCase(Char(c - 32), Char(c));
  // Accented Latin-1 letters lie 0x20 apart. 0x17 is left out because 0xD7 and 0xF7 are the
  // multiplication and division signs, not a case pair.
  for (Int i = 0; i <= 0x1D; i++)
    if (i != 0x17) SetCase(Char(0xC0 + i), Char(0xE0 + i));
  SetCase(0x0104, 0x0105);
  SetCase(0x0106, 0x0107);
  SetCase(0x0118, 0x0119);
  SetCase(0x0141, 0x0142);
  SetCase(0x0143, 0x0144);
  SetCase(0x015A, 0x015B);
  SetCase(0x0179, 0x017A);
  SetCase(0x017B, 0x017C);
  SetCase(0x0154, 0x0155);
  for (Int i = 0; i < 32; i++) SetCase(Char(0x0410 + i), Char(0x0430 + i));
  // Leaves out 0x03A2, which is unassigned; its counterpart 0x03C2 is the final sigma and keeps
  // its identity mapping.
  for (Int i = 0; i <= 0x18; i++)
    if (i != 0x11) SetCase(Char(0x0391 + i), Char(0x03B1 + i));
  Upper[0x00DF] = 0x1E9E;
  Lower[0x1E9E] = 0x00DF;

  // Collation: listed groups from key 1, then every other character in code order.
  Collation[0] = 0;
  UInt key = 1;
  // A null group still uses up its number, so the keys after it stay in place: "Oo" has 81 and
  // "Òò" has 83.
  for (const Char* group : CollationOrder) {
    if (group)
      for (const Char* c = group; *c; c++) Collation[*c] = UShort(key);
    key++;
  }
  // A key of 0 marks a character that no group listed, which relies on the table starting zeroed
  // and on keys starting at 1. Each such character gets a key of its own, so it equals only itself
  // even when case is ignored.
  for (Int c = 1; c < 65536; c++)
    if (!Collation[c]) Collation[c] = UShort(key++);
  for (Int c = 255; c >= 0; c--) NarrowCollation[c] = Byte(Collation[NarrowToWide[c]]);

  Flags[u' '] = CHARF_SPACE;
  Flags[u'_'] = CHARF_LETTER;
  Flags[u'0'] |= CHARF_BINARY;
  Flags[u'1'] |= CHARF_BINARY;
  for (Int c = u'0'; c <= u'9'; c++) Flags[c] |= CHARF_DIGIT | CHARF_HEX;
  for (Int c = 0; c < 6; c++) {
    Flags[u'a' + c] |= CHARF_HEX;
    Flags[u'A' + c] |= CHARF_HEX;
  }
  // A character whose lower case differs is an upper-case letter. From 128 up everything else
  // counts as a letter too, punctuation included.
  for (Int c = 0; c < 65536; c++) {
    if (Lower[c] != c)
      Flags[c] |= CHARF_LETTER | CHARF_UPPER;
    else if (Upper[c] != c || c >= 128)
      Flags[c] |= CHARF_LETTER;
  }
  for (const Char8* s = Symbols; *s; s++) Flags[U8(*s)] |= CHARF_SYMBOL;
}

}  // namespace

Char NarrowToWideChar(Char8 c) {
  Ensure();
  return NarrowToWide[U8(c)];
}

Char8 WideToNarrowChar(Char c) {
  Ensure();
  return WideToNarrow[c];
}

Char ToUpperCase(Char c) {
  Ensure();
  return Upper[c];
}

Char ToLowerCase(Char c) {
  Ensure();
  return Lower[c];
}

Byte CharFlag(Char c) {
  Ensure();
  return Flags[c];
}

// Only the plain space gives CHAR_SPACE; a tab has no flags and gives CHAR_NONE.
Int CharType(Char c) {
  Byte f = CharFlag(c);
  if (f & (CHARF_LETTER | CHARF_DIGIT)) return CHAR_WORD;
  if (f & CHARF_SPACE) return CHAR_SPACE;
  if (f & CHARF_SYMBOL) return CHAR_SYMBOL;
  return CHAR_NONE;
}

Int CharType(Char8 c) { return CharType(NarrowToWideChar(c)); }

Bool Equal(Char8 a, Char b) { return NarrowToWideChar(a) == b; }

// Ignores case, as both cases of a listed letter share a key: 'a' and 'A' give 0.
Int Compare(Char a, Char b) {
  Ensure();
  UInt ka = Collation[a], kb = Collation[b];
  return ka < kb ? -1 : ka > kb ? 1 : 0;
}

// Other characters come back in the shared NameBuffer, so the text must be used or copied before
// the next call.
const Char* CharName(Char c) {
  if (c == u' ') return u"Space";
  if (c == u'`') return u"Tilde";
  NameBuffer[0] = c;
  NameBuffer[1] = 0;
  return NameBuffer;
}

Int Sign(Int x) { return x < 0 ? -1 : x > 0 ? 1 : 0; }

Int Length(const Char8* t) { return LengthT(t); }
Int Length(const Char* t) { return LengthT(t); }
Bool NotEmpty(const Char* t) { return t && t[0]; }

Bool HasNonAscii(const Char8* t) {
  if (t)
    for (; *t; t++)
      if (U8(*t) >= 128) return true;
  return false;
}

Bool HasNonAscii(const Char* t) {
  if (t)
    for (; *t; t++)
      if (*t >= 128) return true;
  return false;
}

Char8* Set(Char8* dest, const Char8* src, Int size) {
  SetT(dest, src, size);
  return dest;
}
Char* Set(Char* dest, const Char8* src, Int size) {
  SetT(dest, src, size);
  return dest;
}
Char* Set(Char* dest, const Char* src, Int size) {
  SetT(dest, src, size);
  return dest;
}
Char8* Set(Char8* dest, const Char* src, Int size) {
  SetT(dest, src, size);
  return dest;
}
Int SetCount(Char* dest, const Char* src, Int size) { return SetT(dest, src, size); }

Char* Append(Char* dest, const Char8* src, Int size) { return AppendT(dest, src, size); }
Char* Append(Char* dest, const Char* src, Int size) { return AppendT(dest, src, size); }

Int Compare(const Char* a, const Char* b, Bool cs) { return CompareT(a, b, cs); }
Int Compare(const Char8* a, const Char8* b, Bool cs) { return CompareT(a, b, cs); }
Int Compare(const Char8* a, const Char* b, Bool cs) { return CompareT(a, b, cs); }
Int Compare(const Char* a, const Char8* b, Bool cs) { return CompareT(a, b, cs); }
Bool Equal(const Char* a, const Char* b, Bool cs) { return CompareT(a, b, cs) == 0; }
Bool Equal(const Char* a, const Char8* b, Bool cs) { return CompareT(a, b, cs) == 0; }

// Like CompareT, but either separator matches the other and one trailing separator is ignored:
// "a/b\" equals "a\b".
Int ComparePath(const Char* a, const Char* b, Bool cs) {
  if (!a) return (!b || !b[0]) ? 0 : -1;
  if (!b) return a[0] ? 1 : 0;
  // Long shared beginnings (keys under one folder) are stepped over without the collation.
  Int i = 0;
  while (a[i] == b[i]) {
    if (!a[i]) return 0;
    i++;
  }
  // The tables are first needed here; the scan goes on from the first difference, because the
  // strings may differ just in case or separator.
  Ensure();
  for (;; i++) {
    Char ca = a[i], cb = b[i];
    UInt va = cs ? ca : Collation[ca], vb = cs ? cb : Collation[cb];
    if (va == vb) {
      if (!ca) return 0;
      continue;
    }
    if (IsSeparator(ca) && IsSeparator(cb)) continue;
    if ((IsSeparator(ca) && !a[i + 1] && !cb) || (IsSeparator(cb) && !b[i + 1] && !ca)) return 0;
    return va < vb ? -1 : 1;
  }
}

Bool EqualPath(const Char* a, const Char* b, Bool cs) { return ComparePath(a, b, cs) == 0; }

// Continues a hash over a further piece of a path: hashing "\b" onto the hash of "a" gives the
// HashPath of "a\b". Unlike HashPath it also hashes a separator at the end of the piece. cs must
// be the same for all pieces and for the comparison that the hash serves.
UInt HashPathMore(UInt h, const Char* text, Int length, Bool cs) {
  Ensure();
  for (Int i = 0; i < length; i++) {
    Char c = text[i];
    // 0x10000 lies above every 16-bit character and key, so a separator cannot be mistaken for
    // one.
    h = (h ^ (IsSeparator(c) ? 0x10000u : cs ? UInt(c) : UInt(Collation[c]))) * 16777619u;
  }
  return h;
}

UInt HashPath(const Char* path, Bool cs, Bool& separatorEnd) {
  separatorEnd = false;
  UInt h = HASH_PATH_START;
  if (!path) return h;
  Ensure();
  for (Int i = 0; path[i]; i++) {
    Char c = path[i];
    UInt v;
    if (IsSeparator(c)) {
      // A final separator is left out of the hash, so "a\" and "a" hash alike. separatorEnd
      // reports it, so that a caller who continues the hash knows that separator was not included.
      if (!path[i + 1]) {
        separatorEnd = true;
        break;
      }
      v = 0x10000;  // either separator
    } else {
      v = cs ? c : Collation[c];
    }
    h = (h ^ v) * 16777619u;
  }
  return h;
}

UInt HashPath(const Char* path, Bool cs) {
  Bool separatorEnd;
  return HashPath(path, cs, separatorEnd);
}

Bool StartsPath(const Char* path, const Char* start) {
  if (!path || !start) return false;
  if (!start[0]) return true;
  const Char* rest = nullptr;
  return WalkPath(path, start, rest) != PATH_OUTSIDE;
}

// Returns a pointer into path, not a copy. Null means that nothing is left below start; a path
// outside start comes back unchanged.
const Char* SkipStartPath(const Char* path, const Char* start) {
  if (!path || !start || !start[0]) return path;
  const Char* rest = nullptr;
  switch (WalkPath(path, start, rest)) {
    case PATH_SAME: return nullptr;
    case PATH_INSIDE: return *rest ? rest : nullptr;
    default: return path;
  }
}

Char* GetPath(const Char* name, Char* buffer) { return FolderPart(name, buffer); }

// Adding the length of start is right even when the case differs, since the match goes character
// by character. A null t fails the match and is returned as it is.
const Char* SkipStart(const Char* t, const Char* start) {
  if (!start || !start[0]) return t;
  return StartsT(t, start, false, false) ? t + LengthT(start) : t;
}

const Char* SkipSpaces(const Char* t) {
  if (t)
    while (*t == u' ') t++;
  return t;
}

Bool Starts(const Char* t, const Char* start, Bool cs, Bool ww) { return StartsT(t, start, cs, ww); }
Bool Starts(const Char* t, const Char8* start, Bool cs, Bool ww) { return StartsT(t, start, cs, ww); }
Bool Starts(const Char8* t, const Char8* start, Bool cs, Bool ww) { return StartsT(t, start, cs, ww); }

// The length check keeps t + lt - le from pointing before the text. A null or empty end always
// matches.
Bool Ends(const Char* t, const Char* end, Bool cs) {
  Int lt = LengthT(t), le = LengthT(end);
  if (le > lt) return false;
  if (!le) return true;
  return CompareT(t + lt - le, end, cs) == 0;
}

Bool Contains(const Char* t, const Char* part, Bool cs, Bool ww) { return ContainsT(t, part, cs, ww); }
Bool Contains(const Char* t, const Char8* part, Bool cs, Bool ww) { return ContainsT(t, part, cs, ww); }
Bool Contains(const Char8* t, const Char8* part, Bool cs, Bool ww) { return ContainsT(t, part, cs, ww); }

// An empty part gives -1 here, while Contains answers true for it.
Int TextPos(const Char* t, const Char* part, Int skip, Bool cs, Bool ww) {
  if (!t || !part || !part[0]) return -1;
  return FindT(t, part, skip, cs, ww);
}

// The words may appear in any order and may overlap. The terminator closes the last word just as a
// space does; repeated spaces add no empty word, and a list without words gives true.
Bool ContainsAll(const Char* t, const Char* words, Bool cs, Bool ww) {
  if (!t || !words) return false;
  Str piece;
  for (const Char* w = words;; w++) {
    if (*w && *w != u' ') {
      piece += *w;
      continue;
    }
    if (piece.length) {
      if (!Contains(t, piece.data, cs, ww)) return false;
      piece.clear();
    }
    if (!*w) return true;
  }
}

Bool HasChar(const Char* t, Char c) { return FindChar(t, c, 0) != nullptr; }

Int TextPos(const Char* t, Char c, Int skip) {
  const Char* p = FindChar(t, c, skip);
  return p ? Int(p - t) : -1;
}

const Char* FindChar(const Char* t, Char c, Int skip) {
  if (!t || !c) return nullptr;
  // skip is counted down only on a match, so 1 returns the second occurrence. The comparison is
  // exact, case included.
  for (; *t; t++)
    if (*t == c && skip-- <= 0) return t;
  return nullptr;
}

}  // namespace OE
