#include "engine/menu_screen.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/pc.h"
#include "screen/keyboard.h"

namespace tdms {
namespace {

int gDosBreaks = 0;
void CountDosBreak() { ++gDosBreaks; }

// What the code under test writes on standard error while f runs.
template <typename F>
std::string StandardErrorOf(F f) {
  int p[2];
  EXPECT_EQ(pipe2(p, O_NONBLOCK), 0);
  const int saved = dup(2);
  dup2(p[1], 2);
  f();
  dup2(saved, 2);
  close(saved);
  close(p[1]);
  std::string got;
  char buf[256];
  ssize_t n;
  while ((n = read(p[0], buf, sizeof buf)) > 0) got.append(buf, std::size_t(n));
  close(p[0]);
  return got;
}

// The break key (SIGINT on a terminal) while a menu screen is started ends
// the program through the DOS break (status 255), after its message; where
// the break is disabled it is only the key word.
TEST(MenuScreenBreak, EndsTheProgramWithItsMessageUnlessDisabled) {
  struct Case {
    bool enabled;
    const char* message;
    int breaks;
    const char* said;
  } cases[] = {
      {true, "menurun: interrupted", 1, "menurun: interrupted\n"},
      {true, "", 1, ""},
      {false, "menurun: interrupted", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    MenuScreenOptions o;
    o.headless = true;
    o.breakMessage = c.message;
    std::string error;
    ASSERT_TRUE(StartMenuScreen(o, error)) << error;
    PcSetDosBreakVector(CountDosBreak);
    gDosBreaks = 0;
    BreakEnabled = c.enabled;
    const std::string said = StandardErrorOf([] { PcKeyboardBreak(); });
    EXPECT_EQ(gDosBreaks, c.breaks);
    EXPECT_EQ(said, c.said);
    EXPECT_FALSE(BreakPending);
    StopMenuScreen();
    // Stopped, the break is the screen layer's again: noted, not acted on.
    BreakEnabled = true;
    gDosBreaks = 0;
    EXPECT_EQ(StandardErrorOf([] { PcKeyboardBreak(); }), "");
    EXPECT_EQ(gDosBreaks, 0);
    EXPECT_TRUE(BreakPending);
    BreakPending = false;
  }
}

}  // namespace
}  // namespace tdms
