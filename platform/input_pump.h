// The input pump: decoded terminal input waits here until the emulated PC
// can take it. Keys go into the type-ahead ring as far as it has room, in
// order; mouse reports go to the driver one per wait, so that a program that
// polls the driver's state sees a press and its release as two states. The
// pump also times the rest of an unfinished escape sequence (a lone Esc).
//
// The hand-off rule: a host calls Feed at every wait. A mouse report waits
// behind keys the program will read first, but not behind keys it is not
// reading. Every key reader takes the keys that wait before it waits, so a
// wait for input that finds keys in the ring comes from a loop that waits
// for something else (a button's release): it gets the next mouse report at
// once, and the keys stay where they are, in order, for the next key read.
// Feed says whether it gave anything; a host that got false sleeps, so no
// wait returns without progress.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/terminal_input.h"
#include "util/types.h"

namespace tdms {

class InputPump {
 public:
  // Forgets everything and starts the decoder for a terminal.
  void Start(bool utf8, Byte eraseChar, int escDelayMs);

  // Bytes read from the terminal. now() gives the host clock; it is read
  // only when a sequence is left unfinished.
  template <class Clock>
  void Bytes(const Byte* bytes, std::size_t n, Clock&& now) {
    const bool wasPending = DecodePending(decoder_);
    DecodeBytes(decoder_, bytes, n, events_);
    if (!DecodePending(decoder_))
      pendingSinceMs_ = -1;
    else if (!wasPending || !events_.empty())
      pendingSinceMs_ = now();
    QueueDecoded();
  }
  // True while a sequence is unfinished.
  bool EscapePending() const { return DecodePending(decoder_); }
  // Milliseconds left before it is taken as typed (0 or less: now).
  std::int64_t EscapeLeftMs(std::int64_t nowMs) const {
    return pendingSinceMs_ + escDelayMs_ - nowMs;
  }
  // The wait for the rest of a sequence ran out.
  void EscapeTimeout();

  // One decoded event, as if it had just been read.
  void Queue(const InputEvent& e);

  // Gives the PC what it can take now (see above). waitingForInput: the
  // program waits for input, not for a deadline. True when anything was
  // delivered into the ring or the driver.
  bool Feed(bool waitingForInput);

  bool Empty() const { return backlog_.empty(); }
  std::size_t Waiting() const { return backlog_.size(); }
  // The buttons the pump's reports have left down; set when another source
  // moved the driver's buttons.
  Byte Buttons() const { return mouse_.buttons; }
  void SetButtons(Byte buttons) { mouse_.buttons = buttons; }

  // While the screen is hidden (the terminal is too small for it) what is
  // typed is dropped as it is decoded, never kept for later: nothing acts on
  // a screen the user cannot see. Mouse reports still keep Buttons() true.
  // Ctrl-Q among the dropped keys is noted as a wish to leave.
  void SetHidden(bool hidden) { hidden_ = hidden; }
  bool Hidden() const { return hidden_; }
  // True once after Ctrl-Q was typed while hidden.
  bool TakeLeaveWish() {
    const bool wish = leaveWish_;
    leaveWish_ = false;
    return wish;
  }
  // A mouse report has come from the terminal (the pointer is shown from
  // then on).
  bool MouseReported() const { return mouseReported_; }

  // Decoded events kept at most (a runaway paste is cut, not stored).
  static constexpr std::size_t kBacklogLimit = 4096;

 private:
  void QueueDecoded();
  void GiveMouse(const InputEvent& e);

  InputDecoder decoder_;
  MouseTracker mouse_;
  std::vector<InputEvent> events_;
  std::deque<InputEvent> backlog_;  // decoded, not yet given to the PC
  std::int64_t pendingSinceMs_ = -1;  // when an unfinished sequence began
  int escDelayMs_ = 25;
  bool hidden_ = false;
  bool leaveWish_ = false;
  bool mouseReported_ = false;
};

}  // namespace tdms
