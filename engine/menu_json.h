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

#include <string>
#include <vector>

#include "engine/library_format.h"
#include "engine/menu_model.h"
#include "util/types.h"

namespace tdms {

// ---- writing ----

// A code page 437 text as a JSON string literal.
std::string JsonText(const std::string& cp437);
// A submenu and everything below it as a JSON object.
void AppendSubMenuJson(const SubMenuDesc* s, std::string& out);
// One menu: {"exitKeys":[...],"root":{...}}.
std::string MenuJson(Menu m);

// ---- reading ----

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

// Parses the dump shape and rebuilds every menu with NewMenu, SubMenu,
// MenuItem and PopSublevel, as a library read does. False with a message
// naming the JSON path of the fault (and nothing left allocated) for bad
// JSON or a tree the library format cannot hold. The status byte must be
// clear when it is called, and is clear again when it returns. storeVersion
// (1 or 2) is the library version the menus are meant for, which decides
// whether colours 6 and 7 can be kept; 0 takes the JSON's own "version".
bool ParseLibraryJson(const std::string& text, JsonLibrary& out, std::string& error,
                      int storeVersion = 0);

// Frees the menus of a parsed library.
void DisposeJsonLibrary(JsonLibrary& lib);

// Writes menus from JSON text into the library libName (code page 437):
// every menu of the JSON, or with menuName only the one of that name (or
// the only one, stored under menuName). A library that does not exist is
// made, of the JSON's version. False with a message, and the library left
// exactly as it was (a library made here removed again), when the JSON is
// bad, the tree cannot be stored, the library cannot take the menus or a
// write fails.
bool LoadLibraryJson(const std::string& text, const std::string& libName,
                     const std::string* menuName, std::string& error);

}  // namespace tdms
