/*
 * Builds the maker's command menu in one pass and writes current setting values over its item
 * texts. BuildCommandMenu creates the menu, then adds four bar entries, each followed by a helper
 * that opens the entry's box, adds its rows and closes it. Nesting comes from call order alone: a
 * box opened after a row hangs below it, and PopSublevel returns to the enclosing level, so each
 * Box needs its matching pop. The item keys are command codes, through which CommandDisplay finds
 * the value function in the command table.
 */
#include "maker/command_menu.h"

#include "effects/window_effects.h"
#include "engine/menu_model.h"
#include "maker/commands.h"
#include "maker/maker_state.h"
#include "screen/screen_write.h"
#include "util/strings.h"

namespace tdms {

namespace {

// The seven frame choices, shown as their glyphs in reading order (upper
// corners, lower corners, lines); the same for the default and the submenu
// frames, which differ only in their keys.
struct FrameChoice {
  const char* name;
  const char* help;
};
constexpr FrameChoice kFrameChoices[7] = {
    {"1 \xC9\xBB\xC8\xBC\xCD\xBA", " Select double bar border"},
    {"2 \xDA\xBF\xC0\xD9\xC4\xB3", " Select single bar border"},
    {"3 none  ", " Select no border (Lotus style menus)"},
    {"4 \xCB\xCB\xC8\xBC\xCD\xBA",
     " Select double bar border to attach to pulldown menu"},
    {"5 \xC2\xC2\xC0\xD9\xC4\xB3",
     " Select single bar border to attach to pulldown menu"},
    {"6 \xD5\xB8\xD4\xBE\xCD\xB3", " Select mixed bar border"},
    {"7 \xD1\xD1\xD4\xBE\xCD\xB3",
     " Select mixed bar border to attach to pulldown menu"},
};

void Box(Byte left, Byte top, MenuOrientation orientation,
         const FrameArray& frame, const std::string& header = "") {
  SubMenu(left, top, CommandHelpRow, orientation, frame, CommandColors, header);
}

void Row(const std::string& name, Byte pos, LongInt key,
         const std::string& help) {
  MenuItem(name, pos, 1, key, help);
}

// A frame submenu at (left, top) whose items carry firstKey .. firstKey + 6.
void FrameBox(Byte left, Byte top, CommandCode firstKey) {
  Box(left, top, Vertical, kCommandBarFrame);
  // Item i gets key firstKey + i, and the frame handlers subtract the first code again to get an
  // index: the third entry has i = 2, sits at position 3 and selects kFrameTable[2]. The choices
  // must therefore keep the order of kFrameTable, and the seven codes must be consecutive.
  for (Byte i = 0; i < 7; ++i)
    Row(kFrameChoices[i].name, Byte(i + 1), firstKey + i, kFrameChoices[i].help);
  PopSublevel();
}

// The handlers tell the two choices apart by comparing codes, since each pair of keys is served by
// a single table row.
void OrientationBox(Byte left, Byte top, CommandCode horizontalKey,
                    CommandCode verticalKey) {
  Box(left, top, Vertical, kCommandBarFrame);
  Row("Horizontal", 1, horizontalKey, " Menus scroll horizontally");
  Row("Vertical", 2, verticalKey, " Menus scroll vertically");
  PopSublevel();
}

void GlobalPullDown() {
  Box(8, 8, Vertical, kCommandPullDownFrame);
  Row("Choose ^C", 1, Cmd::Choose,
      " Browse the menu and select the current item to edit");
  Row("New    ^N", 2, Cmd::New,
      " Create a new menu. Be sure to save any existing menu first");
  Row("Defaults", 3, Cmd::Defaults,
      " Select default colors, frame, orientation and help row");
  // Opened straight after Defaults so that it becomes that item's submenu. The pop before Redraw
  // brings the rows back to the Global pull-down, where Redraw takes position 4.
  Box(14, 12, Vertical, kCommandBarFrame);
  Row("Frame", 1, Cmd::DefaultFrame,
      " Choose default type of frame for submenus");
  FrameBox(22, 13, Cmd::DefaultFrame1);
  Row("Help row", 2, Cmd::DefaultHelpRow, " Select default row to display help");
  Row("Orientation  ", 3, Cmd::DefaultOrientation,
      " Select default orientation - horizontal or vertical");
  OrientationBox(22, 17, Cmd::DefaultHorizontal, Cmd::DefaultVertical);
  Row("Explode      ", 4, Cmd::DefaultExplode,
      "Select whether menus explode by default");
  Row("Shadow       ", 5, Cmd::DefaultShadow,
      "Select whether menus are shadowed by default");
  Row("Delay        ", 6, Cmd::DefaultDelay,
      "Select delay (ms) between explosion stages");
  Row("Map", 7, Cmd::Map, "Toggle color mapping");
  Row("Restore", 8, Cmd::Restore,
      "Restore default settings to original values");
  PopSublevel();
  Row("Redraw", 4, Cmd::Redraw, " Redraw screen if it becomes corrupted");
  Row("Info", 5, Cmd::Info, " Show information about menu system");
  Row("Keys", 6, Cmd::Keys, " Sequentially renumber all menu item keys");
  PopSublevel();
}

void SubmenuPullDown() {
  Box(27, 8, Vertical, kCommandPullDownFrame);
  Row("Add   ^S", 1, Cmd::SubmenuAdd, " Add a new submenu to the current item");
  Row("Drag  ^D", 2, Cmd::SubmenuDrag,
      " Change screen position of submenu and all descendents");
  Row("Settings", 3, Cmd::Settings,
      " Change color, frame, orientation, etc. of current submenu");
  Box(34, 12, Vertical, kCommandBarFrame);
  Row("Frame", 1, Cmd::SubmenuFrame, " Choose type of frame for this submenu");
  // Same choices as under Defaults, but these keys reframe the current submenu alone, while a
  // default frame is also given to everything below it.
  FrameBox(42, 13, Cmd::SubmenuFrame1);
  Row("Help row", 2, Cmd::SubmenuHelpRow, " Select row to display help");
  Row("Orientation", 3, Cmd::SubmenuOrientation,
      " Select orientation of menu - horizontal or vertical");
  OrientationBox(42, 17, Cmd::SubmenuHorizontal, Cmd::SubmenuVertical);
  Row("Explode", 4, Cmd::SubmenuExplode, "Toggle whether menu explodes");
  Row("Shadow", 5, Cmd::SubmenuShadow, "Toggle whether menu is shadowed");
  PopSublevel();
  Row("Title", 4, Cmd::Title, " Edit title string for menu");
  Row("Move", 5, Cmd::SubmenuMove,
      " Change the screen position of a single submenu");
  Row("Resize", 6, Cmd::Resize, " Change the dimensions of the submenu");
  Row("Kill", 7, Cmd::Kill, " Delete all descendents of the current item");
  PopSublevel();
}

void ItemPullDown() {
  Box(43, 8, Vertical, kCommandPullDownFrame);
  Row("Add       ^I", 1, Cmd::ItemAdd, " Add a new item to the current submenu");
  Row("Edit      ^E", 2, Cmd::ItemEdit, " Edit the name of the current item");
  Row("Move      ^A", 3, Cmd::ItemMove,
      " Adjust the position of the current item");
  Row("Order     ^O", 4, Cmd::ItemOrder, " Adjust the order of the current item");
  Row("Key         ", 5, Cmd::ItemKey,
      " Modify numeric key value returned when item is selected");
  Row("Help/Exec Cmd", 6, Cmd::ItemHelp,
      " Edit the help line or Exec Cmd for the current item");
  Row("Select char", 7, Cmd::SelectChar,
      " Change the selection character for the current item");
  Row("Remove", 8, Cmd::ItemRemove, " Remove the current item");
  PopSublevel();
}

void FilePullDown() {
  Box(53, 8, Vertical, kCommandPullDownFrame);
  Row("Read lib        ^R", 1, Cmd::ReadLib, " Read a menu from a menu library");
  Row("Write lib       ^W", 2, Cmd::WriteLib,
      " Write the current menu to a menu library");
  // Position 3 stays free, which sets packing and quitting apart from reading and writing.
  Row("Pack lib        ^P", 4, Cmd::PackLib,
      " Pack an existing menu library, removing obsolete menus");
  Row("Quit            ^Q", 5, Cmd::Quit, " Quit the Kestrova menu maker");
  PopSublevel();
}

}  // namespace

bool BuildCommandMenu() {
  // The display hook is handed over at creation and gets an item's text and key when it is drawn,
  // so values are looked up afresh and not stored in the menu.
  CommandMenu = NewMenu(CommandExitKeys, CommandDisplay);
  Box(7, 6, Horizontal, kCommandBarFrame, " Tarnwick Dynamic Menu System");
  MenuItem(" Global ", 2, 2, Cmd::Global,
           " Create a new menu, choose item to edit, or select default settings");
  GlobalPullDown();
  MenuItem(" Submenu ", 21, 2, Cmd::Submenu,
           " Add, move or remove a submenu, or change current submenu settings");
  SubmenuPullDown();
  MenuItem(" Item ", 41, 2, Cmd::Item, " Add, move, edit or remove a menu item");
  ItemPullDown();
  MenuItem(" File ", 61, 2, Cmd::File,
           " Read or write menus to disk, or quit the menu maker");
  FilePullDown();
  PopSublevel();
  ResetMenu(CommandMenu);

  // The global holds 0 while the command menu gets its modes (no explosion, shadow on); afterwards
  // it takes the editor's starting value, whatever it held before the build.
  DefaultShadowMode = 0;
  SetMenuMode(CommandMenu, false, true, false);
  SetMenuDelay(CommandMenu, kCommandMenuDelay);
  DefaultShadowMode = kEditorSettingsStart.ShadowMode;

  // A failed build leaves the states and the exit set as they were.
  if (MenuStatus() != MenuOk || !CommandMenu) {
    // MenuStatus, tested first, has already cleared the failure. While one is pending the engine
    // would ignore the dispose, and the partly built menu would stay allocated.
    DisposeMenu(CommandMenu);
    CommandMenu = nullptr;
    return false;
  }
  EnterEmptyState();
  MarkWritten();
  return true;
}

// Works on a copy of text and asks for the value at each call. With a text of 13 characters and
// the value "Off", writing starts at offset 13 - 3 = 10 and fills the last three cells. An empty
// value, as for the key when there is no current item, replaces nothing.
std::string CommandDisplay(const std::string& text, LongInt key) {
  const CommandRow* row = FindCommand(CommandCode(key & 0xFF));
  // Finding no row is normal here: items such as Settings only open a box and have no entry in the
  // table.
  if (!row || !row->value) return text;
  std::string value = row->value();
  // Without this cut a value longer than text would make the unsigned subtraction below wrap
  // round, and replace would throw out_of_range.
  if (value.size() > text.size()) value.resize(text.size());
  std::string shown = text;
  shown.replace(shown.size() - value.size(), value.size(), value);
  return shown;
}

}  // namespace tdms
