// The maker's help-row dialogs (a message that waits for Esc, a yes/no
// question, a text and a number prompt), the guards that stop a command when
// there is nothing to work on, and the bracket that takes both menus off the
// screen while a command changes them.
#pragma once

#include <string>

#include "engine/menu_model.h"
#include "util/types.h"

namespace tdms {

// Appended to every message.
inline constexpr const char kMessageSuffix[] = " Press <Esc> to continue";
// Longest text AskText takes.
inline constexpr Byte kLongestTextAnswer = 125;

// Shows text on the help row and returns once Esc is pressed; every other
// key is ignored. The help row comes back as it was.
void ShowMessage(const std::string& text);

// Asks question on the help row with the default answer N.
bool AskYesNo(const std::string& question);

// Edits proposed behind prompt on the help row (at most 125 characters).
// escaped tells whether the edit was cancelled; the help row comes back.
std::string AskText(const std::string& prompt, const std::string& proposed,
                    bool& escaped);

// Reads a number within low..high (low = high: any number) behind prompt;
// proposed when the entry was cancelled.
LongInt AskNumber(const std::string& prompt, LongInt low, LongInt high,
                  LongInt proposed);

// Writes text at column 1 of the help row in PromptColor; the rest of the
// row stays. ClearHelpText blanks the whole row.
void ShowHelpText(const std::string& text);
void ClearHelpText();

// "Create new menu first." without a user's menu, "Create a submenu first."
// without a current submenu; true when both exist.
bool RequireSubmenu();
// "No items on current submenu." without a current item (after
// RequireSubmenu).
bool RequireItem();
// The user's menu's current submenu, or nil (no menu, or none current).
SubMenuDesc* CurrentSubmenu();
// A user's menu with a current submenu exists; shows nothing.
bool HasCurrentSubmenu();

// Erases the open levels of both menus, keeping them in SavedCommandPath and
// SavedUserPath; the user's menu is left with delay 0 so that ShowMenus does
// not replay its explosions. ShowMenus draws both again and gives the user's
// menu SavedUserDelay back. Always a pair within one command.
void HideMenus();
void ShowMenus();

// The hide/show pair around one command's work: HideMenus when made,
// ShowMenus when it goes out of scope, MarkChanged just before that when
// Changed() was called.
class MenusHidden {
 public:
  MenusHidden() { HideMenus(); }
  ~MenusHidden();
  MenusHidden(const MenusHidden&) = delete;
  MenusHidden& operator=(const MenusHidden&) = delete;
  // The user's menu counts as changed once it is drawn again.
  void Changed() { changed_ = true; }

 private:
  bool changed_ = false;
};

// EraseMenuLevels and RedrawMenuLevels that always finish: when a level
// node cannot be had (the engine's status is then 1), the remaining levels
// are moved over in the nodes they already have, so the menu is either all
// open or all kept in saved, never half of each.
void HideLevels(Menu M, LevelNode*& saved);
void ShowLevels(Menu M, LevelNode*& saved);

// The words for a failure the engine reports with its status byte.
std::string EngineFailureText(Byte status);

// Frees SavedUserPath (after the user's menu is disposed).
void ClearSavedUserPath();
// SavedUserPath := the user's root alone, so that ShowMenus draws it.
void SetSavedUserPathToRoot();

}  // namespace tdms
