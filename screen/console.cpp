#include "screen/console.h"

#include <cstdio>
#include <string>

#include "platform/pc.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/screen_state.h"
#include "screen/screen_write.h"

namespace tdms {

namespace {

// A channel's own 128-byte buffer. Output collects here and goes to the
// screen when the buffer is full and on flush; reading gives end of file.
class ConsoleBuf : public std::streambuf {
 public:
  ConsoleBuf() { setp(buf_, buf_ + sizeof buf_); }

 protected:
  int_type overflow(int_type c) override {
    Drain();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    Drain();
    return 0;
  }
  int_type underflow() override { return traits_type::eof(); }

 private:
  void Drain() {
    const std::size_t n = std::size_t(pptr() - pbase());
    setp(buf_, buf_ + sizeof buf_);
    ConsoleOutput(buf_, n);
  }
  char buf_[128];
};

// Console buffers live for the whole run (the standard streams flush into
// them during exit), so they are never destroyed.
constexpr int kMaxBufs = 16;
ConsoleBuf* gBufs[kMaxBufs];
int gBufCount = 0;

// The cursor the character rules work on, and the run being gathered.
struct Pen {
  Byte row, col;
  bool direct;          // straight into the buffer (run path)
  std::string run;
  Byte runRow, runCol;
};

void PutDirect(Byte row, Byte col, Byte ch) {
  if (AvoidSnow && !(PcInPort(0x3DA) & 0x08)) {
    // Outside vertical retrace: wait for the start of a horizontal one, as
    // every colour-buffer write does.
    for (int i = 0; i < 65536 && (PcInPort(0x3DA) & 0x01); ++i) {
    }
    for (int i = 0; i < 65536 && !(PcInPort(0x3DA) & 0x01); ++i) {
    }
  }
  PcWriteCell(VideoSeg, LongInt(row) * ScreenWidth + col,
              Word((Word(CurrentAttr) << 8) | ch));
}

void FlushRun(Pen& p) {
  for (std::size_t i = 0; i < p.run.size(); ++i)
    PutDirect(p.runRow, Byte(p.runCol + i), Byte(p.run[i]));
  p.run.clear();
}

void LineFeed(Pen& p) {
  if (p.row == WinMaxRow)
    ScrollRegionUp(1, WinMinRow, WinMinCol, WinMaxRow, WinMaxCol, CurrentAttr);
  else
    p.row = Byte(p.row + 1);
}

// Handles one byte; false when the cursor needs no move afterwards (a BS at
// the left edge, a BEL).
bool HandleByte(Pen& p, Byte ch, bool runPath) {
  switch (ch) {
    case 0x0D:
      if (runPath) FlushRun(p);
      p.col = WinMinCol;
      return true;
    case 0x0A:
      if (runPath) FlushRun(p);
      LineFeed(p);
      return true;
    case 0x08:
      if (runPath) FlushRun(p);
      if (p.col == WinMinCol) return false;
      p.col = Byte(p.col - 1);
      return true;
    case 0x07:
      if (runPath) FlushRun(p);
      PcVideoTeletype(0x07);
      return false;
    default:
      break;
  }
  if (runPath) {
    if (p.run.empty()) {
      p.runRow = p.row;
      p.runCol = p.col;
    }
    p.run.push_back(char(ch));
  } else if (p.direct) {
    Byte r = p.row, c = p.col;
    if (ShadowBufferOn) {
      Byte f, l;
      PcVideoReadCursor(VideoPage, r, c, f, l);
    }
    PutDirect(r, c, ch);
  } else {
    PcVideoWriteCharAttr(VideoPage, ch, CurrentAttr, 1);
  }
  p.col = Byte(p.col + 1);
  if (p.col > WinMaxCol) {
    if (runPath) FlushRun(p);
    p.col = WinMinCol;
    LineFeed(p);
  }
  return true;
}

}  // namespace

void ConsoleDevice(std::ios& channel) {
  std::streambuf* old = channel.rdbuf();
  if (IsConsoleDevice(old)) {
    old->pubsync();
    channel.clear();
    return;
  }
  if (gBufCount == kMaxBufs) return;
  ConsoleBuf* b = new ConsoleBuf;
  gBufs[gBufCount++] = b;
  if (old) old->pubsync();
  channel.rdbuf(b);
  channel.clear();
}

namespace {
ssize_t CookieWrite(void*, const char* chars, std::size_t n) {
  ConsoleOutput(chars, n);
  return ssize_t(n);
}
}  // namespace

void ConsoleBindCStdout() {
  static bool bound = false;
  if (bound) return;
  cookie_io_functions_t io{};
  io.write = CookieWrite;
  FILE* f = fopencookie(nullptr, "w", io);
  if (!f) return;
  std::fflush(stdout);
  setvbuf(f, nullptr, _IOFBF, 128);
  stdout = f;
  bound = true;
}

bool IsConsoleDevice(const std::streambuf* buf) {
  for (int i = 0; i < gBufCount; ++i)
    if (gBufs[i] == buf) return true;
  return false;
}

void ConsoleCharPath(const char* chars, std::size_t n) {
  Pen p{};
  p.direct = DirectCursorOk && InTextMode;
  ReadCursor(p.row, p.col);
  for (std::size_t i = 0; i < n; ++i)
    if (HandleByte(p, Byte(chars[i]), false)) MoveCursor(p.row, p.col);
}

void ConsoleOutput(const char* chars, std::size_t n) {
  if (n > 0) {
    ScrollFillChar = 0x20;
    if (DirectCursorOk && InTextMode) {
      Pen p{};
      p.direct = true;
      ReadCursor(p.row, p.col);
      for (std::size_t i = 0; i < n; ++i) HandleByte(p, Byte(chars[i]), true);
      FlushRun(p);
      MoveCursor(p.row, p.col);
    } else {
      ConsoleCharPath(chars, n);
    }
  }
  ServiceBreak();
}

}  // namespace tdms
