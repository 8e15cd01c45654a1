#include "engine/app/fatal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/app/app.h"
#include "platform/os/message_box.h"
#include "platform/os/utf.h"

using namespace OE;

namespace {

// Error boxes are disabled in tests: the hook writes what the box would show.
void PrintBox(const Char* title, const Char* text) {
  char t[64], x[4096];
  OS::Utf16ToUtf8(title, t, sizeof(t));
  OS::Utf16ToUtf8(text, x, sizeof(x));
  std::fprintf(stderr, "box[%s] %zu chars: %s\n", t, std::char_traits<char16_t>::length(text), x);
}

void PrintCallback(const Char* text) {
  char x[64];
  OS::Utf16ToUtf8(text, x, sizeof(x));
  std::fprintf(stderr, "callback(%s)\n", x);
}

}  // namespace

TEST(FatalDeathTest, ExitShowsTheTextAndEndsWithMinusOne) {
  EXPECT_EXIT(
      {
        OS::ErrorBoxCapture = PrintBox;
        TheApp.exitCallback = PrintCallback;
        Exit(u"Can't load \"Img/a.gfx\"");
      },
      testing::ExitedWithCode(255),
      "callback\\(Can't load \"Img/a.gfx\"\\)\n"  // the callback runs first,
      "Can't load \"Img/a.gfx\"\n"                 // then standard error,
      "box\\[Error\\] 22 chars: Can't load");      // then the box
}

TEST(FatalDeathTest, LongTextIsCutTo1023Characters) {
  EXPECT_EXIT(
      {
        OS::ErrorBoxCapture = PrintBox;
        Str text;
        for (Int i = 0; i < 2000; i++) text += Char(u'a' + i % 26);
        Exit(text);
      },
      testing::ExitedWithCode(255), "box\\[Error\\] 1023 chars: (abcdefghijklmnopqrstuvwxyz){39}abcdefghi\n");
}

TEST(FatalDeathTest, BoxTitleFollowsTheLanguage) {
  struct Case {
    Int language;
    const char* title;
  } cases[] = {{21, "Błąd"}, {25, "Ошибка"}, {22, "Erro"}, {4, "错误"}, {9, "Error"}, {7, "Error"}};
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          OS::ErrorBoxCapture = PrintBox;
          TheApp.language = c.language;
          Exit(u"x");
        },
        testing::ExitedWithCode(255), std::string("box\\[") + c.title + "\\]")
        << c.language;
  }
}

TEST(Fatal, PickLanguageText) {
  Int saved = TheApp.language;
  TheApp.language = 21;
  EXPECT_EQ(std::u16string(PickLanguageText(u"Error", 21, u"Błąd").data), u"Błąd");
  EXPECT_EQ(std::u16string(PickLanguageText(u"Error", 25, u"Ошибка").data), u"Error");
  TheApp.language = 9;
  EXPECT_EQ(std::u16string(PickLanguageText(u"Error", 21, u"Błąd").data), u"Error");
  TheApp.language = saved;
}

TEST(Fatal, SetErrorCutsAndTerminates) {
  Char buffer[ERROR_TEXT_SIZE + 8];
  for (Char& c : buffer) c = u'#';
  Str text;
  for (Int i = 0; i < 1500; i++) text += u'z';
  App::setError(buffer, text.data);
  EXPECT_EQ(buffer[1022], u'z');
  EXPECT_EQ(buffer[1023], 0);
  EXPECT_EQ(buffer[1024], u'#');
}

TEST(Fatal, ShowErrorWithoutTextOrReportDoesNothing) {
  // No error text, not at exit: returns without ending the process.
  TheApp.showError(false);
  UInt saved = TheApp.flags;
  TheApp.flags |= APP_LEAK_REPORT;
  TheApp.showError(false);  // the leak report runs only at exit
  TheApp.flags = saved;
  SUCCEED();
}

// The leak report destroys every global object of the process, so it runs in
// a program of its own, started in a child process.
TEST(FatalDeathTest, LeakReportCountsWhatTheGlobalsLeave) {
  EXPECT_EXIT(execl(OE_LEAK_CHILD, OE_LEAK_CHILD, "leak", nullptr), testing::ExitedWithCode(255),
              "^destroyed\n3 Memory Leak\\(s\\)\nbox\\[Error\\] 16 chars: 3 Memory Leak\\(s\\)\n$");
  // Mend: every block released by the globals' destruction ends with code 0 and no box.
  EXPECT_EXIT(execl(OE_LEAK_CHILD, OE_LEAK_CHILD, "freed", nullptr), testing::ExitedWithCode(0),
              "^destroyed\n$");
  // A pending error text skips the report and is shown instead.
  EXPECT_EXIT(execl(OE_LEAK_CHILD, OE_LEAK_CHILD, "pending", nullptr), testing::ExitedWithCode(7),
              "^Previous failure\nbox\\[Error\\] 16 chars: Previous failure\ndestroyed\n$");
}
