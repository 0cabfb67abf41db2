// The writer's bytes replayed into pyte (Debian's python3-pyte), a terminal
// model written by others, on terminals with and without background colour
// erase: the model's screen must be the emulated PC's frame, cell by cell.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal_output.h"

namespace tdms {
namespace {

constexpr const char* kPython = "/usr/bin/python3";
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr const char* kPyteNames[8] = {"black", "red",     "green", "brown",
                                       "blue",  "magenta", "cyan",  "white"};

bool PyteThere() {
  const std::string probe = std::string(kPython) + " -c 'import pyte' 2>/dev/null";
  return std::system(probe.c_str()) == 0;
}

// The model's screen after bytes, one line per cell.
std::vector<std::string> Replay(const std::string& bytes, bool bce) {
  char path[] = "/tmp/tdms-pyte-XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  FILE* f = fdopen(fd, "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  const std::string cmd = std::string(kPython) + " " TDMS_SOURCE_DIR "/tests/platform/pyte_replay.py 80 25 " +
                          (bce ? "bce" : "nobce") + " < " + path;
  FILE* p = popen(cmd.c_str(), "r");
  std::vector<std::string> lines;
  char buf[256];
  while (p && std::fgets(buf, sizeof buf, p)) {
    std::string line = buf;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  if (p) {
    EXPECT_EQ(pclose(p), 0);
  }
  std::remove(path);
  return lines;
}

std::string Hex(std::uint32_t rgb) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%06x", unsigned(rgb));
  return buf;
}

// The model's colour of PC colour c: a name and bold with 8 colours (bold
// only for a foreground), 24-bit hex in true colour.
std::string ColourName(const TerminalCaps& caps, int c) {
  return caps.trueColor ? Hex(PcColourRgb(c)) : kPyteNames[kAnsiOfPc[c & 7]];
}

int Compare(const TerminalCaps& caps, const std::vector<Word>& cells,
            const std::vector<std::string>& got) {
  int bad = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const Word v = cells[i];
    const TerminalLook k = TerminalLookOf(Byte(v >> 8), false);
    const Byte ch = Byte(v) == 0 ? 0x20 : Byte(v);
    std::istringstream in(i < got.size() ? got[i] : "");
    long code = -1;
    std::string fg, bg;
    int bold = -1, underline = -1;
    in >> code >> fg >> bg >> bold >> underline;
    const bool blank = ch == 0x20 && !k.underline;
    bool ok = char32_t(code) == Cp437ToUnicode(ch) && bg == ColourName(caps, k.bg) &&
              underline == int(k.underline);
    if (!blank) {
      ok = ok && fg == ColourName(caps, k.fg);
      if (!caps.trueColor) ok = ok && bold == (k.fg >= 8 ? 1 : 0);
    }
    if (!ok && ++bad <= 4)
      ADD_FAILURE() << "cell " << i / 80 << "," << i % 80 << ": word " << std::hex << v
                    << " shows as '" << (i < got.size() ? got[i] : "") << "'";
  }
  return bad;
}

TEST(PyteReplay, FramesAndChangesShowAsThePcFrameWithAndWithoutBce) {
  if (!PyteThere()) GTEST_SKIP() << "python3-pyte is not installed";
  struct Kind {
    bool bce, trueColour;
    int colours;
    const char* what;
  };
  const Kind kinds[] = {
      {true, true, 16, "bce, true colour"},
      {false, true, 16, "no bce, true colour"},
      {true, false, 8, "bce, 8 colours"},
      {false, false, 8, "no bce, 8 colours"},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    TerminalCaps caps;
    caps.bce = kind.bce;
    caps.trueColor = kind.trueColour;
    caps.colours = kind.colours;
    TerminalWriter w;
    InitTerminalWriter(w, caps);
    std::mt19937 rng(41);
    // A screen of one background with text, then boxes of blanks and text
    // opening over each other, as menus do; each frame only what changed.
    std::vector<Word> cells(80 * 25, 0x1720);
    for (int c = 0; c < 80; ++c) cells[c] = Word(0x7000 | ('A' + c % 26));
    std::string bytes;
    for (int step = 0; step < 40; ++step) {
      const int top = int(rng() % 25), left = int(rng() % 80);
      const int bottom = std::min(25, top + 1 + int(rng() % 10));
      const int right = std::min(80, left + 1 + int(rng() % 50));
      const bool blank = rng() % 2 == 0;
      const Word attr = Word((rng() & 0x7F) << 8);
      for (int r = top; r < bottom; ++r)
        for (int c = left; c < right; ++c)
          cells[std::size_t(r) * 80 + c] = blank ? Word(attr | 0x20) : Word(attr | (0x41 + rng() % 26));
      TerminalFrame f;
      f.cells = cells.data();
      RenderFrame(w, f, bytes);
    }
    EXPECT_EQ(Compare(caps, cells, Replay(bytes, kind.bce)), 0);
  }
}

}  // namespace
}  // namespace tdms
