// The command menu as the user sees it: whole screens (text and colours)
// with each of its boxes open, drawn out by hand, and the help line of
// every item as the selection walks over it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maker_fixture.h"

namespace tdms {
namespace {

// 25 rows of glyphs (trailing blanks cut) and 25 rows of attributes, one
// letter a cell (trailing "." cut):
//   . 07  F 17 frame  H 4E title  B 1B text  S 7E selected  K 1E hot letter
//   Y 0E help row  d 03 shadow  R 70  U 09  W 0F (monochrome)
struct ScreenPicture {
  // Entry r - 1 is screen row r, written from column 1 with its leading blanks, and a blank row is
  // an empty string. Differences indexes entries 0 to 24 without a bounds test, so a picture must
  // list 25 rows. The box glyphs take several bytes each in UTF-8, so a string's length is not its
  // width: the four cells of the empty user menu's top edge are twelve bytes.
  std::vector<std::string> text;
  // Has the same 25 entries in the same order, but here one byte is one cell, so the letter at
  // index i belongs to column i + 1. In the bar's title row six dots come first and the F after
  // them is column 7, the left corner. Where a string ends early, the rest of the row up to column
  // 80 is expected to be 0x07.
  std::vector<std::string> attrs;
};

// Turns a text mode attribute (background in the high four bits, foreground in the low four) into
// the letter the pictures use. The listed attributes must keep distinct letters: if two shared
// one, a box drawn in the wrong one of the two colours would still match. A new colour needs a
// case here and a line in the legend above ScreenPicture.
char Letter(Byte a) {
  switch (a) {
    // The dot is also the letter Differences trims from the end of a row, so changing it here
    // means changing it there and in the pictures.
    case 0x07: return '.';
    // Covers more than frames: a command that cannot be chosen is drawn in this colour too. While
    // the user's menu has no items, the Choose, New and Keys rows of kGlobalScreen are F from edge
    // to edge, as is Submenu on the bar. A picture therefore tells an offered command (B with a K)
    // from one that is not offered (F throughout).
    case 0x17: return 'F';
    case 0x4E: return 'H';
    // The plain part of a command that can be chosen, and also the blank row between Write lib and
    // Pack lib in kFileScreen.
    case 0x1B: return 'B';
    // Fills the selected entry from border to border and hides its hot letter, so a selected row
    // has no K. Open boxes keep their selection: kDefaultFramesScreen has S on Global, Defaults,
    // Frame and the first frame style at once, which shows the path taken.
    case 0x7E: return 'S';
    // Besides hot letters it marks the current item of the user's own menu: the row YKKKY in the
    // submenu pictures is the item x and the blank on either side of it, inside a frame in 0x0E.
    case 0x1E: return 'K';
    // Found in three places in the pictures: the help text on row 25, the frame of the user's menu
    // at the top left, and row 1, which has this colour while holding no text. Row 1 is why text
    // and colours are compared apart: its text string is empty and its colour string is not.
    case 0x0E: return 'Y';
    // Shadow cells hold half and full block glyphs, so a shadow appears in both halves of a
    // picture. If one is cut short or left behind when a box closes, the text and the colour
    // comparison each report it.
    case 0x03: return 'd';
    // Reverse video. In kStartScreenMono it stands for both the title (H in colour) and the
    // selection (S in colour).
    case 0x70: return 'R';
    // In kStartScreenMono this marks the hot letters on the bar, the G of Global at column 10 and
    // the F of File at column 69. Submenu has none, because it cannot be chosen while the user's
    // menu is empty.
    case 0x09: return 'U';
    case 0x0F: return 'W';
  }
  // No picture contains a question mark, so an attribute missing from the list cannot match by
  // accident: it shows up as a colour difference. Different unknown attributes look alike in that
  // report, so the byte itself has to be read from the host.
  return '?';
}

// The rows of the screen that differ from the picture, both ways.
std::string Differences(const HeadlessHost& host, const ScreenPicture& want) {
  // Collects the mismatches instead of stopping at the first, so one failure describes the whole
  // screen. It stays empty exactly when both halves of the picture match, and ExpectScreen relies
  // on that.
  std::string out;
  // Rows and columns count from 1, as in the host's calls, while the picture's vectors count from
  // 0; hence the r - 1 below. The help line on row 25 is want.text[24].
  for (int r = 1; r <= 25; ++r) {
    // The row's trailing blanks are removed because the pictures leave them out. Only the screen's
    // side is trimmed: a picture row that itself ended in a blank could not match. Trimming byte
    // by byte is sound for UTF-8, since no byte of a multibyte glyph equals a space.
    std::string text = host.Row(r);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // Built from the cells and then trimmed of trailing dots, again on the screen's side only, so
    // a picture's colour row must not end in a dot. A coloured blank at the end of a row survives
    // here although the text above has lost it.
    std::string attrs;
    // Reads the full width of 80 cells, so a stray colour to the right of a box is found even
    // where the picture's string ends early.
    for (int c = 1; c <= 80; ++c) attrs += Letter(host.AttrAt(c, r));
    while (!attrs.empty() && attrs.back() == '.') attrs.pop_back();
    // Shared by the two messages below; a row whose text and colours are both wrong gives two
    // entries under the same number.
    const std::string row = std::to_string(r);
    // Compares whole rows, so one misplaced glyph reports the full row. The two spaces after
    // "reads" line the screen's string up with the wanted one beneath it, and the differing column
    // can be seen by eye.
    if (text != want.text[std::size_t(r - 1)])
      out += "row " + row + " reads  \"" + text + "\"\n  wanted  \"" + want.text[std::size_t(r - 1)] + "\"\n";
    // Independent of the text check: if the selection moved from Add to Edit by mistake, the text
    // of rows 9 and 10 would still agree and only their colours would be reported.
    if (attrs != want.attrs[std::size_t(r - 1)])
      out += "row " + row + " colours \"" + attrs + "\"\n  wanted   \"" + want.attrs[std::size_t(r - 1)] + "\"\n";
  }
  // Each mismatch took two lines, the screen's row and then the picture's, in order from the top
  // row to the bottom.
  return out;
}

// StartScreen
const ScreenPicture kStartScreen = {
    {
        "",
        "╔══╗",
        "╚══╝",
        "",
        "",
        "      ╔═══════════════════ Tarnwick Dynamic Menu System═══════════════════╗",
        "      ║  Global             Submenu             Item                File  ║█",
        "      ╚═══════════════════════════════════╦═══════════════╦═══════════════╝█",
        "       ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀║ Add       ^I  ║█▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
        "                                          ║ Edit      ^E  ║█",
        "                                          ║ Move      ^A  ║█",
        "                                          ║ Order     ^O  ║█",
        "                                          ║ Key           ║█",
        "                                          ║ Help/Exec Cmd ║█",
        "                                          ║ Select char   ║█",
        "                                          ║ Remove        ║█",
        "                                          ╚═══════════════╝█",
        "                                           ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
        "",
        "",
        "",
        "",
        "",
        "",
        " Add a new item to the current submenu",
    },
    {
        "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
        "YYYY",
        "YYYY",
        "",
        "",
        "......FFFFFFFFFFFFFFFFFFFFHHHHHHHHHHHHHHHHHHHHHHHHHHHHHFFFFFFFFFFFFFFFFFFFF",
        "......FBBKBBBBBBBBBBBBBBBBBFFFFFFFFFBBBBBBBBBBBSSSSSSBBBBBBBBBBBBBBBKBBBBBFd",
        "......FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFd",
        ".......dddddddddddddddddddddddddddddddddddFSSSSSSSSSSSSSSSFddddddddddddddddd",
        "..........................................FFFFFFFFFFFFFFFFFd",
        "..........................................FFFFFFFFFFFFFFFFFd",
        "..........................................FFFFFFFFFFFFFFFFFd",
        "..........................................FFFFFFFFFFFFFFFFFd",
        "..........................................FFFFFFFFFFFFFFFFFd",
        "..........................................FFFFFFFFFFFFFFFFFd",
        "..........................................FFFFFFFFFFFFFFFFFd",
        "..........................................FFFFFFFFFFFFFFFFFd",
        "...........................................ddddddddddddddddd",
        "",
        "",
        "",
        "",
        "",
        "",
        "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
    }};

// GlobalScreen
const ScreenPicture kGlobalScreen = {
    {
        "",
        "╔══╗",
        "╚══╝",
        "",
        "",
        "      ╔═══════════════════ Tarnwick Dynamic Menu System═══════════════════╗",
        "      ║  Global             Submenu             Item                File  ║█",
        "      ╚╦═══════════╦══════════════════════════════════════════════════════╝█",
        "       ║ Choose ^C ║█▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
        "       ║ New    ^N ║█",
        "       ║ Defaults  ║█",
        "       ║ Redraw    ║█",
        "       ║ Info      ║█",
        "       ║ Keys      ║█",
        "       ╚═══════════╝█",
        "        ▀▀▀▀▀▀▀▀▀▀▀▀▀",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        " Select default colors, frame, orientation and help row",
    },
    {
        "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
        "YYYY",
        "YYYY",
        "",
        "",
        "......FFFFFFFFFFFFFFFFFFFFHHHHHHHHHHHHHHHHHHHHHHHHHHHHHFFFFFFFFFFFFFFFFFFFF",
        "......FBSSSSSSSSBBBBBBBBBBBFFFFFFFFFBBBBBBBBBBBBKBBBBBBBBBBBBBBBBBBBKBBBBBFd",
        "......FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFd",
        ".......FFFFFFFFFFFFFdddddddddddddddddddddddddddddddddddddddddddddddddddddddd",
        ".......FFFFFFFFFFFFFd",
        ".......FSSSSSSSSSSSFd",
        ".......FBKBBBBBBBBBFd",
        ".......FBKBBBBBBBBBFd",
        ".......FFFFFFFFFFFFFd",
        ".......FFFFFFFFFFFFFd",
        "........ddddddddddddd",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
    }};

// DefaultFramesScreen
const ScreenPicture kDefaultFramesScreen = {
    {
        "",
        "╔══╗",
        "╚══╝",
        "",
        "",
        "      ╔═══════════════════ Tarnwick Dynamic Menu System═══════════════════╗",
        "      ║  Global             Submenu             Item                File  ║█",
        "      ╚╦═══════════╦══════════════════════════════════════════════════════╝█",
        "       ║ Choose ^C ║█▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
        "       ║ New    ^N ║█",
        "       ║ Defaults  ║█",
        "       ║ Redr╔═══════════════╗",
        "       ║ Info║ Frame ╔══════════╗",
        "       ║ Keys║ Help r║ 1 ╔╗╚╝═║ ║█",
        "       ╚═════║ Orient║ 2 ┌┐└┘─│ ║█",
        "        ▀▀▀▀▀║ Explod║ 3 none   ║█",
        "             ║ Shadow║ 4 ╦╦╚╝═║ ║█",
        "             ║ Delay ║ 5 ┬┬└┘─│ ║█",
        "             ║ Map   ║ 6 ╒╕╘╛═│ ║█",
        "             ║ Restor║ 7 ╤╤╘╛═│ ║█",
        "             ╚═══════╚══════════╝█",
        "              ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
        "",
        "",
        " Select double bar border",
    },
    {
        "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
        "YYYY",
        "YYYY",
        "",
        "",
        "......FFFFFFFFFFFFFFFFFFFFHHHHHHHHHHHHHHHHHHHHHHHHHHHHHFFFFFFFFFFFFFFFFFFFF",
        "......FBSSSSSSSSBBBBBBBBBBBFFFFFFFFFBBBBBBBBBBBBKBBBBBBBBBBBBBBBBBBBKBBBBBFd",
        "......FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFd",
        ".......FFFFFFFFFFFFFdddddddddddddddddddddddddddddddddddddddddddddddddddddddd",
        ".......FFFFFFFFFFFFFd",
        ".......FSSSSSSSSSSSFd",
        ".......FBKBBBFFFFFFFFFFFFFFFFF",
        ".......FBKBBBFSSSSSSSFFFFFFFFFFFF",
        ".......FFFFFFFBKBBBBBFSSSSSSSSSSFd",
        ".......FFFFFFFBKBBBBBFBKBBBBBBBBFd",
        "........dddddFBKBBBBBFBKBBBBBBBBFd",
        ".............FBKBBBBBFBKBBBBBBBBFd",
        ".............FBKBBBBBFBKBBBBBBBBFd",
        ".............FBKBBBBBFBKBBBBBBBBFd",
        ".............FBKBBBBBFBKBBBBBBBBFd",
        ".............FFFFFFFFFFFFFFFFFFFFd",
        "..............dddddddddddddddddddd",
        "",
        "",
        "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
    }};

// DefaultOrientationScreen
const ScreenPicture kDefaultOrientationScreen = {
    {
        "",
        "╔══╗",
        "╚══╝",
        "",
        "",
        "      ╔═══════════════════ Tarnwick Dynamic Menu System═══════════════════╗",
        "      ║  Global             Submenu             Item                File  ║█",
        "      ╚╦═══════════╦══════════════════════════════════════════════════════╝█",
        "       ║ Choose ^C ║█▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
        "       ║ New    ^N ║█",
        "       ║ Defaults  ║█",
        "       ║ Redr╔═══════════════╗",
        "       ║ Info║ Frame         ║█",
        "       ║ Keys║ Help row     1║█",
        "       ╚═════║ Orientation  V║█",
        "        ▀▀▀▀▀║ Explode    Off║█",
        "             ║ Shadow╔════════════╗",
        "             ║ Delay ║ Horizontal ║█",
        "             ║ Map   ║ Vertical   ║█",
        "             ║ Restor╚════════════╝█",
        "             ╚════════▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
        "              ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
        "",
        "",
        " Menus scroll horizontally",
    },
    {
        "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
        "YYYY",
        "YYYY",
        "",
        "",
        "......FFFFFFFFFFFFFFFFFFFFHHHHHHHHHHHHHHHHHHHHHHHHHHHHHFFFFFFFFFFFFFFFFFFFF",
        "......FBSSSSSSSSBBBBBBBBBBBFFFFFFFFFBBBBBBBBBBBBKBBBBBBBBBBBBBBBBBBBKBBBBBFd",
        "......FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFd",
        ".......FFFFFFFFFFFFFdddddddddddddddddddddddddddddddddddddddddddddddddddddddd",
        ".......FFFFFFFFFFFFFd",
        ".......FSSSSSSSSSSSFd",
        ".......FBKBBBFFFFFFFFFFFFFFFFF",
        ".......FBKBBBFBKBBBBBBBBBBBBBFd",
        ".......FFFFFFFBKBBBBBBBBBBBBBFd",
        ".......FFFFFFFSSSSSSSSSSSSSSSFd",
        "........dddddFBKBBBBBBBBBBBBBFd",
        ".............FBKBBBBBFFFFFFFFFFFFFF",
        ".............FBKBBBBBFSSSSSSSSSSSSFd",
        ".............FBKBBBBBFBKBBBBBBBBBBFd",
        ".............FBKBBBBBFFFFFFFFFFFFFFd",
        ".............FFFFFFFFFdddddddddddddd",
        "..............ddddddddddddddddd",
        "",
        "",
        "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
    }};

// FileScreen
const ScreenPicture kFileScreen = {
    {
        "",
        "╔══╗",
        "╚══╝",
        "",
        "",
        "      ╔═══════════════════ Tarnwick Dynamic Menu System═══════════════════╗",
        "      ║  Global             Submenu             Item                File  ║█",
        "      ╚═════════════════════════════════════════════╦════════════════════╦╝█",
        "       ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀║ Read lib        ^R ║█▀",
        "                                                    ║ Write lib       ^W ║█",
        "                                                    ║                    ║█",
        "                                                    ║ Pack lib        ^P ║█",
        "                                                    ║ Quit            ^Q ║█",
        "                                                    ╚════════════════════╝█",
        "                                                     ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        " Read a menu from a menu library",
    },
    {
        "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
        "YYYY",
        "YYYY",
        "",
        "",
        "......FFFFFFFFFFFFFFFFFFFFHHHHHHHHHHHHHHHHHHHHHHHHHHHHHFFFFFFFFFFFFFFFFFFFF",
        "......FBBKBBBBBBBBBBBBBBBBBFFFFFFFFFBBBBBBBBBBBBKBBBBBBBBBBBBBBBBBBSSSSSSBFd",
        "......FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFd",
        ".......dddddddddddddddddddddddddddddddddddddddddddddFSSSSSSSSSSSSSSSSSSSSFdd",
        "....................................................FFFFFFFFFFFFFFFFFFFFFFd",
        "....................................................FBBBBBBBBBBBBBBBBBBBBFd",
        "....................................................FBKBBBBBBBBBBBBBBBBBBFd",
        "....................................................FBKBBBBBBBBBBBBBBBBBBFd",
        "....................................................FFFFFFFFFFFFFFFFFFFFFFd",
        ".....................................................dddddddddddddddddddddd",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
    }};

// SubmenuFramesScreen
const ScreenPicture kSubmenuFramesScreen = {
    {
        "",
        "╔═══╗",
        "║ x ║",
        "╚═══╝",
        "",
        "      ╔═══════════════════ Tarnwick Dynamic Menu System═══════════════════╗",
        "      ║  Global             Submenu             Item                File  ║█",
        "      ╚═══════════════════╦══════════╦════════════════════════════════════╝█",
        "       ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀║ Add   ^S ║█▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
        "                          ║ Drag  ^D ║█",
        "                          ║ Settings ║█",
        "                          ║ Title╔═════════════╗",
        "                          ║ Move ║ Frame ╔══════════╗",
        "                          ║ Resiz║ Help r║ 1 ╔╗╚╝═║ ║█",
        "                          ║ Kill ║ Orient║ 2 ┌┐└┘─│ ║█",
        "                          ╚══════║ Explod║ 3 none   ║█",
        "                           ▀▀▀▀▀▀║ Shadow║ 4 ╦╦╚╝═║ ║█",
        "                                 ╚═══════║ 5 ┬┬└┘─│ ║█",
        "                                  ▀▀▀▀▀▀▀║ 6 ╒╕╘╛═│ ║█",
        "                                         ║ 7 ╤╤╘╛═│ ║█",
        "                                         ╚══════════╝█",
        "                                          ▀▀▀▀▀▀▀▀▀▀▀▀",
        "",
        "",
        " Select double bar border",
    },
    {
        "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
        "YYYYY",
        "YKKKY",
        "YYYYY",
        "",
        "......FFFFFFFFFFFFFFFFFFFFHHHHHHHHHHHHHHHHHHHHHHHHHHHHHFFFFFFFFFFFFFFFFFFFF",
        "......FBBKBBBBBBBBBBBBBBBBBSSSSSSSSSBBBBBBBBBBBBKBBBBBBBBBBBBBBBBBBBKBBBBBFd",
        "......FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFd",
        ".......dddddddddddddddddddFBKBBBBBBBBFdddddddddddddddddddddddddddddddddddddd",
        "..........................FBKBBBBBBBBFd",
        "..........................FSSSSSSSSSSFd",
        "..........................FBKBBBBFFFFFFFFFFFFFFF",
        "..........................FBKBBBBFSSSSSSSFFFFFFFFFFFF",
        "..........................FBKBBBBFBKBBBBBFSSSSSSSSSSFd",
        "..........................FBKBBBBFBKBBBBBFBKBBBBBBBBFd",
        "..........................FFFFFFFFBKBBBBBFBKBBBBBBBBFd",
        "...........................ddddddFBKBBBBBFBKBBBBBBBBFd",
        ".................................FFFFFFFFFBKBBBBBBBBFd",
        "..................................dddddddFBKBBBBBBBBFd",
        ".........................................FBKBBBBBBBBFd",
        ".........................................FFFFFFFFFFFFd",
        "..........................................dddddddddddd",
        "",
        "",
        "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
    }};

// SubmenuOrientationScreen
const ScreenPicture kSubmenuOrientationScreen = {
    {
        "",
        "╔═══╗",
        "║ x ║",
        "╚═══╝",
        "",
        "      ╔═══════════════════ Tarnwick Dynamic Menu System═══════════════════╗",
        "      ║  Global             Submenu             Item                File  ║█",
        "      ╚═══════════════════╦══════════╦════════════════════════════════════╝█",
        "       ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀║ Add   ^S ║█▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
        "                          ║ Drag  ^D ║█",
        "                          ║ Settings ║█",
        "                          ║ Title╔═════════════╗",
        "                          ║ Move ║ Frame       ║█",
        "                          ║ Resiz║ Help row    ║█",
        "                          ║ Kill ║ Orientation ║█",
        "                          ╚══════║ Explode  Off║█",
        "                           ▀▀▀▀▀▀║ Shadow╔════════════╗",
        "                                 ╚═══════║ Horizontal ║█",
        "                                  ▀▀▀▀▀▀▀║ Vertical   ║█",
        "                                         ╚════════════╝█",
        "                                          ▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
        "",
        "",
        "",
        " Menus scroll horizontally",
    },
    {
        "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
        "YYYYY",
        "YKKKY",
        "YYYYY",
        "",
        "......FFFFFFFFFFFFFFFFFFFFHHHHHHHHHHHHHHHHHHHHHHHHHHHHHFFFFFFFFFFFFFFFFFFFF",
        "......FBBKBBBBBBBBBBBBBBBBBSSSSSSSSSBBBBBBBBBBBBKBBBBBBBBBBBBBBBBBBBKBBBBBFd",
        "......FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFd",
        ".......dddddddddddddddddddFBKBBBBBBBBFdddddddddddddddddddddddddddddddddddddd",
        "..........................FBKBBBBBBBBFd",
        "..........................FSSSSSSSSSSFd",
        "..........................FBKBBBBFFFFFFFFFFFFFFF",
        "..........................FBKBBBBFBKBBBBBBBBBBBFd",
        "..........................FBKBBBBFBKBBBBBBBBBBBFd",
        "..........................FBKBBBBFSSSSSSSSSSSSSFd",
        "..........................FFFFFFFFBKBBBBBBBBBBBFd",
        "...........................ddddddFBKBBBBBFFFFFFFFFFFFFF",
        ".................................FFFFFFFFFSSSSSSSSSSSSFd",
        "..................................dddddddFBKBBBBBBBBBBFd",
        ".........................................FFFFFFFFFFFFFFd",
        "..........................................dddddddddddddd",
        "",
        "",
        "",
        "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
    }};

// StartScreenMono
const ScreenPicture kStartScreenMono = {
    {
        "",
        "╔══╗",
        "╚══╝",
        "",
        "",
        "      ╔═══════════════════ Tarnwick Dynamic Menu System═══════════════════╗",
        "      ║  Global             Submenu             Item                File  ║█",
        "      ╚═══════════════════════════════════╦═══════════════╦═══════════════╝█",
        "       ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀║ Add       ^I  ║█▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
        "                                          ║ Edit      ^E  ║█",
        "                                          ║ Move      ^A  ║█",
        "                                          ║ Order     ^O  ║█",
        "                                          ║ Key           ║█",
        "                                          ║ Help/Exec Cmd ║█",
        "                                          ║ Select char   ║█",
        "                                          ║ Remove        ║█",
        "                                          ╚═══════════════╝█",
        "                                           ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
        "",
        "",
        "",
        "",
        "",
        "",
        " Add a new item to the current submenu",
    },
    {
        "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
        "YYYY",
        "YYYY",
        "",
        "",
        "..........................RRRRRRRRRRRRRRRRRRRRRRRRRRRRR",
        ".........U.....................................RRRRRR...............U",
        "",
        "...........................................RRRRRRRRRRRRRRR",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
    }};

// DefaultsScreen
const ScreenPicture kDefaultsScreen = {
    {
        "",
        "╔══╗",
        "╚══╝",
        "",
        "",
        "      ╔═══════════════════ Tarnwick Dynamic Menu System═══════════════════╗",
        "      ║  Global             Submenu             Item                File  ║█",
        "      ╚╦═══════════╦══════════════════════════════════════════════════════╝█",
        "       ║ Choose ^C ║█▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
        "       ║ New    ^N ║█",
        "       ║ Defaults  ║█",
        "       ║ Redr╔═══════════════╗",
        "       ║ Info║ Frame         ║█",
        "       ║ Keys║ Help row     1║█",
        "       ╚═════║ Orientation  V║█",
        "        ▀▀▀▀▀║ Explode    Off║█",
        "             ║ Shadow     Off║█",
        "             ║ Delay       10║█",
        "             ║ Map        Off║█",
        "             ║ Restore       ║█",
        "             ╚═══════════════╝█",
        "              ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
        "",
        "",
        " Choose default type of frame for submenus",
    },
    {
        "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
        "YYYY",
        "YYYY",
        "",
        "",
        "......FFFFFFFFFFFFFFFFFFFFHHHHHHHHHHHHHHHHHHHHHHHHHHHHHFFFFFFFFFFFFFFFFFFFF",
        "......FBSSSSSSSSBBBBBBBBBBBFFFFFFFFFBBBBBBBBBBBBKBBBBBBBBBBBBBBBBBBBKBBBBBFd",
        "......FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFd",
        ".......FFFFFFFFFFFFFdddddddddddddddddddddddddddddddddddddddddddddddddddddddd",
        ".......FFFFFFFFFFFFFd",
        ".......FSSSSSSSSSSSFd",
        ".......FBKBBBFFFFFFFFFFFFFFFFF",
        ".......FBKBBBFSSSSSSSSSSSSSSSFd",
        ".......FFFFFFFBKBBBBBBBBBBBBBFd",
        ".......FFFFFFFBKBBBBBBBBBBBBBFd",
        "........dddddFBKBBBBBBBBBBBBBFd",
        ".............FBKBBBBBBBBBBBBBFd",
        ".............FBKBBBBBBBBBBBBBFd",
        ".............FBKBBBBBBBBBBBBBFd",
        ".............FBKBBBBBBBBBBBBBFd",
        ".............FFFFFFFFFFFFFFFFFd",
        "..............ddddddddddddddddd",
        "",
        "",
        "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
    }};

// SubmenuScreen
const ScreenPicture kSubmenuScreen = {
    {
        "",
        "╔═══╗",
        "║ x ║",
        "╚═══╝",
        "",
        "      ╔═══════════════════ Tarnwick Dynamic Menu System═══════════════════╗",
        "      ║  Global             Submenu             Item                File  ║█",
        "      ╚═══════════════════╦══════════╦════════════════════════════════════╝█",
        "       ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀║ Add   ^S ║█▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
        "                          ║ Drag  ^D ║█",
        "                          ║ Settings ║█",
        "                          ║ Title    ║█",
        "                          ║ Move     ║█",
        "                          ║ Resize   ║█",
        "                          ║ Kill     ║█",
        "                          ╚══════════╝█",
        "                           ▀▀▀▀▀▀▀▀▀▀▀▀",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        " Add a new submenu to the current item",
    },
    {
        "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
        "YYYYY",
        "YKKKY",
        "YYYYY",
        "",
        "......FFFFFFFFFFFFFFFFFFFFHHHHHHHHHHHHHHHHHHHHHHHHHHHHHFFFFFFFFFFFFFFFFFFFF",
        "......FBBKBBBBBBBBBBBBBBBBBSSSSSSSSSBBBBBBBBBBBBKBBBBBBBBBBBBBBBBBBBKBBBBBFd",
        "......FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFd",
        ".......dddddddddddddddddddFSSSSSSSSSSFdddddddddddddddddddddddddddddddddddddd",
        "..........................FBKBBBBBBBBFd",
        "..........................FBKBBBBBBBBFd",
        "..........................FBKBBBBBBBBFd",
        "..........................FBKBBBBBBBBFd",
        "..........................FBKBBBBBBBBFd",
        "..........................FBKBBBBBBBBFd",
        "..........................FFFFFFFFFFFFd",
        "...........................dddddddddddd",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
    }};

// SettingsScreen
const ScreenPicture kSettingsScreen = {
    {
        "",
        "╔═══╗",
        "║ x ║",
        "╚═══╝",
        "",
        "      ╔═══════════════════ Tarnwick Dynamic Menu System═══════════════════╗",
        "      ║  Global             Submenu             Item                File  ║█",
        "      ╚═══════════════════╦══════════╦════════════════════════════════════╝█",
        "       ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀║ Add   ^S ║█▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
        "                          ║ Drag  ^D ║█",
        "                          ║ Settings ║█",
        "                          ║ Title╔═════════════╗",
        "                          ║ Move ║ Frame       ║█",
        "                          ║ Resiz║ Help row    ║█",
        "                          ║ Kill ║ Orientation ║█",
        "                          ╚══════║ Explode  Off║█",
        "                           ▀▀▀▀▀▀║ Shadow   Off║█",
        "                                 ╚═════════════╝█",
        "                                  ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
        "",
        "",
        "",
        "",
        "",
        " Choose type of frame for this submenu",
    },
    {
        "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
        "YYYYY",
        "YKKKY",
        "YYYYY",
        "",
        "......FFFFFFFFFFFFFFFFFFFFHHHHHHHHHHHHHHHHHHHHHHHHHHHHHFFFFFFFFFFFFFFFFFFFF",
        "......FBBKBBBBBBBBBBBBBBBBBSSSSSSSSSBBBBBBBBBBBBKBBBBBBBBBBBBBBBBBBBKBBBBBFd",
        "......FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFd",
        ".......dddddddddddddddddddFBKBBBBBBBBFdddddddddddddddddddddddddddddddddddddd",
        "..........................FBKBBBBBBBBFd",
        "..........................FSSSSSSSSSSFd",
        "..........................FBKBBBBFFFFFFFFFFFFFFF",
        "..........................FBKBBBBFSSSSSSSSSSSSSFd",
        "..........................FBKBBBBFBKBBBBBBBBBBBFd",
        "..........................FBKBBBBFBKBBBBBBBBBBBFd",
        "..........................FFFFFFFFBKBBBBBBBBBBBFd",
        "...........................ddddddFBKBBBBBBBBBBBFd",
        ".................................FFFFFFFFFFFFFFFd",
        "..................................ddddddddddddddd",
        "",
        "",
        "",
        "",
        "",
        "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
    }};

// Shared by the whole-screen tests and, through CommandMenuHelp, by the help line walks. Both need
// the step from the empty state, where several commands are not offered, to a user menu with one
// item, and AddAnItem makes that step through the keyboard as a user would.
class CommandMenuScreen : public MakerTest {
 protected:
  // The lambda holds want by reference, so the picture must live as long as the check can run. The
  // callers pass constants at namespace scope; a picture built inside a test body would need more
  // care.
  void ExpectScreen(const ScreenPicture& want) {
    // Comparing the report with an empty string, rather than testing for a match, makes a failure
    // print the differing rows themselves.
    Expect([&] { EXPECT_EQ(Differences(host, want), ""); });
  }
  // An item added (and its empty help line): the menu leaves the empty
  // state, so every command is offered.
  void AddAnItem() { host.Key(keys::kTab).TypeText("x").Key(keys::kEnter).Key(keys::kEnter); }
};


// No key is sent before the check, so the picture fixes the state every later key sequence starts
// from: the Item pull-down is open on Add, and the other commands in it are F because the user's
// menu has nothing to edit, move or remove.
TEST_F(CommandMenuScreen, StartsWithTheItemPullDownOpen) {
  // The small box of two rows at the top left is the user's menu without items. It belongs to the
  // picture as much as the command menu does, so a change to how an empty menu is drawn fails here
  // too.
  ExpectScreen(kStartScreen);
  // The tests in this file that leave the user's menu as it was end with this call; those that add
  // an item end with AbandonAndExpectExit.
  QuitAndExpectExit();
}

// The text half of this picture equals that of kStartScreen and only the colours differ, so the
// layout is shown not to depend on the adapter.
TEST_F(CommandMenuScreen, StartsInTheMonochromeLooksOnAMonochromeAdapter) {
  // Must come before the check, since the colours wanted are those of a maker begun on this
  // machine; on the machine of the other tests the title would be H and not R.
  ResetMaker(PcMachine::kMda);
  // Frames, shadows and plain text are all 0x07 here and leave no mark in the colour strings, so
  // for those parts the text half alone carries the test.
  ExpectScreen(kStartScreenMono);
  QuitAndExpectExit();
}

// One session walks from box to box instead of restarting for each. Every picture after a close
// therefore also checks that the closed box gave back what it had covered.
TEST_F(CommandMenuScreen, GlobalAndItsSubmenusInTheEmptyState) {
  // Esc leaves the Item pull-down for the bar, where the letter picks Global. The selection lands
  // on Defaults and not on Choose, the first row, because Choose and New are not offered while the
  // user's menu is empty.
  host.Key(keys::kEsc).TypeText("g");
  ExpectScreen(kGlobalScreen);
  // The letter both picks Defaults and opens its box. The picture includes the values printed
  // there (help row 1, orientation V, explode Off, shadow Off, delay 10, map Off), so changing a
  // setting the maker starts with means redrawing it, and kDefaultOrientationScreen as well.
  host.TypeText("d");
  ExpectScreen(kDefaultsScreen);
  // Frame is already selected, and its letter opens the box of styles over the right part of
  // Defaults. The cut-off words, such as "Help r" and "Orient", pin down the column where the
  // overlap begins.
  host.TypeText("f");
  ExpectScreen(kDefaultFramesScreen);
  // A single Esc closes the box of styles and stays in Defaults, where "o" then picks Orientation.
  // The new box opens on Horizontal although Defaults shows V: the selection starts at the first
  // entry, not at the value in force.
  host.Key(keys::kEsc).TypeText("o");
  ExpectScreen(kDefaultOrientationScreen);
  // The three presses close Orientation, Defaults and Global in turn and end on the bar, where "f"
  // means File. With one press fewer, Global would still be open and would get the letter.
  host.Key(keys::kEsc).Key(keys::kEsc).Key(keys::kEsc).TypeText("f");
  // Write lib is F because there is no item to save, while Read lib, Pack lib and Quit can be
  // chosen. The box ends one column short of the bar's right edge, so on row 9 its own shadow and
  // the bar's stand side by side, the "dd" after the frame.
  ExpectScreen(kFileScreen);
  // File is still open here, so the exit is also tried from a pull-down other than the one the
  // maker starts in.
  QuitAndExpectExit();
}

// Covers the boxes that cannot be reached from the empty state, where Submenu on the bar is not
// offered.
TEST_F(CommandMenuScreen, SubmenuAndItsSettingsOnceTheMenuHasAnItem) {
  // Has to come first, or "s" on the bar would have nothing to open. Tab is the same key as ^I,
  // the shortcut shown beside Add; "x" is the item's name, and the two Enters finish the name and
  // an empty help line. The user's box grows to three rows and five columns, as the pictures below
  // expect.
  AddAnItem();
  // After the item is added the Item pull-down is open again, so Esc is needed to bring the bar
  // back before the letter.
  host.Key(keys::kEsc).TypeText("s");
  ExpectScreen(kSubmenuScreen);
  // The same letter means something else one level down: on the bar it was Submenu, in that
  // pull-down it is Settings.
  host.TypeText("s");
  ExpectScreen(kSettingsScreen);
  // Shows the same seven styles as kDefaultFramesScreen at another place. The box reaches row 21
  // while Settings beneath it ends at row 18, so the picture also covers a child box hanging out
  // below its parent, with both shadows.
  host.TypeText("f");
  ExpectScreen(kSubmenuFramesScreen);
  // Esc has to uncover the rows of Settings that the taller box of styles hid, and must clear the
  // rows below Settings, before the shorter Orientation box is drawn.
  host.Key(keys::kEsc).TypeText("o");
  // Unlike Defaults, Settings shows no value beside Help row and Orientation; only Explode and
  // Shadow print theirs, and Shadow's is covered here.
  ExpectScreen(kSubmenuOrientationScreen);
  // The added item is an unsaved change, so leaving takes the other route than in the tests above.
  AbandonAndExpectExit();
}

// Each box's help lines, in item order, as the selection moves down from
// the first item (and back round to it).
struct HelpWalk {
  // Becomes the last part of the test's name, so it must be unique among the walks and made of
  // letters, digits or underscores; GoogleTest rejects other characters and repeated names.
  const char* box;
  // One hot letter for each box to open: "gdf" is Global, Defaults, Frame. The last letter opens
  // the box whose lines are checked.
  const char* keys;  // from the bar, after Esc
  // Must not be empty, as the walk takes its index modulo the size. A leading blank is part of the
  // text: in Defaults the first three lines begin with one and the other five do not, so evening
  // them out here would no longer match the screen.
  std::vector<std::string> help;
};

// GoogleTest finds this function by the argument's type when it prints a parameter, so it must
// stay in the namespace of HelpWalk. Without it a failure would print the struct's raw bytes and
// not the box's name.
void PrintTo(const HelpWalk& w, std::ostream* os) { *os << w.box; }

// Used by both the default and the submenu walk, so the two boxes are held to the same wording.
// The order is that of the numbered entries on screen: the third line belongs to "3 none". The
// list stands above kHelpWalks because that table copies it while the program starts.
const std::vector<std::string> kFrameHelp = {
    " Select double bar border",
    " Select single bar border",
    " Select no border (Lotus style menus)",
    " Select double bar border to attach to pulldown menu",
    " Select single bar border to attach to pulldown menu",
    " Select mixed bar border",
    " Select mixed bar border to attach to pulldown menu"};
// The shortest walk: two lines give three checks with two presses of Down between them.
const std::vector<std::string> kOrientationHelp = {" Menus scroll horizontally",
                                                   " Menus scroll vertically"};

// The lines are in the order the selection meets them, not one for each screen row: File's box has
// five rows but four lines here, since the blank row between Write lib and Pack lib is stepped
// over. A new command needs its line at the matching place, or every check after it fails by one.
const HelpWalk kHelpWalks[] = {
    {"Global", "g",
     {" Browse the menu and select the current item to edit",
      " Create a new menu. Be sure to save any existing menu first",
      " Select default colors, frame, orientation and help row",
      " Redraw screen if it becomes corrupted", " Show information about menu system",
      " Sequentially renumber all menu item keys"}},
    {"Defaults", "gd",
     {" Choose default type of frame for submenus", " Select default row to display help",
      " Select default orientation - horizontal or vertical",
      "Select whether menus explode by default", "Select whether menus are shadowed by default",
      "Select delay (ms) between explosion stages", "Toggle color mapping",
      "Restore default settings to original values"}},
    {"DefaultFrames", "gdf", kFrameHelp},
    {"DefaultOrientation", "gdo", kOrientationHelp},
    {"Submenu", "s",
     {" Add a new submenu to the current item",
      " Change screen position of submenu and all descendents",
      " Change color, frame, orientation, etc. of current submenu", " Edit title string for menu",
      " Change the screen position of a single submenu", " Change the dimensions of the submenu",
      " Delete all descendents of the current item"}},
    {"Settings", "ss",
     {" Choose type of frame for this submenu", " Select row to display help",
      " Select orientation of menu - horizontal or vertical", "Toggle whether menu explodes",
      "Toggle whether menu is shadowed"}},
    {"SubmenuFrames", "ssf", kFrameHelp},
    {"SubmenuOrientation", "sso", kOrientationHelp},
    {"Item", "i",
     {" Add a new item to the current submenu", " Edit the name of the current item",
      " Adjust the position of the current item", " Adjust the order of the current item",
      " Modify numeric key value returned when item is selected",
      " Edit the help line or Exec Cmd for the current item",
      " Change the selection character for the current item", " Remove the current item"}},
    {"File", "f",
     {" Read a menu from a menu library", " Write the current menu to a menu library",
      " Pack an existing menu library, removing obsolete menus", " Quit the Kestrova menu maker"}},
};

// Takes WithParamInterface rather than TestWithParam because CommandMenuScreen already derives
// from GoogleTest's Test class, and TestWithParam would bring in a second copy of it.
class CommandMenuHelp : public CommandMenuScreen, public ::testing::WithParamInterface<HelpWalk> {};

// For n lines there are n + 1 checks and n presses of Down. Global with its six lines is checked
// seven times, the last time back on Choose.
TEST_P(CommandMenuHelp, ShowsEachItemsHelpLineInOrder) {
  // A reference to GoogleTest's own copy of the parameter, not a new copy of the strings.
  const HelpWalk& w = GetParam();
  // Without an item some commands are not offered and the walk would start in the wrong place:
  // Global would open on Defaults, the third of its lines, and the first check would fail.
  AddAnItem();
  // The keys are sent as one string with no check between the letters. If a box on the way fails
  // to open, the first help line checked is the one that shows it.
  host.Key(keys::kEsc).TypeText(w.keys);
  // The bound is inclusive on purpose: the extra round looks at the selection after it has
  // wrapped.
  for (std::size_t i = 0; i <= w.help.size(); ++i) {
    const std::string want = w.help[i % w.help.size()];
    // want and i are captured by copy, as both change or end with the loop's round and the check
    // may run later than that. EXPECT_TRUE reports just false, so the row really shown is added to
    // the message. The number counts from 1, and the check after the wrap is named one past the
    // last item.
    Expect([this, want, i] { EXPECT_TRUE(HelpRowIs(want)) << "item " << i + 1 << ": " << host.Row(25); });
    // Leaves out the press after the last check, which would move the selection with nothing left
    // to look at.
    if (i < w.help.size()) host.Key(keys::kDown);
  }
  // Ends from inside the box being walked, which for some walks is the third level of the command
  // menu, with the added item still unsaved.
  AbandonAndExpectExit();
}

// The lambda names each test after its box, so a single one can be chosen with a filter on, say,
// SubmenuFrames, where the default names would be plain numbers that shift when a walk is
// inserted.
INSTANTIATE_TEST_SUITE_P(Boxes, CommandMenuHelp, ::testing::ValuesIn(kHelpWalks),
                         [](const auto& info) { return std::string(info.param.box); });

// The bar's own help lines, walking right along it.
TEST_F(CommandMenuScreen, TheBarShowsEachPullDownsHelpLine) {
  // Submenu cannot be chosen in the empty state, and the walk along the bar expects to stop on it.
  AddAnItem();
  // Opening Global and closing it again puts the bar's selection on its leftmost entry. A single
  // Esc would leave it on Item, the pull-down that was open, and the first line checked would be
  // the third one below.
  host.Key(keys::kEsc).TypeText("g").Key(keys::kEsc);
  // Left to right along the bar: Global, Submenu, Item, File. These lines belong to the bar's own
  // entries and show while no pull-down is open; an open box shows the line of its selected item
  // instead.
  for (const char* want :
       {" Create a new menu, choose item to edit, or select default settings",
        " Add, move or remove a submenu, or change current submenu settings",
        " Add, move, edit or remove a menu item",
        " Read or write menus to disk, or quit the menu maker"}) {
    // Copying want copies a pointer, which is enough: it points to a string literal, and those
    // last for the whole program.
    Expect([this, want] { EXPECT_TRUE(HelpRowIs(want)) << host.Row(25); });
    // Also pressed after File, the last entry, with no check behind it, so whether the bar wraps
    // round is not tested here.
    host.Key(keys::kRight);
  }
  // Leaves from the bar with no pull-down open, the one test in this file that exits from there.
  AbandonAndExpectExit();
}

}  // namespace
}  // namespace tdms
