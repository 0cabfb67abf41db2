#include "maker/library_cmds.h"

#include "engine/library_hold.h"
#include "engine/library_io.h"
#include "engine/menu_draw.h"
#include "engine/menu_model.h"
#include "engine/replace_file.h"
#include "maker/dialogs.h"
#include "maker/global_cmds.h"
#include "util/strings.h"

#include <vector>

namespace tdms {

namespace {

// The maker keeps its menu under one fixed name in every library.
constexpr const char kMakerMenuName[] = "100";
constexpr const char kLibraryExtension[] = "LIB";
constexpr const char kLibraryPrompt[] = "Library file name: ";
constexpr const char kPackPrompt[] = "Library file to pack: ";

std::string Remembered(const std::string& name) {
  return name.substr(0, kLibraryNameMax);
}

// Write lib and Pack lib propose the written name, else the read one, as a
// library.
std::string ProposedLibraryName() {
  if (WriteLibraryName.empty()) WriteLibraryName = ReadLibraryName;
  if (!WriteLibraryName.empty())
    WriteLibraryName = Remembered(ForceExtension(WriteLibraryName, kLibraryExtension));
  return WriteLibraryName;
}

// Asks for a library name; empty when the prompt was left with Esc or
// nothing was entered.
std::string AskLibraryName(const std::string& prompt, const std::string& proposed) {
  bool escaped = false;
  std::string answer = AskText(prompt, proposed, escaped);
  if (escaped || answer.empty()) return "";
  return CompleteLibraryName(answer);
}

// The defaults follow the menu just read, so that what is added next
// matches it.
void TakeSettingsFrom(const SubMenuDesc& root) {
  EditorSettings.HelpRow = root.HelpRow;
  EditorSettings.Orientation = root.Orientation;
  EditorSettings.Frame = root.Frame;
  EditorSettings.Colors = root.Colors;
  EditorSettings.Explode = root.Draw.Exploding;
  EditorSettings.Shadow = root.Draw.Shadowed;
  EditorSettings.Delay = root.Draw.ExplodeDelay;
}

// What ReplaceWithNew reports, shown once the library is let go; a failed
// replacement is not followed by a word of success.
std::vector<std::string> gReplaceMessages;
void KeepReplaceMessage(const std::string& text) { gReplaceMessages.push_back(text); }

}  // namespace

std::string CompleteLibraryName(const std::string& name) {
  // Used whole: a name near 255 characters is not cut by its extension.
  return UpcasePath(PathDefaultExtension(name, kLibraryExtension));
}

void ReadLib() {
  if (!ConfirmAbandon()) return;
  std::string name = AskLibraryName(kLibraryPrompt, ReadLibraryName);
  if (name.empty()) return;
  ReadLibraryName = Remembered(name);

  MenusHidden hidden;
  // A pending failure would make the dispose do nothing.
  MenuStatus();
  if (UserMenu) DisposeMenu(UserMenu);
  UserMenu = nullptr;
  ClearSavedUserPath();

  Menu read = ReadMenu(name, kMakerMenuName, nullptr);
  Byte status = MenuStatus();
  if (status != MenuOk || !read || !read->Root) {
    // A partly built menu belongs to us; a menu without a root cannot be
    // edited.
    if (read) DisposeMenu(read);
    MenuStatus();
    ShowMessage("Unable to read menu.");
    MakeEmptyUserMenu();
  } else {
    UserMenu = read;
    MarkWritten();
    SetMenuExitKeys(UserMenu, UserExitKeys());
    SetSavedUserPathToRoot();
    LeaveEmptyState();
    TakeSettingsFrom(*UserMenu->Root);
    SavedUserDelay = EditorSettings.Delay;
  }
}

void WriteLib() {
  std::string name = AskLibraryName(kLibraryPrompt, ProposedLibraryName());
  if (name.empty()) return;
  WriteLibraryName = Remembered(name);

  // The library keeps no exit set of the maker's.
  SetMenuExitKeys(UserMenu, CharSet{});
  MenuStatus();
  WriteMenu(UserMenu, name, kMakerMenuName);
  Byte status = MenuStatus();
  if (status == LibDirectoryFull) {
    ShowMessage("Library directory full.");
  } else if (status != MenuOk) {
    ShowMessage("Unable to write menu.");
  } else {
    ShowMessage("Menu written.");
    // Redrawn so that Write lib shows disabled.
    HideLevels(CommandMenu, SavedCommandPath);
    MarkWritten();
    ShowLevels(CommandMenu, SavedCommandPath);
  }
  SetMenuExitKeys(UserMenu, UserExitKeys());
}

void PackLib() {
  std::string name = AskLibraryName(kPackPrompt, ProposedLibraryName());
  if (name.empty()) return;
  ReadLibraryName = Remembered(name);
  WriteLibraryName = Remembered(name);

  // The packed copy is written under the $$$ name first: for a BAK or $$$
  // library that would be the library itself or its backup.
  if (!ReplaceableName(name)) {
    ShowMessage(InvalidNameMessage(name));
    return;
  }
  MenuStatus();
  Byte status = MenuOk;
  gReplaceMessages.clear();
  {
    // No other program writes the library from the copy to the
    // replacement; messages wait for Esc, so they come after the lock.
    LibraryHold hold(name, true);
    // Beside the file itself, which for a symbolic link is the one it names.
    PackLibrary(name, TemporaryName(name));
    status = MenuStatus();
    if (status == MenuOk) {
      FileMessage = KeepReplaceMessage;
      ReplaceWithNew(name);
    }
  }
  if (status != MenuOk) {
    ShowMessage("Unable to pack library, or no packing required.");
    return;
  }
  // ReplaceWithNew has said why the library was not replaced.
  for (const std::string& text : gReplaceMessages) ShowMessage(text);
  if (gReplaceMessages.empty()) ShowMessage("Library packed.");
}

bool ReadLibCommand(CommandCode) {
  ReadLib();
  return false;
}

bool WriteLibCommand(CommandCode) {
  WriteLib();
  return false;
}

bool PackLibCommand(CommandCode) {
  PackLib();
  return false;
}

}  // namespace tdms
