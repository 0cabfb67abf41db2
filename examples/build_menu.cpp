// Builds a small pull-down menu with the construction calls, lets the user
// choose and prints the key of the chosen item (nothing after Esc).
//   build_menu                       on the terminal
//   build_menu --keys "Down Enter"   headless, the keys typed by a script
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/menu_choice.h"
#include "engine/menu_model.h"
#include "engine/menu_screen.h"

using namespace tdms;

int main(int argc, char** argv) {
  MenuScreenOptions options;
  if (argc == 3 && std::strcmp(argv[1], "--keys") == 0) {
    std::string bad;
    if (!KeyWordsFromNames(argv[2], options.keys, bad)) {
      std::fprintf(stderr, "build_menu: unknown key name %s\n", bad.c_str());
      return 2;
    }
    options.headless = true;
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: build_menu [--keys NAMES]\n");
    return 2;
  }
  std::string error;
  if (!StartMenuScreen(options, error)) {
    std::fprintf(stderr, "build_menu: %s\n", error.c_str());
    return 255;
  }

  const FrameArray doubleLine = {0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};
  const FrameArray singleLine = {0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xB3};
  // frame, title, body, current, selection letter, help row, disabled, shadow
  const MenuColors colors = {0x1F, 0x1E, 0x17, 0x70, 0x1E, 0x30, 0x18, 0x08};

  // A bar on row 1 whose first item opens a pull-down; help on row 25.
  Menu menu = NewMenu(CharSet{}, nullptr);
  SubMenu(1, 1, 25, Horizontal, doubleLine, colors, "");
  MenuItem(" File ", 2, 2, 1, "Files");
  SubMenu(2, 3, 25, Vertical, singleLine, colors, " File ");
  MenuItem("Open", 1, 1, 11, "Open a file");
  MenuItem("Save", 2, 1, 12, "Save the file");
  PopSublevel();
  MenuItem(" Quit ", 9, 2, 2, "Leave");
  PopSublevel();
  SetMenuMode(menu, false, true, false);
  ResetMenu(menu);
  if (MenuStatus() != 0) {
    StopMenuScreen();
    std::fprintf(stderr, "build_menu: not enough memory\n");
    return 255;
  }

  Byte how = 0;
  LongInt key = MenuChoice(menu, how);
  bool left = MenuLastCommand == MenuCmdQuit;
  StopMenuScreen();
  DisposeMenu(menu);
  if (left) return 1;
  std::printf("%ld\n", long(key));
  return 0;
}
