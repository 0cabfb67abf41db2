// Menus as JSON text, so that they can live in version control and be
// reviewed: the shape `menulib dump --json` prints, and the way back into a
// library through the construction calls and WriteMenu.
//
//   {"version":2,"entries":[...],"menus":{"100":{"exitKeys":[...],
//    "root":{"left":..,"top":..,"right":..,"bottom":..,"helpRow":..,
//            "orientation":"horizontal"|"vertical","frame":[6 bytes],
//            "colors":[8 bytes],"header":"..."|null,"exploding":..,
//            "shadowed":..,"noisy":..,"explodeDelay":..,
//            "items":[{"name":..,"pos":..,"selectPos":..,"key":..,
//                      "help":..,"child":{submenu}|null}, ...]}}}}
//
// Texts are code page 437 in the menus and UTF-8 in the JSON (code 0 is
// written as \u0000, since its glyph is a blank).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/library_format.h"
#include "engine/menu_model.h"
#include "util/types.h"

namespace tdms {

// ---- writing ----

// A code page 437 text as a JSON string literal.
std::string JsonText(const std::string& cp437);
// A submenu and everything below it as a JSON object: on one line, or
// indented (two blanks a level, starting at level) with one member a line
// and the members always in the order the dump prints them.
void AppendSubMenuJson(const SubMenuDesc* s, std::string& out, bool indented = false, int level = 0);
// One menu: {"exitKeys":[...],"root":{...}}.
std::string MenuJson(Menu m, bool indented = false);

// A directory entry as the dump lists it.
struct JsonEntry {
  int index = 0;
  std::string name;   // code page 437
  std::string state;  // "live", "obsolete" or "free"
  long long offset = 0;
};
// The whole text of dump --json: version, entries, then each menu under its
// name, and a final newline.
std::string LibraryDumpJson(int version, const std::vector<JsonEntry>& entries,
                            const std::vector<std::pair<std::string, Menu>>& menus, bool indented);

// ---- reading ----
//
// Two forms are read. The full form is what dump --json prints (every member
// of every box and item). The short form is for menus written by hand: an
// item needs only "name" ("key", "help" and "items", a child box, may
// follow); a box holds "items" and may set "title", "orientation", "left",
// "top", "helpRow", "frame", "colors", "explode", "shadow" and "delay". What
// is left out takes the maker's start values, and boxes are placed and sized
// as the maker places the submenus and items it adds. A document is one
// short menu ({"items":[...]}) or a library ({"menus":{"NAME":menu}}, each
// menu short or full).
//
// The text is read as a stream of events straight into the menus, so memory
// follows the menus, not the text; a document longer than kMaxJsonInput is
// refused, and so is any string or number token longer than a menu can use.

inline constexpr std::size_t kMaxJsonInput = std::size_t(64) << 20;  // 64 MiB

// A box and its items as the short form gives them: what is absent takes
// the maker's start value. The full form fills every field.
struct JsonItem;
struct JsonBox {
  std::optional<Byte> left, top, right, bottom, helpRow;
  std::optional<MenuOrientation> orientation;
  std::optional<FrameArray> frame;
  std::optional<MenuColors> colors;
  std::optional<std::string> title;  // code page 437
  std::optional<bool> explode, shadow, noisy;
  std::optional<Word> delay;
  std::vector<JsonItem> items;
};
struct JsonItem {
  std::string name, help;  // code page 437
  std::optional<LongInt> key;
  std::optional<Byte> pos, selectPos;
  std::unique_ptr<JsonBox> child;
};

// A menu of the short form: the root box at column 1, row 2 (unless given),
// each item after the one before as the maker's Item Add puts it, with the
// first free key from 1 when none is given (keys given anywhere in the menu
// count as taken), and each child box placed as Submenu Add places it under
// its item, once all items of the box are in. The exit set is empty, as the
// maker writes it. Nil when memory runs out (the status byte is left clear).
Menu BuildShortMenu(const JsonBox& root);

// A menu rebuilt from JSON, with the name it is to be stored under.
struct JsonMenu {
  std::string name;  // code page 437, as given in the JSON
  Menu menu = nullptr;
  std::string path;  // where it stands in the JSON, for messages
};

struct JsonLibrary {
  int version = 2;  // "version", 2 when absent
  std::vector<JsonMenu> menus;
};

// Reads either form and rebuilds every menu (the full form with NewMenu,
// SubMenu, MenuItem and PopSublevel, as a library read does). False with a
// one-line message naming the JSON path of the fault (and nothing left
// allocated) for bad JSON or a tree the library format cannot hold. The
// status byte must be clear when it is called, and is clear again when it
// returns. storeVersion (1 or 2) is the library version the menus are meant
// for, which decides whether colours 6 and 7 of the full form can be kept;
// 0 takes the JSON's own "version". A one-menu short document is named
// singleName. Out of memory is reported as "out of memory".
bool ParseLibraryJson(const std::string& text, JsonLibrary& out, std::string& error,
                      int storeVersion = 0, const std::string& singleName = "100");
// The same from an open file descriptor, read in chunks up to kMaxJsonInput.
bool ParseLibraryJsonFd(int fd, JsonLibrary& out, std::string& error, int storeVersion = 0,
                        const std::string& singleName = "100");

// Frees the menus of a parsed library.
void DisposeJsonLibrary(JsonLibrary& lib);

// Writes menus from JSON text into the library libName (code page 437):
// every menu of the JSON, or with menuName only the one of that name (or
// the only one, stored under menuName). A library that does not exist is
// made, of the JSON's version. False with a message, and the library left
// exactly as it was (a library made here removed again), when the JSON is
// bad, the tree cannot be stored, the library cannot take the menus, a
// write fails or memory runs out.
bool LoadLibraryJson(const std::string& text, const std::string& libName,
                     const std::string* menuName, std::string& error);
// The same with the JSON read from fd (standard input or an opened file).
bool LoadLibraryJsonFd(int fd, const std::string& libName, const std::string* menuName,
                       std::string& error);

// Whether a menu name can be stored and named on a command line again; the
// reason when not (empty, longer than 12 characters, FFh alone, or a NUL).
bool AddressableMenuName(const std::string& cp437, std::string& why);


}  // namespace tdms
