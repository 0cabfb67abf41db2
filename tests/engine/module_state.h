// Every module global of the layers up to the engine (the line editor
// aside), written out as text (one "name=bytes" line each), so that two
// states can be compared and a difference names the global. The maker's
// tests add the line editor's and the maker's own.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "effects/window_effects.h"
#include "engine/library_io.h"
#include "engine/menu_choice.h"
#include "engine/menu_draw.h"
#include "engine/menu_model.h"
#include "engine/replace_file.h"
#include "screen/screen.h"
#include "util/command_keys.h"

namespace tdms::state {

// The bytes of a value without padding (scalars, pointers, byte arrays and
// structs of bytes).
template <class T>
void Put(std::string& out, const char* name, const T& v) {
  static_assert(std::is_trivially_copyable_v<T>);
  static_assert(std::has_unique_object_representations_v<T> || std::is_scalar_v<T>);
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &v, sizeof(T));
  out += name;
  out += '=';
  char hex[3];
  for (unsigned char b : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", b);
    out += hex;
  }
  out += '\n';
}

inline void Put(std::string& out, const char* name, const std::string& v) {
  out += name;
  out += "=\"" + v + "\"\n";
}

#define TDMS_PUT(out, x) ::tdms::state::Put(out, #x, x)

inline std::string UpToEngine() {
  std::string s;
  // util
  TDMS_PUT(s, mapFollowKeys);
  // screen state, writing, keyboard, mouse
  TDMS_PUT(s, VideoMode);
  TDMS_PUT(s, ScreenWidth);
  TDMS_PUT(s, ScreenHeight);
  TDMS_PUT(s, LastRowIndex);
  TDMS_PUT(s, DisplayKind);
  TDMS_PUT(s, BestDisplay);
  TDMS_PUT(s, HerculesKind);
  TDMS_PUT(s, VideoPage);
  TDMS_PUT(s, InTextMode);
  TDMS_PUT(s, VideoSeg);
  TDMS_PUT(s, WriteSeg);
  TDMS_PUT(s, WriteWidth);
  TDMS_PUT(s, ShadowBufferOn);
  TDMS_PUT(s, SnowFreeMachine);
  TDMS_PUT(s, AvoidSnow);
  TDMS_PUT(s, DirectCursorOk);
  TDMS_PUT(s, DetectShadowBuffer);
  TDMS_PUT(s, ForcedDisplay);
  TDMS_PUT(s, ConflictCheck);
  TDMS_PUT(s, CurrentAttr);
  TDMS_PUT(s, StartAttr);
  TDMS_PUT(s, WinMinCol);
  TDMS_PUT(s, WinMinRow);
  TDMS_PUT(s, WinMaxCol);
  TDMS_PUT(s, WinMaxRow);
  TDMS_PUT(s, ColorMapping);
  TDMS_PUT(s, MonoColorMap);
  TDMS_PUT(s, UseBiosScroll);
  TDMS_PUT(s, ScrollFillChar);
  TDMS_PUT(s, FrameChars);
  TDMS_PUT(s, BreakEnabled);
  TDMS_PUT(s, BreakPending);
  TDMS_PUT(s, LoopsPerMs);
  TDMS_PUT(s, MouseFound);
  TDMS_PUT(s, MouseVisible);
  TDMS_PUT(s, MouseEventsOn);
  TDMS_PUT(s, MouseColLo);
  TDMS_PUT(s, MouseRowLo);
  TDMS_PUT(s, MouseColHi);
  TDMS_PUT(s, MouseRowHi);
  TDMS_PUT(s, EventFlags);
  TDMS_PUT(s, EventButtons);
  TDMS_PUT(s, EventCol);
  TDMS_PUT(s, EventRow);
  TDMS_PUT(s, ClickCol);
  TDMS_PUT(s, ClickRow);
  TDMS_PUT(s, ButtonChords);
  // window effects
  TDMS_PUT(s, DefaultShadowMode);
  // menu engine and libraries
  TDMS_PUT(s, MenuErrorCode);
  TDMS_PUT(s, BuildMenu);
  TDMS_PUT(s, MenuKeyArray);
  TDMS_PUT(s, MenuKeyReader);
  TDMS_PUT(s, MenuMouseEnabled);
  TDMS_PUT(s, MenuHideCursor);
  TDMS_PUT(s, MenuAutoOpen);
  TDMS_PUT(s, MenuClickSelects);
  TDMS_PUT(s, MenuItemHook);
  TDMS_PUT(s, MenuHelpHook);
  TDMS_PUT(s, MenuLastCommand);
  TDMS_PUT(s, MenuDisplayProc);
  TDMS_PUT(s, LibRecordSize);
  TDMS_PUT(s, FileMessage);
  return s;
}

}  // namespace tdms::state
