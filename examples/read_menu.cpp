// Reads a menu from a menu library, lets the user choose and prints the
// name of the chosen item (nothing after Esc).
//   read_menu LIB [MENU]                      on the terminal
//   read_menu --keys "Down Enter" LIB [MENU]  headless, scripted keys
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/library_io.h"
#include "engine/menu_choice.h"
#include "engine/menu_model.h"
#include "engine/menu_screen.h"
#include "util/strings.h"

using namespace tdms;

int main(int argc, char** argv) {
  MenuScreenOptions options;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--keys") == 0) {
    std::string bad;
    if (!KeyWordsFromNames(argv[2], options.keys, bad)) {
      std::fprintf(stderr, "read_menu: unknown key name %s\n", bad.c_str());
      return 2;
    }
    options.headless = true;
    first = 3;
  }
  if (argc - first < 1 || argc - first > 2) {
    std::fprintf(stderr, "usage: read_menu [--keys NAMES] LIB [MENU]\n");
    return 2;
  }
  const std::string lib = argv[first];
  const std::string name = argc - first == 2 ? argv[first + 1] : "100";

  // Menus are read after the PC is prepared: their boxes take its screen size.
  PrepareMenuScreen(options);
  Menu menu = ReadMenu(lib, name, nullptr);
  if (Byte status = MenuStatus(); status != 0) {
    DisposeMenu(menu);
    std::fprintf(stderr, "read_menu: %s: menu %s cannot be read (status %d)\n", lib.c_str(),
                 name.c_str(), status);
    return 255;
  }
  std::string error;
  if (!StartMenuScreen(options, error)) {
    DisposeMenu(menu);
    std::fprintf(stderr, "read_menu: %s\n", error.c_str());
    return 255;
  }
  Byte how = 0;
  MenuChoice(menu, how);
  const ItemDesc* item = menu->Current ? menu->Current->CurrentItem : nullptr;
  const bool left = MenuLastCommand == MenuCmdQuit || item == nullptr;
  const std::string chosen = left ? "" : StringFromHeap(item->Name);
  StopMenuScreen();
  DisposeMenu(menu);
  if (left) return 1;
  std::printf("%s\n", chosen.c_str());
  return 0;
}
