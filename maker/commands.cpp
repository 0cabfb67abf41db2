/*
 * Ties each command code to its conditions, value text and handler, and runs commands through that
 * one table. CommandForHotKey turns a hot key into a code that RunCommand accepts; RunCommand
 * finds the row, checks its guard, marks the menu changed where the row asks for it and calls the
 * handler. The value functions serve the command menu's display hook and are reached without a
 * guard. Lookup is a binary search, so the rows must stay sorted by code without overlaps, which a
 * compile-time check enforces.
 */
#include "maker/commands.h"

#include <algorithm>

#include "maker/browse.h"
#include "maker/dialogs.h"
#include "maker/frames.h"
#include "maker/global_cmds.h"
#include "maker/key_list.h"
#include "maker/library_cmds.h"
#include "maker/placement.h"
#include "maker/struct_edit.h"
#include "screen/screen_write.h"
#include "util/strings.h"

namespace tdms {

namespace {

// Both results are three characters long, so either state covers the same cells at the end of an
// item's text.
std::string OnOff(bool on) { return on ? " On" : "Off"; }

// Null without a user's menu, and also for a menu that has no current submenu. The value functions
// below must cope with both, because they run while the command menu is drawn, when no guard has
// been checked.
const SubMenuDesc* UserSubmenu() { return UserMenu ? UserMenu->Current : nullptr; }

std::string HelpRowValue() { return LongToText(EditorSettings.HelpRow); }
std::string OrientationValue() {
  return EditorSettings.Orientation == Vertical ? "V" : "H";
}
std::string ExplodeValue() { return OnOff(EditorSettings.Explode); }
std::string ShadowValue() { return OnOff(EditorSettings.Shadow); }
std::string DelayValue() { return LongToText(EditorSettings.Delay); }
// ColorMapping is a global of its own, so RestoreDefaults, which resets EditorSettings, leaves it
// as it is.
std::string MapValue() { return OnOff(ColorMapping); }
// Reads the flag of the submenu itself, which may differ from the default in EditorSettings.
std::string SubmenuExplodeValue() {
  const SubMenuDesc* s = UserSubmenu();
  return s ? OnOff(s->Draw.Exploding) : "";
}
std::string SubmenuShadowValue() {
  const SubMenuDesc* s = UserSubmenu();
  return s ? OnOff(s->Draw.Shadowed) : "";
}
std::string ItemKeyValue() {
  const SubMenuDesc* s = UserSubmenu();
  return s && s->CurrentItem ? LongToText(s->CurrentItem->Key) : "";
}

using G = Guard;

// first, last, label, hot key, item off when empty, hot key off when empty,
// guard, MarkChanged first, value, handler.
constexpr CommandRow kCommands[] = {
    {Cmd::Choose, Cmd::Choose, "Choose", kCtrlC, true, true, G::Submenu, false, nullptr, ChooseCommand},
    {Cmd::New, Cmd::New, "New", kCtrlN, true, true, G::None, false, nullptr, NewCommand},
    {Cmd::DefaultFrame1, Cmd::DefaultFrame7, "Default frame", 0, false, false, G::None, false, nullptr, DefaultFrameCommand},
    {Cmd::DefaultHelpRow, Cmd::DefaultHelpRow, "Default help row", 0, false, false, G::None, false, HelpRowValue, DefaultHelpRowCommand},
    {Cmd::DefaultOrientation, Cmd::DefaultOrientation, "Default orientation", 0, false, false, G::None, false, OrientationValue, nullptr},
    {Cmd::DefaultHorizontal, Cmd::DefaultVertical, "Default orientation", 0, false, false, G::None, false, nullptr, DefaultOrientationCommand},
    {Cmd::DefaultExplode, Cmd::DefaultExplode, "Default explode", 0, false, false, G::None, false, ExplodeValue, DefaultExplodeCommand},
    {Cmd::DefaultShadow, Cmd::DefaultShadow, "Default shadow", 0, false, false, G::None, false, ShadowValue, DefaultShadowCommand},
    {Cmd::DefaultDelay, Cmd::DefaultDelay, "Default delay", 0, false, false, G::None, false, DelayValue, DefaultDelayCommand},
    {Cmd::Restore, Cmd::Restore, "Restore", 0, false, false, G::None, false, nullptr, RestoreCommand},
    {Cmd::Map, Cmd::Map, "Map", 0, false, false, G::None, false, MapValue, MapCommand},
    {Cmd::Redraw, Cmd::Redraw, "Redraw", 0, false, false, G::None, false, nullptr, RedrawCommand},
    {Cmd::Info, Cmd::Info, "Info", 0, false, false, G::None, false, nullptr, InfoCommand},
    {Cmd::Keys, Cmd::Keys, "Keys", 0, true, false, G::None, false, nullptr, KeysCommand},
    {Cmd::Submenu, Cmd::Submenu, "Submenu", 0, true, false, G::None, false, nullptr, nullptr},
    {Cmd::SubmenuAdd, Cmd::SubmenuAdd, "Submenu add", kCtrlS, false, true, G::Menu, false, nullptr, SubmenuAddCommand},
    {Cmd::SubmenuDrag, Cmd::SubmenuDrag, "Submenu drag", kCtrlD, false, true, G::Submenu, true, nullptr, SubmenuDragCommand},
    {Cmd::SubmenuMove, Cmd::SubmenuMove, "Submenu move", 0, false, false, G::Submenu, true, nullptr, SubmenuMoveCommand},
    {Cmd::SubmenuFrame1, Cmd::SubmenuFrame7, "Submenu frame", 0, false, false, G::Submenu, true, nullptr, SubmenuFrameCommand},
    {Cmd::SubmenuHelpRow, Cmd::SubmenuHelpRow, "Submenu help row", 0, false, false, G::Submenu, false, nullptr, SubmenuHelpRowCommand},
    {Cmd::SubmenuHorizontal, Cmd::SubmenuVertical, "Submenu orientation", 0, false, false, G::Submenu, false, nullptr, SubmenuOrientationCommand},
    {Cmd::SubmenuExplode, Cmd::SubmenuExplode, "Submenu explode", 0, false, false, G::Submenu, false, SubmenuExplodeValue, SubmenuExplodeCommand},
    {Cmd::SubmenuShadow, Cmd::SubmenuShadow, "Submenu shadow", 0, false, false, G::Submenu, false, SubmenuShadowValue, SubmenuShadowCommand},
    {Cmd::Title, Cmd::Title, "Title", 0, false, false, G::Submenu, false, nullptr, TitleCommand},
    {Cmd::Resize, Cmd::Resize, "Resize", 0, false, false, G::Submenu, true, nullptr, ResizeCommand},
    {Cmd::Kill, Cmd::Kill, "Kill", 0, false, false, G::SubmenuItem, false, nullptr, KillCommand},
    {Cmd::ItemAdd, Cmd::ItemAdd, "Item add", kCtrlI, false, false, G::Submenu, false, nullptr, ItemAddCommand},
    {Cmd::ItemEdit, Cmd::ItemEdit, "Item edit", kCtrlE, true, true, G::SubmenuItem, false, nullptr, ItemEditCommand},
    {Cmd::ItemKey, Cmd::ItemKey, "Key", 0, true, false, G::SubmenuItem, false, ItemKeyValue, ItemKeyCommand},
    {Cmd::ItemMove, Cmd::ItemMove, "Item move", kCtrlA, true, true, G::SubmenuItem, true, nullptr, ItemMoveCommand},
    {Cmd::ItemOrder, Cmd::ItemOrder, "Order", kCtrlO, true, true, G::SubmenuItem, true, nullptr, OrderCommand},
    {Cmd::ItemHelp, Cmd::ItemHelp, "Help/Exec Cmd", 0, true, false, G::SubmenuItem, false, nullptr, ItemHelpCommand},
    {Cmd::SelectChar, Cmd::SelectChar, "Select char", 0, true, false, G::SubmenuItem, true, nullptr, SelectCharCommand},
    {Cmd::ItemRemove, Cmd::ItemRemove, "Remove", 0, true, false, G::SubmenuItem, false, nullptr, RemoveCommand},
    {Cmd::ReadLib, Cmd::ReadLib, "Read lib", kCtrlR, false, false, G::None, false, nullptr, ReadLibCommand},
    {Cmd::WriteLib, Cmd::WriteLib, "Write lib", kCtrlW, true, true, G::Submenu, false, nullptr, WriteLibCommand},
    {Cmd::PackLib, Cmd::PackLib, "Pack lib", kCtrlP, false, false, G::None, false, nullptr, PackLibCommand},
    {Cmd::Quit, Cmd::Quit, "Quit", kCtrlQ, false, false, G::None, false, nullptr, QuitCommand},
};

constexpr bool InCodeOrder() {
  for (std::size_t i = 0; i < std::size(kCommands); ++i) {
    if (kCommands[i].first > kCommands[i].last) return false;
    // Equal bounds count as an overlap, while gaps are allowed: after a row ending at 55 the next
    // may start at 56 or later. The test of i keeps i - 1 from wrapping on the first row.
    if (i > 0 && kCommands[i - 1].last >= kCommands[i].first) return false;
  }
  return true;
}
// A row added in the wrong place stops the build here; otherwise FindCommand could miss codes at
// run time.
static_assert(InCodeOrder(), "command rows overlap or are out of order");

// Handlers depend on this check: SubmenuHelpRowCommand and SubmenuShadowCommand use
// UserMenu->Current without testing it, so their rows must keep a guard that demands a submenu.
bool GuardPasses(Guard guard) {
  switch (guard) {
    case Guard::None:
      return true;
    case Guard::Menu:
      if (UserMenu) return true;
      ShowMessage("Create new menu first.");
      return false;
    case Guard::Submenu:
      return RequireSubmenu();
    case Guard::SubmenuItem:
      return RequireSubmenu() && RequireItem();
  }
  return false;
}

}  // namespace

std::span<const CommandRow> CommandTable() { return kCommands; }

const CommandRow* FindCommand(CommandCode code) {
  // Finds the first row whose last code is not below code. With the submenu frames at 49 to 55,
  // code 52 passes over the rows ending before 49 and stops at that range.
  auto it = std::lower_bound(std::begin(kCommands), std::end(kCommands), code,
                             [](const CommandRow& r, CommandCode c) { return r.last < c; });
  // The row found may begin above code, which then lies in a gap between rows. The test for the
  // end comes first because there is no row to read there.
  if (it == std::end(kCommands) || code < it->first) return nullptr;
  return &*it;
}

CommandCode CommandForHotKey(Byte exitChar) {
  // 0 marks rows without a hot key, so without this test it would match the first of them and
  // return DefaultFrame1.
  if (exitChar == 0) return 0;
  for (const CommandRow& r : kCommands)
    if (r.hotKey == exitChar) return r.first;
  return 0;
}

bool RunCommand(CommandCode code) {
  const CommandRow* row = FindCommand(code);
  if (!row || !row->run) return false;
  // The guard comes before MarkChanged so that a refused command does not mark the menu as
  // changed.
  if (!GuardPasses(row->guard)) return false;
  // Done before the handler runs and without regard to its result. Some handlers call MarkChanged
  // themselves instead, as SubmenuHelpRowCommand does once it has the new row.
  if (row->changedFirst) MarkChanged();
  // The code is passed on because a row can serve a range: for code 52 the submenu frame handler
  // computes 52 - 49 = 3 and takes kFrameTable[3].
  return row->run(code);
}

}  // namespace tdms
