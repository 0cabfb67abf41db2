/*
 * Turns a menu into a picture by running the real choice loop on a scripted host. A path is parsed
 * into steps, the steps are resolved against the item records, and the matching keys are queued,
 * followed by a snapshot request and enough Esc keys to end the loop. PictureLibraryMenu ties this
 * together and depends on the order: reset the engine, read the menu, picture it, dispose of it.
 * The three converters work only from the snapshot, a row-by-row array of words with the character
 * in the low byte and the attribute in the high byte, so they can run after the menu is gone.
 */
#include "engine/menu_picture.h"

#include <cstdio>

#include "effects/window_effects.h"
#include "engine/menu_choice.h"
#include "engine/menu_draw.h"
#include "engine/library_io.h"
#include "engine/reset.h"
#include "platform/cp437.h"
#include "platform/pc.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_output.h"
#include "screen/screen.h"
#include "util/command_keys.h"
#include "util/strings.h"

namespace tdms {

namespace {

// Nth item (from 1) in list order, or nil.
ItemDesc* NthItem(const SubMenuDesc& s, int n) {
  // A number past the end runs off to nil; one below 1 skips the loop and is refused at the
  // return.
  ItemDesc* it = s.FirstItem;
  for (int i = 1; it != nullptr && i < n; ++i) it = it->Next;
  return n >= 1 ? it : nullptr;
}

// The item a typed character chooses, by the choice loop's rule: the first
// selectable item whose selection character matches, case aside.
ItemDesc* ItemOfChar(const SubMenuDesc& s, Byte ch) {
  for (ItemDesc* it = s.FirstItem; it != nullptr; it = it->Next) {
    if (!it->Selectable || it->SelectPos == 0) continue;
    std::string name = StringFromHeap(it->Name);
    // The selection position may lie beyond the name; skipping the item keeps the index below in
    // range.
    if (it->SelectPos > name.size()) continue;
    if (Upcase(Byte(name[it->SelectPos - 1])) == Upcase(ch)) return it;
  }
  return nullptr;
}

std::string StepName(const std::string& pathText, std::size_t k) {
  return "--open " + pathText + ": step " + std::to_string(k + 1);
}

std::string CharText(Byte c) { return Cp437ToUtf8(std::string(1, char(c))); }

void AppendEscaped(Byte c, std::string& out) {
  if (c == '&') out += "&amp;";
  else if (c == '<') out += "&lt;";
  else if (c == '>') out += "&gt;";
  else if (c == 0 || c == ' ') out += ' ';
  else AppendCp437Utf8(c, out);
}

std::string HexColour(int c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06x", unsigned(PcColourRgb(c)));
  return buf;
}

}  // namespace

void StartPictureScreen(const PictureScreen& screen) {
  SetActiveHost(nullptr);
  const Byte rows = Byte(screen.rows);
  ResetEngine(MachineFor(screen.mono, rows), rows, false);
  StartEngine();
}

bool ParseOpenPath(const std::string& path, std::vector<OpenStep>& steps, std::string& error) {
  steps.clear();
  if (path.empty()) return true;
  std::size_t start = 0;
  for (std::size_t k = 0;; ++k) {
    // "2.1.x" gives number 2, number 1 and character x. A trailing dot, as in "2.", leaves an
    // empty second step and is refused.
    std::size_t dot = path.find('.', start);
    std::string step = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    OpenStep s;
    bool digits = !step.empty() && step.find_first_not_of("0123456789") == std::string::npos;
    std::string cp;
    if (step.empty()) {
      error = StepName(path, k) + " is empty";
      return false;
    } else if (digits) {
      // Five digits at most, so stoi cannot overflow an int; leading zeros count towards the five.
      if (step.size() > 5) {
        error = StepName(path, k) + ": no item " + step;
        return false;
      }
      s.number = std::stoi(step);
    } else if (Utf8ToCp437(step, cp) && cp.size() == 1 && Byte(cp[0]) >= 0x20 && Byte(cp[0]) < 0x80) {
      // Digits were taken above and the dot separates steps, so neither can be a selection
      // character here.
      s.byNumber = false;
      s.selectChar = Byte(cp[0]);
    } else {
      error = StepName(path, k) + " (" + step + ") is neither an item number nor a selection character";
      return false;
    }
    steps.push_back(s);
    if (dot == std::string::npos) return true;
    start = dot + 1;
  }
}

bool PictureMenu(Menu m, const std::vector<OpenStep>& steps, const std::string& pathText,
                 ScreenSnapshot& shot, std::string& error) {
  if (m == nullptr || m->Root == nullptr) {
    error = "the menu has no submenu to show";
    return false;
  }
  // The keys a user presses, found on the records first so that a step
  // that names nothing draws nothing.
  HeadlessHost host;
  SubMenuDesc* s = m->Root;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const OpenStep& step = steps[k];
    ItemDesc* target = nullptr;
    if (step.byNumber) {
      target = NthItem(*s, step.number);
      if (target == nullptr) {
        error = StepName(pathText, k) + ": no item " + std::to_string(step.number) + " in that submenu";
        return false;
      }
      if (!target->Selectable) {
        error = StepName(pathText, k) + ": item " + std::to_string(step.number) + " cannot be chosen";
        return false;
      }
      // Home goes to the first selectable item, each move to the next one.
      host.Key(keys::kHome);
      const Word next = s->Orientation == Horizontal ? keys::kRight : keys::kDown;
      // Unselectable items are passed over without a key. With items 1 to 4 and item 2 disabled,
      // reaching 4 takes Home to item 1 and two moves, for items 1 and 3.
      for (ItemDesc* it = s->FirstItem; it != target; it = it->Next)
        if (it->Selectable) host.Key(next);
      host.Key(keys::kEnter);
    } else {
      target = ItemOfChar(*s, step.selectChar);
      if (target == nullptr) {
        error = StepName(pathText, k) + ": no item with the selection character " + CharText(step.selectChar);
        return false;
      }
      host.Key(keys::OfChar(step.selectChar));
    }
    // The last step must open a submenu too, not only those on the way.
    if (target->Child == nullptr) {
      error = StepName(pathText, k) + ": \"" + Cp437ToUtf8(StringFromHeap(target->Name)) + "\" opens no submenu";
      return false;
    }
    s = target->Child;
  }

