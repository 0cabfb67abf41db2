#include "platform/input_pump.h"

#include "platform/pc.h"

namespace tdms {

namespace {
constexpr Word kLeaveKey = 0x1011;  // Ctrl-Q
}  // namespace

void InputPump::Start(bool utf8, Byte eraseChar, int escDelayMs) {
  InitInputDecoder(decoder_, utf8, eraseChar);
  mouse_ = MouseTracker{};
  events_.clear();
  backlog_.clear();
  pendingSinceMs_ = -1;
  escDelayMs_ = escDelayMs;
  hidden_ = leaveWish_ = mouseReported_ = false;
}

void InputPump::EscapeTimeout() {
  DecodeTimeout(decoder_, events_);
  pendingSinceMs_ = -1;
  QueueDecoded();
}

void InputPump::QueueDecoded() {
  for (const InputEvent& e : events_) Queue(e);
  events_.clear();
}

void InputPump::Queue(const InputEvent& e) {
  if (hidden_) {
    if (e.kind == InputEvent::Key && e.key == kLeaveKey) leaveWish_ = true;
    if (e.kind == InputEvent::Mouse) {
      TrackMouse(mouse_, e.mouse);
      mouseReported_ = true;
    }
    return;
  }
  // Plain motion only moves the pointer: a newer position replaces an older
  // one still waiting.
  if (e.kind == InputEvent::Mouse && e.mouse.kind == MouseReport::Motion && !backlog_.empty() &&
      backlog_.back().kind == InputEvent::Mouse &&
      backlog_.back().mouse.kind == MouseReport::Motion &&
      backlog_.back().mouse.button == e.mouse.button) {
    backlog_.back() = e;
    return;
  }
  if (backlog_.size() < kBacklogLimit) backlog_.push_back(e);
}

void InputPump::GiveMouse(const InputEvent& e) {
  mouseReported_ = true;
  TrackMouse(mouse_, e.mouse);
  PcMouseInputCell(e.mouse.col - 1, e.mouse.row - 1, mouse_.buttons);
}

bool InputPump::Feed(bool waitingForInput) {
  // Keys already waiting at a wait for input: the program is not reading
  // keys now.
  const bool keysUnread = waitingForInput && PcKeyCount() > 0;
  bool fed = false;
  while (!backlog_.empty() && backlog_.front().kind == InputEvent::Key &&
         PcKeyCount() < kKeyRingCapacity) {
    PcKeyPush(backlog_.front().key);
    backlog_.pop_front();
    fed = true;
  }
  if (backlog_.empty()) return fed;
  auto next = backlog_.begin();
  if (!keysUnread) {
    // Order kept: the mouse report waits until the keys before it are read.
    if (next->kind != InputEvent::Mouse || fed || PcKeyCount() > 0) return fed;
  } else {
    while (next != backlog_.end() && next->kind != InputEvent::Mouse) ++next;
    if (next == backlog_.end()) return fed;
  }
  GiveMouse(*next);
  backlog_.erase(next);
  return true;
}

}  // namespace tdms
