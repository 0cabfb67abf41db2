/*
 * Holds the maker's command table and turns a command code or a hot key into a call of its
 * handler. One constexpr row per command, or per run of neighbouring codes, carries the menu text,
 * hot key, guard, value function and handler. BuildCommandMenu reads the rows through CommandTable
 * to build the menu, and CommandDisplay finds them with FindCommand to show current settings.
 * CommandForHotKey turns a key into a code; RunCommand finds the row, checks its guard and calls
 * the handler. Rows must stand in ascending code order, which is checked at compile time.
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

// Both answers are three characters long, " On" with a leading blank, because CommandDisplay lays
// the value over the end of the item's text: either state then covers the same three places.
std::string OnOff(bool on) { return on ? " On" : "Off"; }

// The value functions are stored in the rows and called by CommandDisplay each time it is asked
// for an item's text, so they read the live setting and a changed setting needs no update of the
// table.
std::string HelpRowValue() { return LongToText(EditorSettings.HelpRow); }
std::string OrientationValue() {
  // Whatever is not Vertical is shown as H.
  return EditorSettings.Orientation == Vertical ? "V" : "H";
}
std::string ExplodeValue() { return OnOff(EditorSettings.Explode); }
std::string ShadowValue() { return OnOff(EditorSettings.Shadow); }
// A delay of 25 covers the last two characters of the item's text. A shorter number leaves no
// digit of a longer one behind, since CommandDisplay starts from a fresh copy of the text at each
// call.
std::string DelayValue() { return LongToText(EditorSettings.Delay); }
// Reads the global ColorMapping, not a field of EditorSettings as the other values under Defaults
// do.
std::string MapValue() { return OnOff(ColorMapping); }
// Shows the current submenu's own state, where ExplodeValue shows the default. CurrentSubmenu can
// answer null, so the pointer is tested before Draw is read.
std::string SubmenuExplodeValue() {
  const SubMenuDesc* s = CurrentSubmenu();
  return s ? OnOff(s->Draw.Exploding) : "";
}
std::string SubmenuShadowValue() {
  const SubMenuDesc* s = CurrentSubmenu();
  return s ? OnOff(s->Draw.Shadowed) : "";
}
// The order of the two tests matters: there may be no current submenu, and a submenu may have no
// current item. With an item whose key is 11, the last two characters of the "Key" text become 11.
std::string ItemKeyValue() {
  const SubMenuDesc* s = CurrentSubmenu();
  return s && s->CurrentItem ? LongToText(s->CurrentItem->Key) : "";
}

using G = Guard;

// The frame items of Defaults and of Settings, in code order: the frame's
// glyphs in reading order (upper corners, lower corners, lines).
constexpr CommandChoice kFrameChoices[7] = {
    {"1 \xC9\xBB\xC8\xBC\xCD\xBA", " Select double bar border"},
    {"2 \xDA\xBF\xC0\xD9\xC4\xB3", " Select single bar border"},
    {"3 none  ", " Select no border (Lotus style menus)"},
    {"4 \xCB\xCB\xC8\xBC\xCD\xBA", " Select double bar border to attach to pulldown menu"},
    {"5 \xC2\xC2\xC0\xD9\xC4\xB3", " Select single bar border to attach to pulldown menu"},
    {"6 \xD5\xB8\xD4\xBE\xCD\xB3", " Select mixed bar border"},
    {"7 \xD1\xD1\xD4\xBE\xCD\xB3", " Select mixed bar border to attach to pulldown menu"},
};
// Shared by the default and the submenu orientation rows. The order is tied to the codes: PlaceBox
// gives choice i the code first + i, so entry 0 gets DefaultHorizontal or SubmenuHorizontal and
// entry 1 the code after it.
constexpr CommandChoice kOrientationChoices[2] = {
    {"Horizontal", " Menus scroll horizontally"},
    {"Vertical", " Menus scroll vertically"},
};

// Row order follows the codes, not the screen: `in` names the box an item stands in and `pos` its
// place there, so Restore comes before Map here but stands below it (8 against 7). A row without
// `run`, such as Global or Settings, only opens a box and needs an entry in kBoxes under the same
// code. A row with `choices` stands for one code per choice, first to last, all going to one
// handler. The ^C in an item's text is only text; the key that works is the one in `hotKey`.
constexpr CommandRow kCommands[] = {
    {.first = Cmd::Global,
     .item = " Global ",
     .pos = 2,
     .select = 2,
     .help = " Create a new menu, choose item to edit, or select default settings"},
    {.first = Cmd::Choose,
     .label = "Choose",
     .in = Cmd::Global,
     .item = "Choose ^C",
     .pos = 1,
     .help = " Browse the menu and select the current item to edit",
     .hotKey = kCtrlC,
     .offWhenEmpty = true,
     .hotKeyOffWhenEmpty = true,
     .guard = G::Submenu,
     .run = ChooseCommand},
    {.first = Cmd::New,
     .label = "New",
     .in = Cmd::Global,
     .item = "New    ^N",
     .pos = 2,
     .help = " Create a new menu. Be sure to save any existing menu first",
     .hotKey = kCtrlN,
     .offWhenEmpty = true,
     .hotKeyOffWhenEmpty = true,
     .run = NewCommand},
    {.first = Cmd::Defaults,
     .in = Cmd::Global,
     .item = "Defaults",
     .pos = 3,
     .help = " Select default colors, frame, orientation and help row"},
    {.first = Cmd::DefaultFrame,
     .in = Cmd::Defaults,
     .item = "Frame",
     .pos = 1,
     .help = " Choose default type of frame for submenus"},
    {.first = Cmd::DefaultFrame1,
     .last = Cmd::DefaultFrame7,
     .label = "Default frame",
     .in = Cmd::DefaultFrame,
     .choices = kFrameChoices,
     .run = DefaultFrameCommand},
    {.first = Cmd::DefaultHelpRow,
     .label = "Default help row",
     .in = Cmd::Defaults,
     .item = "Help row",
     .pos = 2,
     .help = " Select default row to display help",
     .value = HelpRowValue,
     .run = DefaultHelpRowCommand},
    {.first = Cmd::DefaultOrientation,
     .label = "Default orientation",
     .in = Cmd::Defaults,
     .item = "Orientation  ",
     .pos = 3,
     .help = " Select default orientation - horizontal or vertical",
     .value = OrientationValue},
    {.first = Cmd::DefaultHorizontal,
     .last = Cmd::DefaultVertical,
     .label = "Default orientation",
     .in = Cmd::DefaultOrientation,
     .choices = kOrientationChoices,
     .run = DefaultOrientationCommand},
    {.first = Cmd::DefaultExplode,
     .label = "Default explode",
     .in = Cmd::Defaults,
     .item = "Explode      ",
     .pos = 4,
     .help = "Select whether menus explode by default",
     .value = ExplodeValue,
     .run = DefaultExplodeCommand},
    {.first = Cmd::DefaultShadow,
     .label = "Default shadow",
     .in = Cmd::Defaults,
     .item = "Shadow       ",
     .pos = 5,
     .help = "Select whether menus are shadowed by default",
     .value = ShadowValue,
     .run = DefaultShadowCommand},
    {.first = Cmd::DefaultDelay,
     .label = "Default delay",
     .in = Cmd::Defaults,
     .item = "Delay        ",
     .pos = 6,
     .help = "Select delay (ms) between explosion stages",
     .value = DelayValue,
     .run = DefaultDelayCommand},
    {.first = Cmd::Restore,
     .label = "Restore",
     .in = Cmd::Defaults,
     .item = "Restore",
     .pos = 8,
     .help = "Restore default settings to original values",
     .run = RestoreCommand},
    {.first = Cmd::Map,
     .label = "Map",
     .in = Cmd::Defaults,
     .item = "Map",
     .pos = 7,
     .help = "Toggle color mapping",
     .value = MapValue,
     .run = MapCommand},
    {.first = Cmd::Redraw,
     .label = "Redraw",
     .in = Cmd::Global,
     .item = "Redraw",
     .pos = 4,
     .help = " Redraw screen if it becomes corrupted",
     .run = RedrawCommand},
    {.first = Cmd::Info,
     .label = "Info",
     .in = Cmd::Global,
     .item = "Info",
     .pos = 5,
     .help = " Show information about menu system",
     .run = InfoCommand},
    {.first = Cmd::Keys,
     .label = "Keys",
     .in = Cmd::Global,
     .item = "Keys",
     .pos = 6,
     .help = " Sequentially renumber all menu item keys",
     .offWhenEmpty = true,
     .run = KeysCommand},
    {.first = Cmd::Submenu,
     .label = "Submenu",
     .item = " Submenu ",
     .pos = 21,
     .select = 2,
     .help = " Add, move or remove a submenu, or change current submenu settings",
     .offWhenEmpty = true},
    {.first = Cmd::SubmenuAdd,
     .label = "Submenu add",
     .in = Cmd::Submenu,
     .item = "Add   ^S",
     .pos = 1,
     .help = " Add a new submenu to the current item",
     .hotKey = kCtrlS,
     .hotKeyOffWhenEmpty = true,
     .guard = G::Menu,
     .run = SubmenuAddCommand},
    {.first = Cmd::SubmenuDrag,
     .label = "Submenu drag",
     .in = Cmd::Submenu,
     .item = "Drag  ^D",
     .pos = 2,
     .help = " Change screen position of submenu and all descendents",
     .hotKey = kCtrlD,
     .hotKeyOffWhenEmpty = true,
     .guard = G::Submenu,
     .changedFirst = true,
     .run = SubmenuDragCommand},
    {.first = Cmd::SubmenuMove,
     .label = "Submenu move",
     .in = Cmd::Submenu,
     .item = "Move",
     .pos = 5,
     .help = " Change the screen position of a single submenu",
     .guard = G::Submenu,
     .changedFirst = true,
     .run = SubmenuMoveCommand},
    {.first = Cmd::Settings,
     .in = Cmd::Submenu,
     .item = "Settings",
     .pos = 3,
     .help = " Change color, frame, orientation, etc. of current submenu"},
    {.first = Cmd::SubmenuFrame,
     .in = Cmd::Settings,
     .item = "Frame",
     .pos = 1,
     .help = " Choose type of frame for this submenu"},
    {.first = Cmd::SubmenuFrame1,
     .last = Cmd::SubmenuFrame7,
     .label = "Submenu frame",
     .in = Cmd::SubmenuFrame,
     .choices = kFrameChoices,
     .guard = G::Submenu,
     .changedFirst = true,
     .run = SubmenuFrameCommand},
    {.first = Cmd::SubmenuHelpRow,
     .label = "Submenu help row",
     .in = Cmd::Settings,
     .item = "Help row",
     .pos = 2,
     .help = " Select row to display help",
     .guard = G::Submenu,
     .run = SubmenuHelpRowCommand},
    {.first = Cmd::SubmenuOrientation,
     .in = Cmd::Settings,
     .item = "Orientation",
     .pos = 3,
     .help = " Select orientation of menu - horizontal or vertical"},
    {.first = Cmd::SubmenuHorizontal,
     .last = Cmd::SubmenuVertical,
     .label = "Submenu orientation",
     .in = Cmd::SubmenuOrientation,
     .choices = kOrientationChoices,
     .guard = G::Submenu,
     .run = SubmenuOrientationCommand},
    {.first = Cmd::SubmenuExplode,
     .label = "Submenu explode",
     .in = Cmd::Settings,
     .item = "Explode",
     .pos = 4,
     .help = "Toggle whether menu explodes",
     .guard = G::Submenu,
     .value = SubmenuExplodeValue,
     .run = SubmenuExplodeCommand},
    {.first = Cmd::SubmenuShadow,
     .label = "Submenu shadow",
     .in = Cmd::Settings,
     .item = "Shadow",
     .pos = 5,
     .help = "Toggle whether menu is shadowed",
     .guard = G::Submenu,
     .value = SubmenuShadowValue,
     .run = SubmenuShadowCommand},
    {.first = Cmd::Title,
     .label = "Title",
     .in = Cmd::Submenu,
     .item = "Title",
     .pos = 4,
     .help = " Edit title string for menu",
     .guard = G::Submenu,
     .run = TitleCommand},
    {.first = Cmd::Resize,
     .label = "Resize",
     .in = Cmd::Submenu,
     .item = "Resize",
     .pos = 6,
     .help = " Change the dimensions of the submenu",
     .guard = G::Submenu,
     .changedFirst = true,
     .run = ResizeCommand},
    {.first = Cmd::Kill,
     .label = "Kill",
     .in = Cmd::Submenu,
     .item = "Kill",
     .pos = 7,
     .help = " Delete all descendents of the current item",
     .guard = G::SubmenuItem,
     .run = KillCommand},
    {.first = Cmd::Item,
     .item = " Item ",
     .pos = 41,
     .select = 2,
     .help = " Add, move, edit or remove a menu item"},
    {.first = Cmd::ItemAdd,
     .label = "Item add",
     .in = Cmd::Item,
     .item = "Add       ^I",
     .pos = 1,
     .help = " Add a new item to the current submenu",
     .hotKey = kCtrlI,
     .guard = G::Submenu,
     .run = ItemAddCommand},
    {.first = Cmd::ItemEdit,
     .label = "Item edit",
     .in = Cmd::Item,
     .item = "Edit      ^E",
     .pos = 2,
     .help = " Edit the name of the current item",
     .hotKey = kCtrlE,
     .offWhenEmpty = true,
     .hotKeyOffWhenEmpty = true,
     .guard = G::SubmenuItem,
     .run = ItemEditCommand},
    {.first = Cmd::ItemKey,
     .label = "Key",
     .in = Cmd::Item,
     .item = "Key         ",
     .pos = 5,
     .help = " Modify numeric key value returned when item is selected",
     .offWhenEmpty = true,
     .guard = G::SubmenuItem,
     .value = ItemKeyValue,
     .run = ItemKeyCommand},
    {.first = Cmd::ItemMove,
     .label = "Item move",
     .in = Cmd::Item,
     .item = "Move      ^A",
     .pos = 3,
     .help = " Adjust the position of the current item",
     .hotKey = kCtrlA,
     .offWhenEmpty = true,
     .hotKeyOffWhenEmpty = true,
     .guard = G::SubmenuItem,
     .changedFirst = true,
     .run = ItemMoveCommand},
    {.first = Cmd::ItemOrder,
     .label = "Order",
     .in = Cmd::Item,
     .item = "Order     ^O",
     .pos = 4,
     .help = " Adjust the order of the current item",
     .hotKey = kCtrlO,
     .offWhenEmpty = true,
     .hotKeyOffWhenEmpty = true,
     .guard = G::SubmenuItem,
     .changedFirst = true,
     .run = OrderCommand},
    {.first = Cmd::ItemHelp,
     .label = "Help/Exec Cmd",
     .in = Cmd::Item,
     .item = "Help/Exec Cmd",
     .pos = 6,
     .help = " Edit the help line or Exec Cmd for the current item",
     .offWhenEmpty = true,
     .guard = G::SubmenuItem,
     .run = ItemHelpCommand},
    {.first = Cmd::SelectChar,
     .label = "Select char",
     .in = Cmd::Item,
     .item = "Select char",
     .pos = 7,
     .help = " Change the selection character for the current item",
     .offWhenEmpty = true,
     .guard = G::SubmenuItem,
     .changedFirst = true,
     .run = SelectCharCommand},
    {.first = Cmd::ItemRemove,
     .label = "Remove",
     .in = Cmd::Item,
     .item = "Remove",
     .pos = 8,
     .help = " Remove the current item",
     .offWhenEmpty = true,
     .guard = G::SubmenuItem,
     .run = RemoveCommand},
    {.first = Cmd::File,
     .item = " File ",
     .pos = 61,
     .select = 2,
     .help = " Read or write menus to disk, or quit the menu maker"},
    {.first = Cmd::ReadLib,
     .label = "Read lib",
     .in = Cmd::File,
     .item = "Read lib        ^R",
     .pos = 1,
     .help = " Read a menu from a menu library",
     .hotKey = kCtrlR,
     .run = ReadLibCommand},
    {.first = Cmd::WriteLib,
     .label = "Write lib",
     .in = Cmd::File,
     .item = "Write lib       ^W",
     .pos = 2,
     .help = " Write the current menu to a menu library",
     .hotKey = kCtrlW,
     .offWhenEmpty = true,
     .hotKeyOffWhenEmpty = true,
     .guard = G::Submenu,
     .run = WriteLibCommand},
    {.first = Cmd::PackLib,
     .label = "Pack lib",
     .in = Cmd::File,
     .item = "Pack lib        ^P",
     .pos = 4,
     .help = " Pack an existing menu library, removing obsolete menus",
     .hotKey = kCtrlP,
     .run = PackLibCommand},
    {.first = Cmd::Quit,
     .label = "Quit",
     .in = Cmd::File,
     .item = "Quit            ^Q",
     .pos = 5,
     .help = " Quit the Kestrova menu maker",
     .hotKey = kCtrlQ,
     .run = QuitCommand},
};

// Evaluated by the compiler for the assertion below. FindCommand's binary search relies on what it
// proves: code ranges that rise from row to row and never share a code. Gaps between rows are
// allowed.
constexpr bool InCodeOrder() {
  for (std::size_t i = 0; i < std::size(kCommands); ++i) {
    // A range given backwards would contain no code, so its commands could not be found.
    if (kCommands[i].first > kCommands[i].Last()) return false;
    // Equal ends count as an overlap: if one row covered 6 to 12 and the next began at 12, code 12
    // would belong to both. The test of i keeps the first row from looking before the table.
    if (i > 0 && kCommands[i - 1].Last() >= kCommands[i].first) return false;
  }
  return true;
}
// A row inserted in the wrong place stops the build here, where at run time it would show only as
// a command that is not found or that runs another row's handler.
static_assert(InCodeOrder(), "command rows overlap or are out of order");

// Decides whether the user's menu has what a command works on. RunCommand asks before it marks a
// change or calls the handler, so a handler can count on the part its row's guard names.
bool GuardPasses(Guard guard) {
  switch (guard) {
    case Guard::None:
      return true;
    // Asks for a menu but not for a submenu. Submenu add uses it, because the first submenu of a
    // new menu has to be added while there is no current one.
    case Guard::Menu:
      if (UserMenu) return true;
      ShowMessage("Create new menu first.");
      return false;
    case Guard::Submenu:
      return RequireSubmenu();
    // RequireItem is called only after RequireSubmenu has passed, so a missing submenu is dealt
    // with first and the item check is then left out.
    case Guard::SubmenuItem:
      return RequireSubmenu() && RequireItem();
  }
  // Reached only by a value that none of the cases names; the command is then refused. As the
  // switch has no default label, a compiler can warn when a new Guard value is not handled.
  return false;
}

}  // namespace

// Gives a view of the table, not a copy. The rows live as long as the program, so callers may keep
// pointers to them, as RowsIn does while it sorts by position.
std::span<const CommandRow> CommandTable() { return kCommands; }

// Finds the row whose range holds code, or null. For a choice such as DefaultFrame3 the answer is
// the whole row of DefaultFrame1 to DefaultFrame7, so a caller that needs the exact choice must
// keep the code itself.
const CommandRow* FindCommand(CommandCode code) {
  // Comparing with Last() skips the rows that end below code and stops at the first that ends at
  // or above it. Comparing with `first` would step past the row of a code in the middle of a
  // range.
  auto it = std::lower_bound(std::begin(kCommands), std::end(kCommands), code,
                             [](const CommandRow& r, CommandCode c) { return r.Last() < c; });
  // The row found may still begin above code when code falls in a gap between rows, and a code
  // above the last row gives the end of the table. Both mean there is no such command.
  if (it == std::end(kCommands) || code < it->first) return nullptr;
  return &*it;
}

// Answers the code of the command bound to exitChar, or 0 when no row has that key. Whether the
// command may run now is not decided here; that is left to the guard in RunCommand.
CommandCode CommandForHotKey(Byte exitChar) {
  // Settled before the search, because many rows name no hotKey and zero must not be matched
  // against them.
  if (exitChar == 0) return 0;
  // The rows are ordered by code and not by key, so each is tried in turn. If two rows had the
  // same key, the one with the lower code would win. The rows that have a hot key stand for a
  // single code, so `first` is the whole answer.
  for (const CommandRow& r : kCommands)
    if (r.hotKey == exitChar) return r.first;
  return 0;
}

// Runs the command and hands back the handler's answer. False also comes back for an unknown code,
// a row without a handler and a refused guard, so a caller cannot tell these from a handler that
// answered false.
bool RunCommand(CommandCode code) {
  const CommandRow* row = FindCommand(code);
  // Rows that only open a box, such as File, have no handler and end here without a message.
  if (!row || !row->run) return false;
  if (!GuardPasses(row->guard)) return false;
  // Comes after the guard, so that a refused command does not mark the menu as changed, and before
  // the handler, so the mark is made whatever the handler then does. Rows without changedFirst,
  // such as Title, leave any marking to their handler.
  if (row->changedFirst) MarkChanged();
  // Passes the code asked for and not row->first: DefaultFrameCommand serves seven codes and can
  // tell only from this argument which frame was chosen.
  return row->run(code);
}

}  // namespace tdms
