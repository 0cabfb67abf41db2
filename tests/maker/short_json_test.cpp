// The short JSON form against the maker itself: each document's menu is
// made once by menulib's reader and once by typing the same items into the
// maker (Item Add, Submenu Add, Write lib), and the two libraries must be
// the same bytes, so that both agree on every start value, every key given
// and every box's place and size.
#include <string>
#include <vector>

#include "engine/menu_json.h"
#include "library_cmds_fixture.h"

namespace tdms {
namespace {

struct ShortItem {
  std::string name, help;
  std::vector<ShortItem> child;  // only the last item of a box has one here
};

struct ShortCase {
  const char* what;
  bool horizontalRoot;
  std::vector<ShortItem> items;
};

std::string Quoted(const std::string& s) { return JsonText(s); }

std::string ItemsJson(const std::vector<ShortItem>& items) {
  std::string out = "[";
  for (const ShortItem& it : items) {
    if (out.size() > 1) out += ",";
    out += "{\"name\":" + Quoted(it.name);
    if (!it.help.empty()) out += ",\"help\":" + Quoted(it.help);
    if (!it.child.empty()) out += ",\"items\":" + ItemsJson(it.child);
    out += "}";
  }
  return out + "]";
}

// A chain of boxes, each under the last item of the one before.
std::vector<ShortItem> Chain(int depth, int width) {
  std::vector<ShortItem> items;
  for (int i = 0; i < 2; ++i) items.push_back({std::string(std::size_t(width), char('a' + depth % 26)), "", {}});
  if (depth > 1) items.back().child = Chain(depth - 1, width);
  return items;
}

std::vector<ShortCase> Cases() {
  std::vector<ShortItem> many;
  for (int i = 0; i < 26; ++i) many.push_back({"Entry " + std::to_string(i), i % 3 ? "" : "help " + std::to_string(i), {}});
  return {
      {"a vertical root", false, {{"File", "Open files", {}}, {" Edit", "", {}}, {"   ", "blanks only", {}}}},
      {"a bar with a pull-down", true,
       {{" File ", "", {}}, {" Edit ", "", {}}, {" Help ", "", {{"About", "who", {}}, {"Index", "", {}}}}}},
      {"a chain down to the screen's corner", false, Chain(9, 8)},
      {"a bar of wide items with a chain", true, Chain(5, 30)},
      {"more items than rows", false, many},
  };
}

class ShortJsonTest : public LibraryCmdsTest {
 protected:
  // A bar is made by turning the box horizontal once its first item is in
  // (Submenu, Settings, Orientation, Horizontal).
  void AddItems(const std::vector<ShortItem>& items, bool horizontal = false) {
    for (const ShortItem& it : items) {
      host.Key(keys::Ctrl('i')).TypeText(it.name).Key(keys::kEnter);
      host.TypeText(it.help).Key(keys::kEnter);
      if (horizontal && &it == &items.front()) host.Key(keys::kLeft).TypeText("soh");
    }
    if (!items.empty() && !items.back().child.empty()) {
      host.Key(keys::Ctrl('s'));
      AddItems(items.back().child);
    }
  }
};

TEST_F(ShortJsonTest, TheShortFormLaysOutMenusAsTheMakerDoes) {
  const std::vector<ShortCase> cases = Cases();
  // One maker session per case, one after another: New between them.
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const ShortCase& c = cases[n];
    if (n > 0) host.Key(keys::Ctrl('n'));
    AddItems(c.items, c.horizontalRoot);
    host.Key(keys::Ctrl('w'));
    host.Key(keys::Ctrl('y'));  // clear the proposed name
    host.TypeText("M" + std::to_string(n) + ".LIB").Key(keys::kEnter);
    Expect([&] { EXPECT_TRUE(HelpRowIs("Menu written. Press <Esc> to continue")) << c.what; });
    host.Key(keys::kEsc);
  }
  QuitAndExpectExit();

  for (std::size_t n = 0; n < cases.size(); ++n) {
    const ShortCase& c = cases[n];
    SCOPED_TRACE(c.what);
    std::string doc = "{\"items\":" + ItemsJson(c.items) + (c.horizontalRoot ? ",\"orientation\":\"horizontal\"" : "") + "}";
    std::string error;
    const std::string lib = "J" + std::to_string(n) + ".LIB";
    ASSERT_TRUE(LoadLibraryJson(doc, lib, nullptr, error)) << error;
    EXPECT_EQ(Bytes(lib), Bytes("M" + std::to_string(n) + ".LIB")) << doc;
  }
}

}  // namespace
}  // namespace tdms
