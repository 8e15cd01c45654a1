#include "engine/core/chunk.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/file.h"
#include "file_test_helpers.h"
#include "text_helpers.h"

using namespace OE;
using Bytes = std::vector<Byte>;

namespace {

// Two chunks: "Ab" version 3 with the body "xyz", then "é" (16-bit name) version 7, empty.
Bytes TwoChunks() {
  File f;
  f.openGrowingMemory(64);
  {
    ChunkWriter w(f);
    File* body = w.beginChunk(u"Ab", 3);
    EXPECT_EQ(body, &f);
    body->put("xyz", 3);
    EXPECT_EQ(w.beginChunk(u"\u00E9", 7), &f);
  }
  return Contents(f);
}

struct Seen {
  std::u16string name;
  UInt version;
  Bytes body;
};

// Every chunk the reader gives, with its whole body.
std::vector<Seen> ReadAll(const Bytes& bytes, Bool* started = nullptr) {
  std::vector<Seen> seen;
  File f;
  f.openMemory(bytes.data(), Int(bytes.size()));
  ChunkReader r;
  Bool ok = r.start(f);
  if (started) *started = ok;
  while (File* c = r.next()) {
    Seen s{U(r.name), r.version, Bytes(c->size)};
    EXPECT_EQ(c->pos, 0u);
    if (c->size) c->get(s.body.data(), Int(c->size));
    seen.push_back(s);
    if (seen.size() > 1000) break;
  }
  return seen;
}

}  // namespace

TEST(Chunk, WriterLayout) {
  Bytes expected = {'C', 'H', 'N', 'K',
                    1, 2, 0, 0, 0, 'A', 'b', 3, 0, 0, 0, 3, 0, 0, 0, 'x', 'y', 'z',
                    1, 1, 0, 0, 0x80, 0xE9, 0x00, 7, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(TwoChunks(), expected);

  // A writer that opens no chunk leaves the signature alone.
  File f;
  f.openGrowingMemory(64);
  { ChunkWriter w(f); }
  EXPECT_EQ(Contents(f), (Bytes{'C', 'H', 'N', 'K'}));

  // Without a stream nothing is written.
  ChunkWriter none;
  EXPECT_EQ(none.beginChunk(u"x", 1), nullptr);
}

TEST(Chunk, BeginOnANewStreamEndsTheOldOne) {
  File a, b;
  a.openGrowingMemory(64);
  b.openGrowingMemory(64);
  ChunkWriter w(a);
  w.beginChunk(u"A", 1)->put("12", 2);
  w.begin(b);
  EXPECT_EQ(Contents(a), (Bytes{'C', 'H', 'N', 'K', 1, 1, 0, 0, 0, 'A', 1, 0, 0, 0, 2, 0, 0, 0,
                                '1', '2', 0}));
  EXPECT_EQ(Contents(b), (Bytes{'C', 'H', 'N', 'K'}));
}

TEST(Chunk, AppendWritesTheSignatureOnlyAtTheStart) {
  File f;
  f.openGrowingMemory(64);
  {
    ChunkWriter w;
    w.append(f);
    w.beginChunk(u"a", 1);
  }
  Bytes atStart = Contents(f);
  EXPECT_EQ(atStart, (Bytes{'C', 'H', 'N', 'K', 1, 1, 0, 0, 0, 'a', 1, 0, 0, 0, 0, 0, 0, 0}));
  {
    ChunkWriter w;
    w.append(f);  // f stands at its end
    w.beginChunk(u"b", 2)->put("!", 1);
  }
  std::vector<Seen> seen = ReadAll(Contents(f));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].name, u"a");
  EXPECT_EQ(seen[1].name, u"b");
  EXPECT_EQ(seen[1].version, 2u);
  EXPECT_EQ(seen[1].body, Bytes{'!'});
}

TEST(Chunk, ReaderWalksTheChunks) {
  std::vector<Seen> seen = ReadAll(TwoChunks());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].name, u"Ab");
  EXPECT_EQ(seen[0].version, 3u);
  EXPECT_EQ(seen[0].body, (Bytes{'x', 'y', 'z'}));
  EXPECT_EQ(seen[1].name, u"\u00E9");
  EXPECT_EQ(seen[1].version, 7u);
  EXPECT_TRUE(seen[1].body.empty());

  // The end byte and the end of the stream both end the file.
  Bool started = false;
  EXPECT_TRUE(ReadAll({'C', 'H', 'N', 'K'}, &started).empty());
  EXPECT_TRUE(started);
  EXPECT_TRUE(ReadAll({'C', 'H', 'N', 'K', 0, 1, 1, 0, 0, 0}, &started).empty());
  EXPECT_TRUE(started);
  // Another signature: no chunk.
  EXPECT_TRUE(ReadAll({'C', 'H', 'N', 'X', 1}, &started).empty());
  EXPECT_FALSE(started);
}

TEST(Chunk, BodiesAreLimitedAndSkipped) {
  Bytes bytes = TwoChunks();
  File f;
  f.openMemory(bytes.data(), Int(bytes.size()));
  ChunkReader r(f);
  File* c = r.next();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->size, 3u);
  // Reading past the body gives zeros, never the next chunk's bytes.
  Byte buffer[6];
  EXPECT_EQ(c->getUpTo(buffer, 6), 3);
  EXPECT_EQ(Bytes(buffer, buffer + 6), (Bytes{'x', 'y', 'z', 0, 0, 0}));
  c = r.next();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(U(r.name), u"\u00E9");
  EXPECT_EQ(r.next(), nullptr);
  // The whole stream is back when the walk ends.
  EXPECT_EQ(f.size, bytes.size());

  // A body left unread is skipped.
  File g;
  g.openMemory(bytes.data(), Int(bytes.size()));
  ChunkReader s(g);
  ASSERT_NE(s.next(), nullptr);
  ASSERT_NE(s.next(), nullptr);
  EXPECT_EQ(s.version, 7u);
}

TEST(Chunk, DamagedFilesEndCleanly) {
  Bytes good = TwoChunks();
  // A size that points beyond the stream: the body holds what is there, then the walk ends.
  Bytes big = good;
  big[15] = 0xFF;
  big[18] = 0x7F;
  std::vector<Seen> seen = ReadAll(big);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].body.size(), big.size() - 19);
  // Every truncation of a good file reads as a shorter walk.
  for (size_t n = 4; n < good.size(); n++) {
    std::vector<Seen> cut = ReadAll(Bytes(good.begin(), good.begin() + long(n)));
    EXPECT_LE(cut.size(), 2u) << n;
    if (n >= 22) {  // the first chunk is whole
      ASSERT_GE(cut.size(), 1u) << n;
      EXPECT_EQ(cut[0].body, (Bytes{'x', 'y', 'z'})) << n;
    }
  }
  // A name length far beyond the stream takes only what is there.
  Bytes name = {'C', 'H', 'N', 'K', 1, 0xFF, 0xFF, 0xFF, 0x7F, 'a'};
  EXPECT_LE(ReadAll(name).size(), 1u);
}
