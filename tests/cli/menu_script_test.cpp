// menurun for shell scripts: an inline --menu, a JSON document told from a
// library by its content, and the launcher's pause on a terminal.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "cli/launcher.h"
#include "cli/cli_test_util.h"
#include "cli/menu_run.h"
#include "common/scratch_folder.h"
#include "engine/library_io.h"
#include "engine/library_test_util.h"
#include "engine/menu_json.h"
#include "engine/menu_screen.h"
#include "util/heap.h"

namespace tdms {
namespace {

// Checks how menus for shell scripts are parsed, built, told apart by file content and run, and
// how the launcher's pause treats a terminal. MenuScriptTest makes a scratch folder the working
// folder, so the bare file names below land there. Tests that build or read a menu start the
// headless screen first and dispose the menu themselves, since the tear-down expects an empty
// heap. PauseTest holds a pseudo-terminal pair: a test types and reads at the master end while
// PauseForKey runs on the slave end in a thread or a forked child.
class MenuScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch_.Enter("menuscript")); }
  // The heap is counted after the screen has stopped, so a Menu that a test left undisposed shows
  // as a nonzero count. Leave() does nothing when Enter() failed, because the path is then still
  // empty.
  void TearDown() override {
    StopMenuScreen();
    EXPECT_EQ(HeapBlocksInUse(), 0);
    scratch_.Leave();
  }
  void Start(const std::string& keyNames) {
    clitest::StartHeadlessScreen(keyNames);
  }
  // The menu of a one-menu JSON text, as its dump.
  std::string ShortJsonDump(const std::string& text) {
    JsonLibrary lib;
    std::string error;
    EXPECT_TRUE(ParseLibraryJson(text, lib, error)) << error;
    EXPECT_EQ(lib.menus.size(), 1u);
    // The dump is a string of its own, taken before the library and its menus are disposed. With
    // no menu it is empty, so the caller's comparison fails without indexing an empty vector.
    std::string dump = lib.menus.empty() ? "" : MenuJson(lib.menus[0].menu);
    DisposeJsonLibrary(lib);
    return dump;
  }
  testing_support::ScratchFolder scratch_;
};

TEST_F(MenuScriptTest, InlineWordsAreCheckedAsAUsageError) {
  struct Case {
    std::vector<std::string> words;
    std::string error;  // "" when the words are a menu
  };
  // Several rows sit on a limit: 2147483647 and -2147483648 are keys, one step further is refused.
  // The words after the title are taken in pairs, so in Pick 1 One 2 the 2 is left without a text.
  // An escape byte in a bad key comes back as visible text, and --bar earns a hint about the order
  // of options.
  const Case cases[] = {
      {{"Pick", "1", "One", "-2147483648", "Low", "2147483647", "High"}, ""},
      {{"", "0", ""}, ""},
      {{}, "--menu needs a title and items: --menu TITLE KEY TEXT [KEY TEXT ...]"},
      {{"Pick"}, "--menu needs at least one item: KEY TEXT"},
      {{"Pick", "1"}, "--menu: the key 1 has no text (each item is KEY TEXT)"},
      {{"Pick", "1", "One", "2"}, "--menu: the key 2 has no text (each item is KEY TEXT)"},
      {{"Pick", "2147483648", "Big"}, "--menu: '2147483648' is not an item key (a 32-bit whole number)"},
      {{"Pick", "-2147483649", "Small"}, "--menu: '-2147483649' is not an item key (a 32-bit whole number)"},
      {{"Pick", "1.5", "Half"}, "--menu: '1.5' is not an item key (a 32-bit whole number)"},
      {{"Pick", "x\x1b[2J", "Esc"}, "--menu: 'x\\x1b[2J' is not an item key (a 32-bit whole number)"},
      {{"Pick", "1", "One", "--bar", "Two"},
       "--menu: '--bar' is not an item key (a 32-bit whole number); options go before --menu"},
      {{"Pick", "1", "\xe2\x82\xac"}, "the item text \xe2\x82\xac cannot be written in code page 437 in at most 255 characters"},
      {{"Pick", "1", std::string(256, 'x')},
       "the item text " + std::string(256, 'x') + " cannot be written in code page 437 in at most 255 characters"},
      {{"\xe2\x82\xac", "1", "One"}, "the title \xe2\x82\xac cannot be written in code page 437 in at most 255 characters"},
  };
  for (const Case& c : cases) {
    InlineMenu menu;
    std::string error;
    // An empty expected error stands for success, so one field gives both the return value and the
    // message.
    EXPECT_EQ(ParseInlineMenu(c.words, menu, error), c.error.empty()) << c.error;
    EXPECT_EQ(error, c.error);
  }
  InlineMenu menu;
  std::string error;
  ASSERT_TRUE(ParseInlineMenu({"P\xc3\xa9", "-5", "caf\xc3\xa9", "7", "Two"}, menu, error));
  EXPECT_EQ(menu.title, "P\x82");
  ASSERT_EQ(menu.items.size(), 2u);
  EXPECT_EQ(menu.items[0].first, -5);
  EXPECT_EQ(menu.items[0].second, "caf\x82");
  EXPECT_EQ(menu.items[1].first, 7);
}

