// A small user's menu put straight into the running maker with the engine's
// construction calls (the way a library read rebuilds one), for the tests of
// the commands that need items; and whole-screen comparisons.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/menu_model.h"
#include "maker/dialogs.h"
#include "maker/maker_state.h"
#include "maker_fixture.h"
#include "util/heap.h"

namespace tdms {

// Keys of the test tree's items.
enum TreeKey : LongInt {
  kA1 = 101, kB2 = 102, kC3 = 103,     // the root, column 1 row 2
  kAlpha = 111, kBeta = 112,           // child of B2, column 40 row 1
  kDeep = 121,                         // child of Beta, column 60 row 1
  kGamma = 131,                        // child of C3, column 10 row 1
};
// Help row of every submenu of the tree: clear of the boxes.
inline constexpr Byte kTreeHelpRow = 24;

// Builds the tree below on the user's empty root while the maker waits for
// a key (call it inside an Expect): both menus come off the screen, the
// items go in, the command menu leaves its empty state, and both menus are
// drawn again with the root's first item current.
//
//   root (1,2): A1, B2 -> [Alpha, Beta -> [Deep]], C3 -> [Gamma]
inline void BuildUserTree(bool written) {
  HideMenus();
  Menu M = UserMenu;
  SubMenuDesc* root = M->Root;
  root->HelpRow = kTreeHelpRow;
  // The construction calls work on the level stack; give them the root.
  LevelNode* node = nullptr;
  ASSERT_TRUE(GetMemCheck(node, Word(sizeof(LevelNode))));
  node->Sub = root;
  node->Next = nullptr;
  M->Levels = node;
  M->Current = root;
  BuildMenu = M;
  const FrameArray frame = EditorSettings.Frame;
  const MenuColors colors = EditorSettings.Colors;
  MenuItem("A1", 1, 1, kA1, "first");
  MenuItem("B2", 2, 1, kB2, "second");
  SubMenu(40, 1, kTreeHelpRow, Vertical, frame, colors, "");
  MenuItem("Alpha", 1, 1, kAlpha, "alpha");
  MenuItem("Beta", 2, 1, kBeta, "beta");
  SubMenu(60, 1, kTreeHelpRow, Vertical, frame, colors, "");
  MenuItem("Deep", 1, 1, kDeep, "deep");
  PopSublevel();
  PopSublevel();
  MenuItem("C3", 3, 1, kC3, "third");
  SubMenu(10, 1, kTreeHelpRow, Vertical, frame, colors, "");
  MenuItem("Gamma", 1, 1, kGamma, "gamma");
  PopSublevel();
  ASSERT_EQ(MenuStatus(), 0);
  ASSERT_EQ(M->Levels, node);
  M->Levels = nullptr;
  FreeMemCheck(node, Word(sizeof(LevelNode)));
  ResetMenu(M);
  M->Current = root;
  SetSavedUserPathToRoot();
  LeaveEmptyState();
  if (written) {
    MarkWritten();
  } else {
    MarkChanged();
  }
  ShowMenus();
}

// The submenu owning the item with that key.
inline SubMenuDesc* ChildOf(LongInt key) {
  ItemDesc* item = nullptr;
  if (!FindMenuItem(UserMenu, key, item)) return nullptr;
  return item->Child;
}

// Every cell (column, row from 1) where two screens differ.
inline std::vector<std::pair<int, int>> ScreenDiff(const ScreenSnapshot& a,
                                                   const ScreenSnapshot& b) {
  std::vector<std::pair<int, int>> out;
  for (int row = 1; row <= a.rows; ++row)
    for (int col = 1; col <= a.columns; ++col)
      if (a.CharAt(col, row) != b.CharAt(col, row) || a.AttrAt(col, row) != b.AttrAt(col, row))
        out.emplace_back(col, row);
  return out;
}

// The cells col1..col2 of one row, for an expected difference.
inline std::vector<std::pair<int, int>> CellRange(int col1, int row, int col2) {
  std::vector<std::pair<int, int>> out;
  for (int c = col1; c <= col2; ++c) out.emplace_back(c, row);
  return out;
}

}  // namespace tdms
