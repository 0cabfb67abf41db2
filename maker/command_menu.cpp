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

// The item of a command, as its row in the command table describes it.
void Place(CommandCode code) {
  const CommandRow& r = *FindCommand(code);
  MenuItem(r.item, r.pos, r.select, code, r.help);
}

// A frame submenu at (left, top) whose items carry firstKey .. firstKey + 6.
void FrameBox(Byte left, Byte top, CommandCode firstKey) {
  Box(left, top, Vertical, kCommandBarFrame);
  for (Byte i = 0; i < 7; ++i)
    Row(kFrameChoices[i].name, Byte(i + 1), firstKey + i, kFrameChoices[i].help);
  PopSublevel();
}

void OrientationBox(Byte left, Byte top, CommandCode horizontalKey,
                    CommandCode verticalKey) {
  Box(left, top, Vertical, kCommandBarFrame);
  Row("Horizontal", 1, horizontalKey, " Menus scroll horizontally");
  Row("Vertical", 2, verticalKey, " Menus scroll vertically");
  PopSublevel();
}

void GlobalPullDown() {
  Box(8, 8, Vertical, kCommandPullDownFrame);
  Place(Cmd::Choose);
  Place(Cmd::New);
  Place(Cmd::Defaults);
  Box(14, 12, Vertical, kCommandBarFrame);
  Place(Cmd::DefaultFrame);
  FrameBox(22, 13, Cmd::DefaultFrame1);
  Place(Cmd::DefaultHelpRow);
  Place(Cmd::DefaultOrientation);
  OrientationBox(22, 17, Cmd::DefaultHorizontal, Cmd::DefaultVertical);
  Place(Cmd::DefaultExplode);
  Place(Cmd::DefaultShadow);
  Place(Cmd::DefaultDelay);
  Place(Cmd::Map);
  Place(Cmd::Restore);
  PopSublevel();
  Place(Cmd::Redraw);
  Place(Cmd::Info);
  Place(Cmd::Keys);
  PopSublevel();
}

void SubmenuPullDown() {
  Box(27, 8, Vertical, kCommandPullDownFrame);
  Place(Cmd::SubmenuAdd);
  Place(Cmd::SubmenuDrag);
  Place(Cmd::Settings);
  Box(34, 12, Vertical, kCommandBarFrame);
  Place(Cmd::SubmenuFrame);
  FrameBox(42, 13, Cmd::SubmenuFrame1);
  Place(Cmd::SubmenuHelpRow);
  Place(Cmd::SubmenuOrientation);
  OrientationBox(42, 17, Cmd::SubmenuHorizontal, Cmd::SubmenuVertical);
  Place(Cmd::SubmenuExplode);
  Place(Cmd::SubmenuShadow);
  PopSublevel();
  Place(Cmd::Title);
  Place(Cmd::SubmenuMove);
  Place(Cmd::Resize);
  Place(Cmd::Kill);
  PopSublevel();
}

void ItemPullDown() {
  Box(43, 8, Vertical, kCommandPullDownFrame);
  Place(Cmd::ItemAdd);
  Place(Cmd::ItemEdit);
  Place(Cmd::ItemMove);
  Place(Cmd::ItemOrder);
  Place(Cmd::ItemKey);
  Place(Cmd::ItemHelp);
  Place(Cmd::SelectChar);
  Place(Cmd::ItemRemove);
  PopSublevel();
}

void FilePullDown() {
  Box(53, 8, Vertical, kCommandPullDownFrame);
  Place(Cmd::ReadLib);
  Place(Cmd::WriteLib);
  Place(Cmd::PackLib);
  Place(Cmd::Quit);
  PopSublevel();
}

}  // namespace

bool BuildCommandMenu() {
  CommandMenu = NewMenu(CommandExitKeys, CommandDisplay);
  Box(7, 6, Horizontal, kCommandBarFrame, " Tarnwick Dynamic Menu System");
  Place(Cmd::Global);
  GlobalPullDown();
  Place(Cmd::Submenu);
  SubmenuPullDown();
  Place(Cmd::Item);
  ItemPullDown();
  Place(Cmd::File);
  FilePullDown();
  PopSublevel();
  ResetMenu(CommandMenu);

  DefaultShadowMode = 0;
  SetMenuMode(CommandMenu, false, true, false);
  SetMenuDelay(CommandMenu, kCommandMenuDelay);
  DefaultShadowMode = kEditorSettingsStart.ShadowMode;

  // A failed build leaves the states and the exit set as they were.
  if (MenuStatus() != MenuOk || !CommandMenu) {
    DisposeMenu(CommandMenu);
    CommandMenu = nullptr;
    return false;
  }
  EnterEmptyState();
  MarkWritten();
  return true;
}

std::string CommandDisplay(const std::string& text, LongInt key) {
  const CommandRow* row = FindCommand(CommandCode(key & 0xFF));
  if (!row || !row->value) return text;
  std::string value = row->value();
  if (value.size() > text.size()) value.resize(text.size());
  std::string shown = text;
  shown.replace(shown.size() - value.size(), value.size(), value);
  return shown;
}

}  // namespace tdms