// The inline menu is the short JSON form's root box with the same items, as
// a box and as a bar.
TEST_F(MenuScriptTest, InlineMenuIsTheShortFormsRootBox) {
  Start("");
  for (bool bar : {false, true}) {
    InlineMenu given;
    given.title = " Pick ";
    given.bar = bar;
    // The key 5 comes twice and two names carry blanks, so the comparison also shows that
    // duplicates, order and blanks survive.
    given.items = {{5, " Alpha "}, {-7, "Beta"}, {5, " Gamma "}};
    Menu m = BuildInlineMenu(given);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(RootItemsFit(m));
    const std::string json = std::string("{\"title\":\" Pick \",") +
                             (bar ? "\"orientation\":\"horizontal\"," : "") +
                             "\"items\":[{\"name\":\" Alpha \",\"key\":5},{\"name\":\"Beta\",\"key\":-7},"
                             "{\"name\":\" Gamma \",\"key\":5}]}";
    EXPECT_EQ(MenuJson(m), ShortJsonDump(json)) << bar;
    EXPECT_EQ(m->Root->Left, 1);
    EXPECT_EQ(m->Root->Top, 2);
    EXPECT_EQ(m->Root->Orientation, bar ? Horizontal : Vertical);
    DisposeMenu(m);
  }
}

TEST_F(MenuScriptTest, ItemsThatTheScreenWouldHideDoNotFit) {
  Start("");
  struct Case {
    bool bar;
    int count;
    std::size_t length;
    bool fits;
  };
  // 25 rows: a box from row 2 holds 22 items; 80 columns: a name of 76
  // between the frame's blanks; a bar holds what its 78 inner columns take.
  const Case cases[] = {{false, 22, 6, true},  {false, 23, 6, false}, {false, 1, 76, true},
                        {false, 1, 77, false}, {true, 10, 5, true},   {true, 12, 5, false},
                        {true, 1, 76, true},   {true, 1, 77, false}};
  for (const Case& c : cases) {
    InlineMenu given;
    given.bar = c.bar;
    for (int i = 0; i < c.count; ++i) given.items.emplace_back(i + 1, std::string(c.length, 'x'));
    // A menu too large for the screen is still built, so a non-null result says nothing about
    // whether it fits.
    Menu m = BuildInlineMenu(given);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(RootItemsFit(m), c.fits) << c.bar << " " << c.count << " " << c.length;
    DisposeMenu(m);
  }
}

TEST_F(MenuScriptTest, AnInlineMenuIsChosenFrom) {
  Start("Down Enter");
  InlineMenu given;
  given.title = "Pick";
  given.items = {{10, " One "}, {20, " Two "}};
  Menu m = BuildInlineMenu(given);
  ASSERT_NE(m, nullptr);
  const ItemDesc* chosen = nullptr;
  std::string error;
  ASSERT_EQ(RunMenu(m, RunOptions{}, chosen, error), RunOutcome::Chosen) << error;
  // chosen points at an item, so both texts are taken before the menu is disposed. The name was
  // given with blanks around it and comes out without them.
  EXPECT_EQ(ChoiceText(chosen, PrintWhat::Key), "20");
  EXPECT_EQ(ChoiceText(chosen, PrintWhat::Name), "Two");
  DisposeMenu(m);
}

