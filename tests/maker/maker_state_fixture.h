// A fresh machine and fresh layers for the maker's start-up pieces, and a
// walk over every item of a menu.
#pragma once

#include <functional>

#include <gtest/gtest.h>

#include "editor/line_editor.h"
#include "effects/window_effects.h"
#include "engine/menu_choice.h"
#include "engine/menu_model.h"
#include "maker/command_menu.h"
#include "maker/maker_state.h"
#include "maker/reset.h"
#include "platform/pc.h"
#include "screen/mouse.h"
#include "screen/screen_state.h"
#include "screen/screen_write.h"
#include "util/command_keys.h"
#include "util/heap.h"

namespace tdms {

// Resets everything on the given machine and starts the layers below the
// maker as the program does, without the maker itself.
inline void StartLayers(PcMachine machine, Byte rows = 25, bool mouse = true) {
  ResetMaker(machine, rows, mouse);
  StartEngine();
}

// Frees what the maker's start-up built.
inline void FreeMakerState() {
  MenuStatus();
  DisposeMenu(CommandMenu);
  CommandMenu = nullptr;
  DisposeMenu(UserMenu);
  UserMenu = nullptr;
  FreeMemCheck(HelpLineBuffer, HelpLineBufferSize);
}

// Calls f for every item of the tree below s, depth-first in list order.
inline void ForEachItem(SubMenuDesc* s, const std::function<void(ItemDesc*)>& f) {
  if (!s) return;
  for (ItemDesc* it = s->FirstItem; it; it = it->Next) {
    f(it);
    ForEachItem(it->Child, f);
  }
}

// The characters of a set, in order, for readable failure messages.
inline std::vector<int> Members(const CharSet& s) {
  std::vector<int> out;
  for (int c = 0; c < 256; ++c)
    if (s.Has(Byte(c))) out.push_back(c);
  return out;
}

}  // namespace tdms
