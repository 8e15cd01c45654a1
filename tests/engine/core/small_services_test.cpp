/*
 * Checks small independent helpers: bit rounding, wrapping, path splitting, sample smoothing,
 * unique ids and process queries. Several pure functions are run through tables of inputs and
 * expected results, while the smoother tests feed samples in sequence because a result depends on
 * the history kept in the object. Some id and process tests fork children, which leave through
 * _exit so that they do not go on running the parent's tests.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/array.h"
#include "engine/core/integer.h"
#include "engine/core/path_part.h"
#include "engine/core/process.h"
#include "engine/core/sample_smoother.h"
#include "engine/core/uid.h"
#include "platform/os/folders.h"
#include "platform/os/utf.h"
#include "text_helpers.h"

using namespace OE;

TEST(Integer, PowersOfTwoAndRounding) {
  struct Case {
    UInt x, next, prev, nearest;
    Int highest;
  };
  // Above 2^31 the next power would be 2^32, which does not fit, so next stays at 0x80000000. The
  // last row is one more than 1.5 x 2^30 and so its nearest is 2^31, where 6 rounds down.
  const Case cases[] = {
      {0, 1, 0, 0, 0},
      {1, 1, 1, 1, 0},
      {3, 4, 2, 2, 1},
      {5, 8, 4, 4, 2},
      {6, 8, 4, 4, 2},  // exactly 1.5 p rounds down
      {7, 8, 4, 8, 2},
      {1024, 1024, 1024, 1024, 10},
      {0x80000000u, 0x80000000u, 0x80000000u, 0x80000000u, 31},
      {0x80000001u, 0x80000000u, 0x80000000u, 0x80000000u, 31},
      {0xFFFFFFFFu, 0x80000000u, 0x80000000u, 0x80000000u, 31},
      {0x60000001u, 0x80000000u, 0x40000000u, 0x80000000u, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(NextPowerOf2(c.x), c.next);
    EXPECT_EQ(PrevPowerOf2(c.x), c.prev);
    EXPECT_EQ(NearestPowerOf2(c.x), c.nearest);
    EXPECT_EQ(HighestBit(c.x), c.highest);
  }
  EXPECT_EQ(RoundUpTo2(5), 6u);
  EXPECT_EQ(RoundUpTo2(6), 6u);
  EXPECT_EQ(RoundUpTo4(5), 8u);
  EXPECT_EQ(RoundUpTo4(8), 8u);
  EXPECT_EQ(RoundUpTo4(0xFFFFFFFFu), 0u);
}

TEST(Integer, WrapInRange) {
  EXPECT_EQ(WrapInRange(-1, 0, 9), 9);
  EXPECT_EQ(WrapInRange(10, 0, 9), 0);
  EXPECT_EQ(WrapInRange(-21, 0, 9), 9);
  EXPECT_EQ(WrapInRange(7, 5, 4), 5);  // empty range
  EXPECT_EQ(WrapInRange(3, -2, 2), -2);
  // The sum is formed in Long because INT32_MAX + 10 overflows Int. Here 2147483657 % 21 is 11,
  // which gives 1.
  EXPECT_EQ(WrapInRange(INT32_MAX, -10, 10), Int((Long(INT32_MAX) + 10) % 21) - 10);
  // The remainder of a negative number is negative in C++: -8 here, so 10 is added and the result
  // is 2.
  EXPECT_EQ(WrapInRange(INT32_MIN, 0, 9), Int(((Long(INT32_MIN) % 10) + 10) % 10));
}

TEST(PathPart, Classification) {
  struct Case {
    const Char* path;
    Bool driveRoot, startsWithDrive, absolute;
  };
  // A drive is a character, a colon and then the end or a separator, so a:b is none. One leading
  // backslash is not absolute, but two are, as is a leading slash.
  const Case cases[] = {
      {u"C:", true, true, true},       {u"C:\\", true, true, true},
      {u"c:/", true, true, true},      {u"C:\\a", false, true, true},
      {u"C", false, false, false},     {u"a:b", false, false, false},
      {u"\\a", false, false, false},   {u"\\\\server\\x", false, false, true},
      {u"[:", true, true, true},       {u"{:", false, false, false},  // 'A'..'z' in code order
      {u"/usr/lib", false, false, true}, {u"", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(S(c.path));
    EXPECT_EQ(IsDriveRoot(c.path), c.driveRoot);
    EXPECT_EQ(StartsWithDrive(c.path), c.startsWithDrive);
    EXPECT_EQ(IsAbsolutePath(c.path), c.absolute);
  }
  EXPECT_FALSE(IsDriveRoot(nullptr));
  EXPECT_FALSE(IsAbsolutePath(nullptr));
}

TEST(PathPart, NameAndExtension) {
  const Char* p = u"a/b\\c.txt";
  EXPECT_EQ(FileNamePart(p), p + 4);
  const Char* root = u"C:\\";
  EXPECT_EQ(FileNamePart(root), root);
  const Char* plain = u"name";
  EXPECT_EQ(FileNamePart(plain), plain);
  const Char* folder = u"a/b/";
  EXPECT_EQ(U(FileNamePart(folder)), u"");
  EXPECT_EQ(FileNamePart(nullptr), nullptr);

  EXPECT_EQ(ExtensionPart(u"a.b/c"), nullptr);
  EXPECT_EQ(U(ExtensionPart(u"c.tar.gz")), u"gz");
  EXPECT_EQ(U(ExtensionPart(u"dir.x\\file.png")), u"png");
  // An empty extension after a final dot differs from null, which means that there is no dot in
  // the name.
  EXPECT_EQ(U(ExtensionPart(u"end.")), u"");
  EXPECT_EQ(ExtensionPart(u"none"), nullptr);
  EXPECT_EQ(ExtensionPart(nullptr), nullptr);
}

TEST(SampleSmoother, Means) {
  SampleSmoother plain(1);  // mean of 2
  EXPECT_FLOAT_EQ(plain.update(2), 1);
  EXPECT_FLOAT_EQ(plain.update(4), 3);
  EXPECT_FLOAT_EQ(plain.update(6), 5);

  SampleSmoother weighted(5);  // weights 1, 0.854, 0.5, 0.144 from newest to oldest
  // The weights add up to about 2.498 and the history starts at zero. The first result is 1 /
  // 2.498, the second (2 + 0.854) / 2.498.
  const float want[] = {0.40031274f, 1.1426896f, 2.0852228f, 3.0852228f};
  for (Int i = 0; i < 4; i++) EXPECT_NEAR(weighted.update(float(i + 1)), want[i], 1e-5f);

  SampleSmoother steady(5);
  for (Int i = 0; i < 4; i++) steady.update(0.25f);
  EXPECT_FLOAT_EQ(steady.update(0.25f), 0.25f);

  SampleSmoother none(0), big(12);
  EXPECT_EQ(big.mode, 8);
  EXPECT_EQ(none.update(7), 7);
  EXPECT_EQ(none.history[0], 7);
}

TEST(SampleSmoother, SetModeRefillsTheHistory) {
  SampleSmoother s(5);
  s.update(8);
  s.update(1);
  s.update(1);  // history 8, 1, 1, 0; next index 3
  s.setMode(4);
  for (float h : s.history) EXPECT_EQ(h, 8);
  EXPECT_EQ(s.index, 3);
  // The new sample takes part even though the old ring index lies beyond the new ring:
  // (0.5 x 8 + 1 x 2) / 1.5.
  EXPECT_NEAR(s.update(2), 4.0f, 1e-5f);
  s.setMode(4);  // same mode: nothing changes
  // Index 3 wrapped to slot 1 of the two in use, where update stored the 2; a refill here would
  // have overwritten it.
  EXPECT_EQ(s.history[1], 2);
}

TEST(SampleSmoother, RateLimits) {
  SampleSmoother x2(7);
  EXPECT_EQ(x2.update(4), 4);    // zero result: passes through
  EXPECT_EQ(x2.update(10), 8);   // at most doubles
  EXPECT_EQ(x2.update(1), 4);    // at most halves
  EXPECT_EQ(x2.update(5), 5);

  SampleSmoother x15(8);
  x15.update(4);
  EXPECT_EQ(x15.update(10), 6);
  // The limits are not reciprocal in mode 8: a rise stops at 1.5 x 4 = 6, a fall at 0.75 x 6 =
  // 4.5.
  EXPECT_EQ(x15.update(0), 4.5f);
}

TEST(Uid, GeneratesNewVersion4Ids) {
  UID a, b;
  a.generate();
  b.generate();
  EXPECT_FALSE(a.i[0] == b.i[0] && a.i[1] == b.i[1] && a.i[2] == b.i[2] && a.i[3] == b.i[3]);
  // A version 4 id carries 4 in the top bits of its third field. That field is little-endian,
  // which puts them in byte 7.
  EXPECT_EQ(a.b[7] >> 4, 4);
  EXPECT_EQ(a.b[8] >> 6, 2);
}

// UIDs come from a per-thread pool of kernel random bytes: ids of one thread, of other
// threads and of a forked child never repeat (the child must not hand out the parent's bytes).
TEST(Uid, IdsOfThreadsAndForkedChildrenStayDistinct) {
  auto key = [](const UID& u) { return std::string(reinterpret_cast<const char*>(u.b), 16); };
  std::set<std::string> seen;
  UID u;
  for (int i = 0; i < 1000; i++) ASSERT_TRUE(seen.insert(key(u.generate())).second);
  std::vector<std::string> other(1000);
  // The thread writes only to other, and seen is touched again after the join, so neither needs a
  // lock.
  std::thread t([&] {
    UID v;
    for (std::string& k : other) k = key(v.generate());
  });
  t.join();
  for (const std::string& k : other) ASSERT_TRUE(seen.insert(k).second);
  int fd[2];
  ASSERT_EQ(pipe(fd), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    UID c;
    for (int i = 0; i < 100; i++) {
      c.generate();
      if (write(fd[1], c.b, 16) != 16) _exit(1);
    }
    _exit(0);
  }
  // The parent's copy of the write end must be closed, or read would never report the end of the
  // data after the child is gone.
  close(fd[1]);
  std::vector<std::string> child;
  Byte b[16];
  while (read(fd[0], b, 16) == 16) child.push_back(std::string(reinterpret_cast<const char*>(b), 16));
  close(fd[0]);
  waitpid(pid, nullptr, 0);
  ASSERT_EQ(child.size(), 100u);
  // The parent draws these ids after the fork, from the same point in its pool at which the child
  // was copied, so shared bytes would show as repeats.
  for (int i = 0; i < 100; i++) ASSERT_TRUE(seen.insert(key(u.generate())).second) << "parent " << i;
  for (const std::string& k : child) EXPECT_TRUE(seen.insert(k).second) << "a child's id repeats one of the parent's";
}

TEST(Process, ExecutablePathsAndListsQuietFailures) {
  std::u16string self = OS::Utf8ToUtf16(OS::ExecutablePath());
  EXPECT_EQ(U(ProcessExePath(UInt(getpid()))), self);
  EXPECT_EQ(ProcessExePath(0).length, 0);
  EXPECT_EQ(ProcessExePath(0x7FFFFFF0u).length, 0);

  _Memc<UInt> ids;
  ids.setCount(3);
  ListProcesses(ids);
  ASSERT_GT(ids.count, 1);
  EXPECT_LE(ids.count, 2048);
  for (Int i = 1; i < ids.count; i++) EXPECT_LT(ids[i - 1], ids[i]);
  Bool listed = false;
  for (Int i = 0; i < ids.count; i++) listed = listed || ids[i] == UInt(getpid());
  // The list holds at most 2048 ids, so on a busy machine this process may be left out.
  EXPECT_TRUE(listed || ids.count == 2048);

  EXPECT_EQ(FindProcessWindow(0), nullptr);
  EXPECT_EQ(FindProcessWindow(UInt(getpid())), nullptr);  // no window made
  EXPECT_EQ(FindProcessWindow(1), nullptr);

  WaitForProcess(0);            // returns at once
  WaitForProcess(0x7FFFFFF0u);  // no such process: not waited for
}

TEST(Process, WaitForProcessReturnsWhenItEnds) {
  // The clock starts before the fork: the child sleeps 100 ms from then on however late
  // the parent runs again.
  auto t0 = std::chrono::steady_clock::now();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    usleep(100000);
    _exit(0);
  }
  WaitForProcess(UInt(child));
  auto waited = std::chrono::steady_clock::now() - t0;
  int status = 0;
  // waitpid can return the child only if nothing has collected it yet, so WaitForProcess has to
  // wait without reaping it.
  EXPECT_EQ(waitpid(child, &status, WNOHANG), child);  // it has ended
  EXPECT_GE(waited, std::chrono::milliseconds(50));
}