TEST_F(MenuScriptTest, FilesAreToldApartByContent) {
  Start("");
  Menu m = BuildInlineMenu(InlineMenu{"T", false, {{1, "A"}}});
  ASSERT_NE(m, nullptr);
  WriteMenu(m, "MENUS.LIB", "100");
  ASSERT_EQ(MenuStatus(), 0);
  DisposeMenu(m);
  libtest::Spit("menu.json", "\xef\xbb\xbf \n\t{\"items\":[]}");
  libtest::Spit("list.json", "[1]");
  libtest::Spit("text.txt", "hello");
  libtest::Spit("empty", "");
  libtest::Spit("brace.lib", "\x0cKVRAMENULIB2{");
  libtest::fs::create_directory("dir");
  // Nothing writes to this FIFO, so a plain blocking open for reading would hang; the kind has to
  // be found without one.
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  struct Case {
    const char* path;
    MenuFileKind kind;
  };
  // Library is the answer for what does not start as JSON, down to an empty file, a folder and a
  // missing name. A lone dash counts as JSON although no such file exists here.
  const Case cases[] = {{"MENUS.LIB", MenuFileKind::Library}, {"menu.json", MenuFileKind::Json},
                        {"list.json", MenuFileKind::Json},    {"text.txt", MenuFileKind::Library},
                        {"empty", MenuFileKind::Library},     {"brace.lib", MenuFileKind::Library},
                        {"dir", MenuFileKind::Library},       {"missing", MenuFileKind::Library},
                        {"fifo", MenuFileKind::Library},         {"-", MenuFileKind::Json}};
  for (const Case& c : cases) EXPECT_EQ(MenuFileKindOf(c.path), c.kind) << c.path;
}

// Telling a terminal device's kind does not make it the controlling
// terminal of a program that has none.
TEST(MenuFileKindTest, ATerminalNamedIsNotTakenAsTheControllingOne) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A new session has no controlling terminal, which is the state in which opening a terminal
    // without O_NOCTTY can adopt it.
    if (setsid() < 0) _exit(2);
    if (MenuFileKindOf(slave) != MenuFileKind::Library) _exit(3);
    // /dev/tty cannot be opened without a controlling terminal, so a failure here is the wanted
    // result. The exit codes 2, 3 and 4 tell which step went wrong.
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
    _exit(tty < 0 ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  close(master);
}

TEST_F(MenuScriptTest, AJsonDocumentGivesTheNamedMenu) {
  Start("");
  libtest::Spit("short.json", "{\"title\":\"T\",\"items\":[{\"name\":\"A\"}]}");
  libtest::Spit("two.json",
                "{\"menus\":{\"main\":{\"items\":[{\"name\":\"M\"}]},\"100\":{\"items\":[{\"name\":\"H\"}]}}}");
  libtest::Spit("bad\x1b.json", "{\"items\":[{\"key\":1}]}");
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  libtest::fs::create_directory("dir");
  struct Case {
    const char* file;
    const char* menu;
    const char* name;  // of the first item, or the error
    bool read;
  };
  // The short form gives its single menu for 100 and ANY alike, while a document with several is
  // searched by name without regard to case: MAIN finds main. An escape byte in a file name is
  // spelled out in the error.
  const Case cases[] = {
      {"short.json", "100", "A", true},
      {"short.json", "ANY", "A", true},
      {"two.json", "100", "H", true},
      {"two.json", "MAIN", "M", true},
      {"two.json", "OTHER", "two.json has no menu named OTHER", false},
      {"bad\x1b.json", "100", "bad\\x1b.json: $.items[0]: the member \"name\" is missing", false},
      {"gone.json", "100", "gone.json: No such file or directory", false},
      // Named after it was told apart: refused, never waited on.
      {"fifo", "100", "fifo: it is a FIFO", false},
      {"dir", "100", "dir: Is a directory", false},
  };
  for (const Case& c : cases) {
    std::string error;
    Menu m = ReadJsonMenuToRun(c.file, c.menu, error);
    EXPECT_EQ(m != nullptr, c.read) << c.file << " " << c.menu << ": " << error;
    if (m != nullptr) {
      EXPECT_EQ(StringFromHeap(m->Root->FirstItem->Name), c.name);
      DisposeMenu(m);
    } else {
      EXPECT_EQ(error, c.name);
    }
    EXPECT_EQ(MenuStatus(), 0);
  }
}

