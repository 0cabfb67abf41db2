// menurun's session: the menu read before the terminal is taken, the choice
// loop (with the launcher's commands when asked), and the chosen item as the
// text the program prints.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/launcher.h"
#include "engine/menu_model.h"

namespace tdms {

// The menu menuName of the library libName (code page 437), or nil with the
// one-line reason; shownName is the library as the user should read it,
// already escaped for a message.
Menu ReadMenuToRun(const std::string& libName, const std::string& shownName,
                   const std::string& menuName, std::string& error);

// What a FILE argument holds, told by its content: a JSON document (a
// regular file whose first character, after blanks, is "{" or "[") or a
// menu library (its signature at the start, or anything else, which the
// library reader then reports: a pipe or a device is refused there, never
// waited on). "-" is standard input, read as JSON.
enum class MenuFileKind { Library, Json };
MenuFileKind MenuFileKindOf(const std::string& path);

// The menu menuName of the JSON document in the file path (as written; "-"
// is standard input), either form, a document of one short menu being that
// menu whatever its name; or nil with the one-line reason.
Menu ReadJsonMenuToRun(const std::string& path, const std::string& menuName, std::string& error);

// A menu given on the command line: --menu TITLE KEY TEXT [KEY TEXT ...].
struct InlineMenu {
  std::string title;                                // code page 437
  bool bar = false;                                 // a horizontal bar, not a box
  std::vector<std::pair<LongInt, std::string>> items;  // key, text (code page 437)
};

// The words after --menu as an inline menu; false with the usage error's
// text when a key is not a 32-bit whole number, a key has no text, there
// is no item, or a text cannot be written in code page 437.
bool ParseInlineMenu(const std::vector<std::string>& words, InlineMenu& out, std::string& error);

// The inline menu as the short JSON form builds it: a framed box (or bar)
// with the title, placed and sized as a short menu's root box. Nil when
// memory runs out.
Menu BuildInlineMenu(const InlineMenu& menu);

// Every item of m's root box lies inside the box as it stands on the
// screen: a box cut at the screen's edge would hide items that can still be
// chosen.
bool RootItemsFit(Menu m);

struct RunOptions {
  bool exec = false;  // launcher items run their command instead of ending
  LauncherOptions launcher;
};

enum class RunOutcome { Chosen, Left, Failed };

// Lets the user choose from m on the started menu screen until an item is
// chosen (chosen set) or the user leaves (Esc always leaves, also where the
// library lists it as an exit key). Failed with the reason in error when the
// menu cannot be shown or the terminal not taken back.
RunOutcome RunMenu(Menu m, const RunOptions& o, const ItemDesc*& chosen, std::string& error);

enum class PrintWhat { Key, Name, Help };

// The item's key, its name without the blanks around it, or its help line,
// in UTF-8, without a line end.
std::string ChoiceText(const ItemDesc* item, PrintWhat what);

// All of s to fd, through interruptions; false on an error.
bool WriteAll(int fd, const std::string& s);

}  // namespace tdms
