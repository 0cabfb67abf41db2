#include "maker/command_menu.h"

#include <algorithm>
#include <vector>

#include "effects/window_effects.h"
#include "engine/menu_model.h"
#include "maker/commands.h"
#include "maker/maker_state.h"
#include "screen/screen_write.h"
#include "util/strings.h"

namespace tdms {

namespace {

// Where the submenu an item opens stands: the item's code (kCommandBar for
// the bar itself), its upper left corner, orientation and frame. The items
// in it are the rows of the command table that name the code as their `in`.
struct CommandBox {
  CommandCode opener;
  Byte left, top;
  MenuOrientation orientation;
  const FrameArray& frame;
};
constexpr CommandBox kBoxes[] = {
    {kCommandBar, 7, 6, Horizontal, kCommandBarFrame},
    {Cmd::Global, 8, 8, Vertical, kCommandPullDownFrame},
    {Cmd::Defaults, 14, 12, Vertical, kCommandBarFrame},
    {Cmd::DefaultFrame, 22, 13, Vertical, kCommandBarFrame},
    {Cmd::DefaultOrientation, 22, 17, Vertical, kCommandBarFrame},
    {Cmd::Submenu, 27, 8, Vertical, kCommandPullDownFrame},
    {Cmd::Settings, 34, 12, Vertical, kCommandBarFrame},
    {Cmd::SubmenuFrame, 42, 13, Vertical, kCommandBarFrame},
    {Cmd::SubmenuOrientation, 42, 17, Vertical, kCommandBarFrame},
    {Cmd::Item, 43, 8, Vertical, kCommandPullDownFrame},
    {Cmd::File, 53, 8, Vertical, kCommandPullDownFrame},
};

const CommandBox* BoxOpenedBy(CommandCode code) {
  for (const CommandBox& b : kBoxes)
    if (b.opener == code) return &b;
  return nullptr;
}

// The rows placed in the box `opener` opens, in item position order.
std::vector<const CommandRow*> RowsIn(CommandCode opener) {
  std::vector<const CommandRow*> rows;
  for (const CommandRow& r : CommandTable())
    if (r.in == opener && (r.item || !r.choices.empty())) rows.push_back(&r);
  std::stable_sort(rows.begin(), rows.end(),
                   [](const CommandRow* a, const CommandRow* b) { return a->pos < b->pos; });
  return rows;
}

// Builds the box b and, depth-first, the boxes its items open.
void PlaceBox(const CommandBox& b) {
  SubMenu(b.left, b.top, CommandHelpRow, b.orientation, b.frame, CommandColors,
          b.opener == kCommandBar ? " Tarnwick Dynamic Menu System" : "");
  for (const CommandRow* r : RowsIn(b.opener)) {
    if (r->item) MenuItem(r->item, r->pos, r->select, r->first, r->help);
    for (std::size_t i = 0; i < r->choices.size(); ++i)
      MenuItem(r->choices[i].item, Byte(i + 1), 1, CommandCode(r->first + i), r->choices[i].help);
    if (const CommandBox* child = r->item ? BoxOpenedBy(r->first) : nullptr) PlaceBox(*child);
  }
  PopSublevel();
}

}  // namespace

bool BuildCommandMenu() {
  CommandMenu = NewMenu(CommandExitKeys, CommandDisplay);
  PlaceBox(kBoxes[0]);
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