// The pause on a pseudo-terminal: what was typed before the message is
// dropped, one key ends it (an escape sequence whole), and the terminal's
// mode is as it was.
class PauseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
  }
  void TearDown() override {
    close(slave_);
    close(master_);
  }
  // What the terminal shows, read until it holds want or a second passes.
  std::string ReadUntil(const std::string& want) {
    // What arrived is returned even when want did not come, so a caller that depends on it has to
    // check. The second is counted anew for each poll, and bytes that follow want in the same read
    // are consumed too.
    std::string got;
    char buf[256];
    struct pollfd p = {master_, POLLIN, 0};
    while (got.find(want) == std::string::npos && poll(&p, 1, 1000) > 0) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, std::size_t(n));
    }
    return got;
  }
  void Type(const std::string& s) { ASSERT_EQ(write(master_, s.data(), s.size()), ssize_t(s.size())); }
  // Local flags, input flags and VMIN stand for the mode here; the other fields are not compared.
  void ExpectModeAsBefore() {
    struct termios now {};
    ASSERT_EQ(tcgetattr(slave_, &now), 0);
    EXPECT_EQ(now.c_lflag, before_.c_lflag);
    EXPECT_EQ(now.c_iflag, before_.c_iflag);
    EXPECT_EQ(now.c_cc[VMIN], before_.c_cc[VMIN]);
  }
  int master_ = -1, slave_ = -1;
  struct termios before_ {};
};

TEST_F(PauseTest, OneKeyAfterTheMessageEndsIt) {
  // Waiting for the echo puts this input before the pause. Bytes still on their way could arrive
  // after the message and count as the key.
  Type("early");
  ReadUntil("early");  // echoed: the line is in the terminal's input
  std::atomic<bool> done{false};
  std::thread pause([&] {
    EXPECT_TRUE(PauseForKey(slave_));
    done = true;
  });
  EXPECT_NE(ReadUntil(kPauseMessage).find(kPauseMessage), std::string::npos);
  EXPECT_FALSE(done);
  // The arrow is three bytes but one key. If the pause took just the first, the other two would
  // turn up in the last read below.
  Type("\x1b[A");
  pause.join();
  EXPECT_NE(ReadUntil("\r\n").find("\r\n"), std::string::npos);
  ExpectModeAsBefore();
  // Nothing of "early" or of the arrow is left to read.
  Type("next\n");
  char buf[64];
  // With line input restored, this read returns a single line, and leftovers would stand in front
  // of it.
  const ssize_t n = read(slave_, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, std::size_t(n > 0 ? n : 0)), "next\n");
}

std::atomic<int> gTermSeen{0};
void OnTerm(int) { gTermSeen = gTermSeen + 1; }

TEST_F(PauseTest, ASignalEndsItWithTheModePutBack) {
  struct sigaction sa {}, old{};
  sa.sa_handler = OnTerm;
  sigemptyset(&sa.sa_mask);
  // Installed before the pause starts, so that PauseForKey finds this handler in place. The
  // earlier action is put back at the end for later tests.
  sigaction(SIGTERM, &sa, &old);
  gTermSeen = 0;
  std::thread pause([&] { EXPECT_TRUE(PauseForKey(slave_)); });
  ReadUntil(kPauseMessage);
  // Aimed at the pausing thread: a signal sent to the whole process could be delivered to the test
  // thread and leave the wait undisturbed.
  pthread_kill(pause.native_handle(), SIGTERM);
  pause.join();
  EXPECT_EQ(gTermSeen, 1);  // passed on to the handler that was there
  ExpectModeAsBefore();
  sigaction(SIGTERM, &old, nullptr);
}

// Any signal that would end the program in the pause ends it with the
// terminal's mode put back first, not only the usual four.
TEST_F(PauseTest, AnEndingSignalPutsTheModeBackFirst) {
  for (int sig : {SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGRTMIN, SIGRTMAX}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // An inherited handler or an ignored signal would keep the child alive, so the default
      // action is set first.
      signal(sig, SIG_DFL);
      PauseForKey(slave_);
      _exit(0);
    }
    ReadUntil(kPauseMessage);
    kill(child, sig);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child has to die of the signal itself; one that returned from the pause would exit with
    // 0 and fail here.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig << ": " << status;
    SCOPED_TRACE("signal " + std::to_string(sig));
    ExpectModeAsBefore();
    // The whole loop shares one terminal, so a mode left changed by one signal is reset before the
    // next is tried.
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &before_), 0);
  }
}

TEST(PauseForKeyTest, NoTerminalNoPause) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The write end is open and nothing is written, so an attempt to read a key here would block
  // instead of returning false.
  EXPECT_FALSE(PauseForKey(fds[0]));
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace tdms