  // Exit keys only end a choice, and a key of the path could be one.
  const CharSet exits = m->ExitKeys;
  // No return stands between here and the line that puts the set back; keep it so, or the menu
  // loses its exit keys.
  SetMenuExitKeys(m, CharSet{});
  SetMenuDelay(m, 0);
  bool taken = false;
  // Queued after the opening keys and before the Esc keys, so it sees the deepest submenu still
  // open. If the loop ends earlier, taken stays false.
  host.Check([&] {
    shot = host.Snapshot();
    taken = true;
  });
  // Esc closes each open level and then ends the choice on the root.
  for (std::size_t k = 0; k <= steps.size(); ++k) host.Key(keys::kEsc);
  RunHeadless(host, [&] {
    Byte selectKey = 0;
    MenuChoice(m, selectKey);
  });
  EraseMenu(m, false);
  SetMenuExitKeys(m, exits);
  if (!taken) {
    error = MenuErrorCode == 1 ? "not enough memory to draw the menu" : "the menu could not be drawn";
    return false;
  }
  return true;
}

bool PictureLibraryMenu(const std::string& libName, const std::string& menuName,
                        const PictureScreen& screen, const std::string& path,
                        ScreenSnapshot& shot, MenuStatusCode& status, std::string& error) {
  status = MenuOk;
  std::vector<OpenStep> steps;
  // Parsed before the engine is reset, so a malformed path disturbs nothing and returns with
  // status MenuOk.
  if (!ParseOpenPath(path, steps, error)) return false;
  StartPictureScreen(screen);
  Menu m = ReadMenu(libName, menuName, nullptr);
  // Reading the status also clears it, and DisposeMenu does nothing while it is set. The same
  // holds for the call after PictureMenu.
  status = MenuStatus();
  if (status != 0) {
    DisposeMenu(m);
    return false;
  }
  bool ok = PictureMenu(m, steps, path, shot, error);
  MenuStatus();
  DisposeMenu(m);
  return ok;
}

