/*
 * Checks that clipboard calls fail while video is down, and that UTF-16 text survives a set and a
 * get once it is up. The round trip shuts video down again at its end.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/os/clipboard.h"
#include "platform/os/os_error.h"
#include "platform/os/video.h"

using namespace OS;

TEST(Clipboard, NotAvailableBeforeVideo) {
  ASSERT_FALSE(VideoReady());
  // Filled beforehand so the empty check proves that a failed get clears its output.
  std::u16string text = u"stale";
  EXPECT_FALSE(ClipboardSetText(u"x"));
  EXPECT_NE(std::string(LastError()).find("not available"), std::string::npos);
  EXPECT_FALSE(ClipboardGetText(text));
  EXPECT_TRUE(text.empty());
}

TEST(Clipboard, RoundTripWithVideo) {
  ASSERT_TRUE(VideoInit()) << LastError();
  // Covers two-byte letters, a surrogate pair and a CR LF that must not be normalised.
  const std::u16string text = u"Wklej: zażółć \U0001F600 gęślą\r\njaźń";
  ASSERT_TRUE(ClipboardSetText(text)) << LastError();
  std::u16string back;
  ASSERT_TRUE(ClipboardGetText(back)) << LastError();
  EXPECT_EQ(back, text);
  ASSERT_TRUE(ClipboardSetText(u""));
  ASSERT_TRUE(ClipboardGetText(back));
  EXPECT_TRUE(back.empty());
  VideoQuit();
}