std::string PictureText(const ScreenSnapshot& shot) {
  std::string out;
  for (int r = 0; r < shot.rows; ++r) {
    const Word* row = shot.cells.data() + std::size_t(r) * shot.columns;
    // Attributes are ignored, so a coloured blank tail is cut as well. A wholly blank row becomes
    // an empty line, which keeps one line per row.
    int end = shot.columns;
    while (end > 0 && (Byte(row[end - 1]) == ' ' || Byte(row[end - 1]) == 0)) --end;
    for (int c = 0; c < end; ++c) AppendCp437Utf8(Byte(row[c]), out);
    out += '\n';
  }
  return out;
}

std::string PictureAnsi(const ScreenSnapshot& shot, bool mono) {
  std::string out;
  for (int r = 0; r < shot.rows; ++r) {
    const Word* row = shot.cells.data() + std::size_t(r) * shot.columns;
    // Each row ends in a reset, so its first cell must write its look in full; after that only a
    // change writes one.
    bool first = true;
    TerminalLook last{};
    for (int c = 0; c < shot.columns; ++c) {
      const TerminalLook k = TerminalLookOf(Byte(row[c] >> 8), mono);
      if (first || k.fg != last.fg || k.bg != last.bg || k.blink != last.blink ||
          k.underline != last.underline) {
        // The leading 0 drops blink and underline of the previous look, which are then added again
        // only if this one has them.
        out += "\x1b[0;" + std::to_string(AnsiColourCode(k.fg, false)) + ";" +
               std::to_string(AnsiColourCode(k.bg, true));
        if (k.blink) out += ";5";
        if (k.underline) out += ";4";
        out += "m";
        last = k;
        first = false;
      }
      const Byte ch = Byte(row[c]);
      if (ch == 0 || ch == ' ')
        out += ' ';
      else
        AppendCp437Utf8(ch, out);
    }
    out += "\x1b[0m\n";
  }
  return out;
}

std::string PictureHtml(const ScreenSnapshot& shot, bool mono, const std::string& title) {
  std::string t;
  // Works on single bytes of UTF-8: the bytes of longer characters are all 0x80 or above and
  // cannot match these three.
  for (char c : title) {
    if (c == '&') t += "&amp;";
    else if (c == '<') t += "&lt;";
    else if (c == '>') t += "&gt;";
    else t += c;
  }
  const std::string cols = std::to_string(shot.columns), rows = std::to_string(shot.rows);
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + t +
      "</title>\n<style>\n"
      "body{margin:0;padding:8px;background:#202020}\n"
      // One grid cell per screen cell, whatever widths the font's glyphs have.
      ".screen{display:grid;grid-template-columns:repeat(" + cols + ",1ch);grid-auto-rows:1.2em;"
      "width:" + cols + "ch;font:16px/1.2em \"DejaVu Sans Mono\",\"Liberation Mono\",monospace;"
      "white-space:pre}\n"
      ".screen span{display:block;overflow:hidden;text-align:center}\n";
  for (int c = 0; c < 16; ++c) out += ".f" + std::to_string(c) + "{color:" + HexColour(c) + "}\n";
  for (int c = 0; c < 16; ++c)
    out += ".b" + std::to_string(c) + "{background-color:" + HexColour(c) + "}\n";
  out +=
      ".u{text-decoration:underline}\n"
      ".k{animation:blink 1s step-end infinite}\n"
      "@keyframes blink{50%{color:transparent}}\n"
      "</style>\n</head>\n<body>\n<div class=\"screen\" data-columns=\"" + cols + "\" data-rows=\"" +
      rows + "\">\n";
  for (int r = 0; r < shot.rows; ++r) {
    const Word* row = shot.cells.data() + std::size_t(r) * shot.columns;
    // The spans carry no position: the grid fills row by row, so each screen row must give exactly
    // shot.columns of them, blanks included.
    for (int c = 0; c < shot.columns; ++c) {
      const TerminalLook k = TerminalLookOf(Byte(row[c] >> 8), mono);
      out += "<span class=\"f" + std::to_string(k.fg) + " b" + std::to_string(k.bg);
      if (k.blink) out += " k";
      if (k.underline) out += " u";
      out += "\">";
      AppendEscaped(Byte(row[c]), out);
      out += "</span>";
    }
    // White space alone between grid items makes no item, so this line break does not shift the
    // cells.
    out += '\n';
  }
  out += "</div>\n</body>\n</html>\n";
  return out;
}

}  // namespace tdms
