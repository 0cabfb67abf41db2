// Menus through JSON: the text the dump prints loads back into the same
// library bytes; every kind of bad JSON or unstorable tree is refused with
// the path of the fault and leaves the library as it was, also when a write
// or an allocation fails part-way.
#include "engine/menu_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/library_test_util.h"
#include "platform/dos_files.h"
#include "util/heap.h"

namespace tdms {
namespace {

using namespace libtest;

// The library as `menulib dump --json` shows it: version and live menus.
std::string LibraryAsJson(const std::string& lib) {
  // Live entries are dumped in slot order and the version follows the record size, so a reload can
  // fill the same slots with records of the same size. The checks are EXPECTs because ASSERT
  // cannot be used in a function that returns a value.
  LibraryDirectory dir;
  LongInt size = 0;
  EXPECT_EQ(ReadLibraryDirectory(lib, dir, size), 0);
  std::string out = "{\"version\":" + std::to_string(RecordSizeOf(dir) == RecordSizeV1 ? 1 : 2) +
                    ",\"menus\":{";
  bool first = true;
  for (int i = 1; i <= LibEntryCount; ++i) {
    if (EntryStateOf(dir, i) != EntryState::Live) continue;
    Menu m = ReadMenu(lib, EntryName(dir, i), nullptr);
    EXPECT_EQ(MenuStatus(), 0);
    out += (first ? "" : ",") + JsonText(EntryName(dir, i)) + ":" + MenuJson(m);
    first = false;
    // Each menu read is released within its own round. The allocation test calls this function and
    // later expects no heap blocks in use.
    DisposeMenu(m);
  }
  return out + "}}";
}

class MenuJsonTest : public LibraryTest {
 protected:
  // An empty version 1 library is just its directory, so the bytes of a fresh one are written
  // straight to the file. Menus stored in that file afterwards keep it at version 1.
  void WriteV1Library(const std::string& lib) {
    LibraryDirectory dir = NewDirectory(RecordSizeV1);
    Spit(lib, std::string(reinterpret_cast<const char*>(dir.Bytes.data()), LibDirectorySize));
  }

  // A library of several menus: the sample tree, every code page 437
  // character in texts (0 included) and a menu name with odd characters.
  void WriteRichLibrary(const std::string& lib) {
    Menu a = BuildSample();
    WriteMenu(a, lib, "100");
    DisposeMenu(a);
    Menu b = NewMenu(CharSet{}, nullptr);
    // The explicit length 3 is needed because the title holds a NUL byte; without it the string
    // would end after the first character.
    SubMenu(4, 4, 0, Vertical, kDouble, kColorsB, std::string("\x01\x00\xFF", 3));
    // Two items of 128 characters each cover codes 0 to 255: part 0 takes 0 to 127, part 1 takes
    // 128 to 255. The item name gets the first 64 of its half and the last argument gets all 128.
    for (int part = 0; part < 2; ++part) {
      std::string text;
      for (int c = part * 128; c < part * 128 + 128; ++c) text += char(c);
      MenuItem(text.substr(0, 64), Byte(part + 1), 0, part, text);
    }
    PopSublevel();
    ResetMenu(b);
    // The name mixes two bytes above 7Fh, which take several bytes in UTF-8, with a space, a quote
    // and a backslash. The last two must be escaped in the JSON, so the name tests the member key
    // as well as the values.
    WriteMenu(b, lib, std::string("\x80\xE1 \"\\", 5));
    DisposeMenu(b);
    // A failed ASSERT here returns from this helper only; the calling test is marked as failed but
    // goes on.
    ASSERT_EQ(MenuStatus(), 0);
  }
};

TEST_F(MenuJsonTest, DumpThenLoadGivesTheSameBytes) {
  WriteRichLibrary("RICH.LIB");
  WriteV1Library("OLD.LIB");
  Menu m = BuildSample();
  // A version 1 library keeps colours 6 and 7 only as derived values.
  m->Root->Colors.DisabledColor = m->Root->Colors.BodyColor;
  // With colour 6 set equal to the body colour and colour 7 set to 0, the tree holds just what
  // version 1 can give back, so nothing is lost before the dump is compared.
  m->Root->Colors.ShadowColor = 0;
  WriteMenu(m, "OLD.LIB", "100");
  DisposeMenu(m);
  Menu tagged = BuildTagged("only");
  WriteMenu(tagged, "ONE.LIB", "X");
  DisposeMenu(tagged);
  ASSERT_EQ(MenuStatus(), 0);

  for (const char* lib : {"RICH.LIB", "OLD.LIB", "ONE.LIB"}) {
    SCOPED_TRACE(lib);
    const std::string json = LibraryAsJson(lib);
    std::string error;
    ASSERT_TRUE(LoadLibraryJson(json, "COPY.LIB", nullptr, error)) << error;
    // Comparing whole files is stricter than comparing trees, since it also covers the directory,
    // the slot order and the record layout.
    EXPECT_EQ(Slurp("COPY.LIB"), Slurp(lib));
    // And the copy dumps to the same text.
    EXPECT_EQ(LibraryAsJson("COPY.LIB"), json);
    // A load adds to a library that already exists, so the copy of one round must go before the
    // next, or its menus and version would carry over.
    DosDelete("COPY.LIB");
  }
}

TEST_F(MenuJsonTest, MenuNameChoosesOrRenames) {
  Menu a = BuildTagged("first");
  Menu b = BuildTagged("second");
  WriteMenu(a, "TWO.LIB", "ONE");
  WriteMenu(b, "TWO.LIB", "TWO");
  DisposeMenu(a);
  DisposeMenu(b);
  const std::string two = LibraryAsJson("TWO.LIB");
  std::string error;

  // The lower-case name must find the menu stored as TWO, so names are matched without regard to
  // case.
  const std::string pick = "two";
  ASSERT_TRUE(LoadLibraryJson(two, "PICK.LIB", &pick, error)) << error;
  EXPECT_EQ(ReadBack("PICK.LIB", "TWO"), ReadBack("TWO.LIB", "TWO"));
  LibraryDirectory dir;
  LongInt size;
  ReadLibraryDirectory("PICK.LIB", dir, size);
  // Slot 2 still being free shows that the menu not picked was left out, not stored behind the
  // chosen one.
  EXPECT_EQ(EntryStateOf(dir, 2), EntryState::Free);

  // With two menus in the document an unmatched name is an error. Renaming, as tested below,
  // applies when the document holds a single menu.
  const std::string absent = "NONE";
  EXPECT_FALSE(LoadLibraryJson(two, "PICK.LIB", &absent, error));
  EXPECT_NE(error.find("no menu named NONE"), std::string::npos) << error;

  // A JSON of one menu is stored under the name given.
  Menu c = BuildTagged("third");
  WriteMenu(c, "SOLO.LIB", "100");
  DisposeMenu(c);
  const std::string renamed = "MAIN";
  ASSERT_TRUE(LoadLibraryJson(LibraryAsJson("SOLO.LIB"), "PICK.LIB", &renamed, error)) << error;
  EXPECT_EQ(ReadBack("PICK.LIB", "MAIN"), ReadBack("SOLO.LIB", "100"));
}

// A valid one-menu JSON; each case below breaks one thing in it.
std::string Base(const std::string& item = "", const std::string& sub = "", const std::string& top = "",
                 const std::string& menu = "") {
  // The arguments are spliced in after existing members, so each must bring its own leading comma.
  // For example, a sub of ,"top":2 gives the root box a second "top", while a top of ,"extra":1
  // adds a member beside "version".
  return "{\"version\":2" + top + ",\"menus\":{\"100\":{\"exitKeys\":[13]" + menu +
         ",\"root\":{\"left\":1,\"top\":1,\"right\":30,\"bottom\":3,\"helpRow\":25,"
         "\"orientation\":\"horizontal\",\"frame\":[201,200,187,188,205,186],"
         "\"colors\":[14,46,3,30,11,14,25,120],\"header\":null,\"exploding\":false,"
         "\"shadowed\":true,\"noisy\":false,\"explodeDelay\":15" +
         sub + ",\"items\":[{\"name\":\" File \",\"pos\":2,\"selectPos\":2,\"key\":1,\"help\":\"h\"" + item +
         ",\"child\":null}]}}}}";
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  // Just the first match is replaced. A pattern that is not found fails the test, since the case
  // would otherwise run on the unbroken document and prove nothing.
  std::size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// Builds a chain of boxes with one item each, every box being the child of the item before it.
// Nested(2) is a box whose item holds a second box, whose item has a null child. The closing text
// mirrors the opening one level at a time. "version" is left out, which the loader accepts.
std::string Nested(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "{\"left\":1,\"top\":1,\"right\":9,\"bottom\":3,\"helpRow\":0,\"orientation\":\"vertical\","
            "\"frame\":[255,255,255,255,255,255],\"colors\":[1,2,3,4,5,6,7,8],\"header\":null,"
            "\"exploding\":false,\"shadowed\":false,\"noisy\":false,\"explodeDelay\":0,"
            "\"items\":[{\"name\":\"x\",\"pos\":1,\"selectPos\":0,\"key\":1,\"help\":\"\",\"child\":";
    close += "}]}";
  }
  return "{\"menus\":{\"DEEP\":{\"exitKeys\":[],\"root\":" + open + "null" + close + "}}}";
}

std::string AllExitKeys() {
  std::string keys;
  // The list runs from 0 to 255, which is 256 keys and so one more than the limit of 255.
  for (int c = 0; c < 256; ++c) keys += (c ? "," : "") + std::to_string(c);
  return Replace(Base(), "\"exitKeys\":[13]", "\"exitKeys\":[" + keys + "]");
}

std::string ElevenMenus() {
  std::string menus;
  const std::string one = Base().substr(Base().find("{\"exitKeys\""));
  const std::string body = one.substr(0, one.size() - 2);  // drop the closing "}}"
  // The names run from M0 to M10, so the eleventh menu, the first over the limit of 10, is the one
  // the expected message names.
  for (int i = 0; i < 11; ++i) menus += (i ? "," : "") + std::string("\"M") + std::to_string(i) + "\":" + body;
  return "{\"menus\":{" + menus + "}}";
}

// The deepest tree the library reader takes goes through JSON and back;
// one level more is refused by both.
TEST_F(MenuJsonTest, TheDeepestTreeALibraryHoldsRoundTrips) {
  Menu m = NewMenu(CharSet{}, nullptr);
  // No level is popped inside the loop, so each new box hangs under the item added just before it.
  // The remainders keep the coordinates small, with columns from 1 to 50 and rows from 1 to 20,
  // while still varying from level to level.
  for (int level = 0; level < MaxLibraryDepth; ++level) {
    SubMenu(Byte(1 + level % 50), Byte(1 + level % 20), 0, level % 2 ? Horizontal : Vertical, kDouble, kColorsB,
            "level " + std::to_string(level));
    MenuItem(std::string(40, char('a' + level % 26)), 2, 1, level, "help " + std::to_string(level));
  }
  // One pop for each SubMenu call closes the whole chain before the menu is written.
  for (int level = 0; level < MaxLibraryDepth; ++level) PopSublevel();
  ResetMenu(m);
  WriteMenu(m, "DEEP.LIB", "DEEP");
  DisposeMenu(m);
  ASSERT_EQ(MenuStatus(), 0);
  Menu back = ReadMenu("DEEP.LIB", "DEEP", nullptr);
  ASSERT_EQ(MenuStatus(), 0) << "the reader must take the deepest tree";
  // The indented dump, as menulib prints it, too.
  const std::string indented = LibraryDumpJson(2, {}, {{"DEEP", back}}, true);
  DisposeMenu(back);
  std::string indentedError;
  ASSERT_TRUE(LoadLibraryJson(indented, "INDENTED.LIB", nullptr, indentedError)) << indentedError;
  // White space in the dump must not matter: the indented text has to give the same bytes as the
  // original library.
  EXPECT_EQ(Slurp("INDENTED.LIB"), Slurp("DEEP.LIB"));

  const std::string json = LibraryAsJson("DEEP.LIB");
  std::string error;
  ASSERT_TRUE(LoadLibraryJson(json, "COPY.LIB", nullptr, error)) << error;
  EXPECT_EQ(Slurp("COPY.LIB"), Slurp("DEEP.LIB"));
  EXPECT_TRUE(LoadLibraryJson(Nested(MaxLibraryDepth), "NESTED.LIB", nullptr, error)) << error;
  // This pins the limit from both sides. The table of bad cases uses Nested(65) with a message
  // naming 64 levels, so the two must be changed together.
  EXPECT_FALSE(LoadLibraryJson(Nested(MaxLibraryDepth + 1), "NESTED2.LIB", nullptr, error));
}

struct BadCase {
  const char* what;
  std::string json;
  std::string message;  // a part of the message, the JSON path first
};

std::vector<BadCase> BadCases() {
  // A menu name such as 100 appears in brackets and quotes in a path, while one that reads as a
  // plain identifier appears after a dot, as in $.menus.M10. The expected messages depend on this.
  const std::string path = "$.menus[\"100\"].root";
  // Numeric cases sit just past a limit: 65536 for a delay, 256 for a colour, 2147483648 for a
  // key. A text cut to 40 characters is reported at column 41, the place of the missing input. The
  // unknown member with an escape character expects it spelled out as \x1b, so a message never
  // carries the raw control byte. U+00A0 is the character that code page 437 holds at FFh.
  return {
      {"cut short", Base().substr(0, 40), "line 1, column 41: syntax error while parsing value - unexpected end of input"},
      {"not JSON", "menus", "$: line 1, column 1: syntax error while parsing value - invalid literal"},
      {"trailing text", Base() + "x", "$: line 1"},
      {"trailing comma", Replace(Base(), "[13]", "[13,]"), "$.menus[\"100\"].exitKeys[1]: line 1"},
      {"not an object", "[1,2]", "$: must be an object, not an array"},
      {"unknown member", Base("", "", ",\"extra\":1"), "$.extra: unknown member"},
      {"member twice", Base("", ",\"top\":2"), path + ".top: the member appears twice"},
      {"no menus", "{\"version\":2}", "$: the member \"menus\" is missing"},
      {"version 3", Replace(Base(), "\"version\":2", "\"version\":3"), "$.version: must be from 1 to 2"},
      {"key too big", Replace(Base(), "\"key\":1", "\"key\":2147483648"),
       path + ".items[0].key: must be from -2147483648 to 2147483647"},
      {"fraction", Replace(Base(), "\"pos\":2", "\"pos\":2.5"), path + ".items[0].pos: must be a whole number"},
      {"exponent", Replace(Base(), "\"left\":1", "\"left\":1e2"), path + ".left: must be a whole number"},
      {"negative byte", Replace(Base(), "\"top\":1", "\"top\":-1"), path + ".top: must be from 0 to 255"},
      {"delay too long", Replace(Base(), "\"explodeDelay\":15", "\"explodeDelay\":65536"),
       path + ".explodeDelay: must be from 0 to 65535"},
      {"five frame bytes", Replace(Base(), "[201,200,187,188,205,186]", "[201,200,187,188,205]"),
       path + ".frame: must hold 6 numbers, not 5"},
      {"colour 256", Replace(Base(), "[14,46,3,30,", "[14,46,3,256,"), path + ".colors[3]: must be from 0 to 255"},
      {"orientation", Replace(Base(), "\"horizontal\"", "\"diagonal\""), path + ".orientation: must be"},
      {"boolean as number", Replace(Base(), "\"noisy\":false", "\"noisy\":0"),
       path + ".noisy: must be a boolean, not a number"},
      {"header a number", Replace(Base(), "\"header\":null", "\"header\":5"),
       path + ".header: must be a string or null, not a number"},
      {"help missing", Replace(Base(), ",\"help\":\"h\"", ""), path + ".items[0]: the member \"help\" is missing"},
      {"name too long", Replace(Base(), "\" File \"", "\"" + std::string(256, 'n') + "\""),
       path + ".items[0].name: longer than 255 characters (256)"},
      {"no code page 437 form", Replace(Base(), "\" File \"", "\"\xE4\xB8\x80\""),
       path + ".items[0].name: the character U+4E00 has no code page 437 form"},
      {"not UTF-8", Replace(Base(), "\" File \"", "\"\xC3\x28\""), path + ".items[0].name: line 1"},
      {"lone surrogate", Replace(Base(), "\" File \"", "\"\\ud800\""), "surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF"},
      {"raw control character", Replace(Base(), "\" File \"", "\"a\tb\""), "must be escaped"},
      {"child an array", Replace(Base(), "\"child\":null", "\"child\":[]"),
       path + ".items[0].child: must be an object or null, not an array"},
      {"all 256 exit keys", AllExitKeys(), "$.menus[\"100\"].exitKeys: a library holds at most 255 exit keys"},
      {"menu name of 13", Replace(Base(), "\"100\"", "\"ABCDEFGHIJKLM\""), "$.menus.ABCDEFGHIJKLM: a menu name has at most 12 characters, not 13"},
      {"menu name FFh alone", Replace(Base(), "\"100\"", "\"\\u00a0\""), "the name FFh alone marks an obsolete entry"},
      {"NUL in a menu name", Replace(Base(), "\"100\"", "\"A\\u0000\""), "cannot hold a NUL byte"},
      {"escape sequence in a member", Replace(Base(), "\"noisy\"", "\"\\u001b[2J\""), "root[\"\\x1b[2J\"]: unknown member"},
      {"empty menu name", Replace(Base(), "\"100\"", "\"\""), "$.menus[\"\"]: a menu name cannot be empty"},
      {"too deep", Nested(65), "submenus nested deeper than 64 levels"},
      {"eleven menus", ElevenMenus(), "$.menus.M10: a library holds at most 10 menus"},
  };
}

TEST_F(MenuJsonTest, BadJsonIsRefusedWithItsPathAndTheLibraryStaysAsItWas) {
  Menu m = BuildSample();
  WriteMenu(m, "KEEP.LIB", "100");
  DisposeMenu(m);
  ASSERT_EQ(MenuStatus(), 0);
  const std::string before = Slurp("KEEP.LIB");

  std::string error;
  // This is the control case: if the unbroken document did not load, the refusals below could come
  // from some cause other than the one each row names.
  ASSERT_TRUE(LoadLibraryJson(Base(), "FRESH.LIB", nullptr, error)) << "the base case must load: " << error;
  DosDelete("FRESH.LIB");

  for (const BadCase& c : BadCases()) {
    SCOPED_TRACE(c.what);
    error.clear();
    // Each bad document is tried twice, against a library that exists and against one that does
    // not. The first must keep its bytes and the second must not be created.
    EXPECT_FALSE(LoadLibraryJson(c.json, "KEEP.LIB", nullptr, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Slurp("KEEP.LIB"), before);
    EXPECT_FALSE(LoadLibraryJson(c.json, "NEW.LIB", nullptr, error));
    EXPECT_FALSE(LibraryExists("NEW.LIB")) << "a failed load made a library";
    // A refusal is reported through the returned text alone; the global error code must stay clear
    // for whatever runs next.
    EXPECT_EQ(MenuErrorCode, 0);
  }
}

TEST_F(MenuJsonTest, TwoNamesForOneEntryAreRefused) {
  std::string one = Base().substr(Base().find("{\"exitKeys\""));
  one = one.substr(0, one.size() - 2);
  std::string error;
  // The two keys differ as JSON members, so the check for repeated members does not catch them.
  // They clash because entry names ignore case, and the message blames the later one.
  EXPECT_FALSE(LoadLibraryJson("{\"menus\":{\"main\":" + one + ",\"MAIN\":" + one + "}}", "T.LIB", nullptr, error));
  EXPECT_EQ(error, "$.menus.MAIN: the same library entry as $.menus.main");
}

TEST_F(MenuJsonTest, VersionOneLibraryRefusesColoursItCannotKeep) {
  WriteV1Library("OLD.LIB");
  const std::string before = Slurp("OLD.LIB");
  std::string error;
  // The base document has 25 and 120 as colours 6 and 7. Version 1 would give back 3, which is
  // colour 2, and 0, so storing the tree would change it without notice.
  EXPECT_FALSE(LoadLibraryJson(Base(), "OLD.LIB", nullptr, error));
  // Calling rfind with position 0 tests that the message starts with this text.
  EXPECT_EQ(error.rfind("$.menus[\"100\"].root.colors: a version 1 library keeps no colours 6 and 7", 0), 0u) << error;
  EXPECT_EQ(Slurp("OLD.LIB"), before);
  // The same colours derived as version 1 derives them are fine.
  ASSERT_TRUE(LoadLibraryJson(Replace(Base(), "[14,46,3,30,11,14,25,120]", "[14,46,3,30,11,14,3,0]"), "OLD.LIB",
                              nullptr, error))
      << error;
  // The signature is a length byte, 0Ch, followed by its 12 characters, 13 bytes in all. It is
  // still version 1 although the document says version 2, so an existing library keeps its own
  // format.
  EXPECT_EQ(Slurp("OLD.LIB").substr(0, 13), std::string("\x0CKVRAMENULIB1", 13));
}

TEST_F(MenuJsonTest, EveryWriteFailingInTurnLeavesTheLibraryAsItWas) {
  Menu m = BuildSample();
  WriteMenu(m, "KEEP.LIB", "OLD");
  DisposeMenu(m);
  WriteRichLibrary("RICH.LIB");
  const std::string json = LibraryAsJson("RICH.LIB");
  const std::string before = Slurp("KEEP.LIB");
  bool loaded = false;
  // Round n makes write number n fail, until a load needs fewer than n writes and succeeds. The
  // bound of 200 stops the loop if that never happens.
  for (int n = 1; n < 200 && !loaded; ++n) {
    SCOPED_TRACE(n);
    InitDosFiles();
    DosFaults.failWrite = n;
    std::string error;
    loaded = LoadLibraryJson(json, "KEEP.LIB", nullptr, error);
    InitDosFiles();
    if (!loaded) {
      EXPECT_NE(error.find("write error"), std::string::npos) << error;
      // An ASSERT is used because later rounds compare against the same file; once it has changed,
      // their results would mean nothing.
      ASSERT_EQ(Slurp("KEEP.LIB"), before);
    }
  }
  // Tells a loop that ended with a good load from one that ran out of rounds.
  ASSERT_TRUE(loaded);
  EXPECT_EQ(ReadBack("KEEP.LIB", "100"), ReadBack("RICH.LIB", "100"));
  // The menu that was there before must still be readable beside the loaded ones.
  EXPECT_EQ(ReadBack("KEEP.LIB", "OLD").substr(0, 4), "keys");
}

TEST_F(MenuJsonTest, EveryAllocationFailingInTurnIsReportedAndLeaksNothing) {
  WriteRichLibrary("RICH.LIB");
  // The text is made before any fault is armed, so the failing allocation falls inside the load.
  const std::string json = LibraryAsJson("RICH.LIB");
  bool loaded = false;
  for (int n = 1; n < 400 && !loaded; ++n) {
    SCOPED_TRACE(n);
    HeapFailAfter(n);
    std::string error;
    loaded = LoadLibraryJson(json, "NEW.LIB", nullptr, error);
    // Turns the fault off before the checks, so they and the next round start with a working heap.
    HeapFailAfter(0);
    if (!loaded) {
      EXPECT_NE(error.find("not enough memory"), std::string::npos) << error;
      EXPECT_FALSE(LibraryExists("NEW.LIB"));
      // The count can be zero because the helpers above have released every menu they built or
      // read, so a block left here belongs to the failed load.
      EXPECT_EQ(HeapBlocksInUse(), 0);
    }
  }
  ASSERT_TRUE(loaded);
  // The load that gets through must match the source exactly, which also shows that the failed
  // rounds left nothing behind in the file.
  EXPECT_EQ(Slurp("NEW.LIB"), Slurp("RICH.LIB"));
}

}  // namespace
}  // namespace tdms

namespace tdms {
namespace {

// What a short document sets reaches the records; what it leaves out takes
// the maker's start values; keys it gives are never handed out again.
TEST_F(MenuJsonTest, ShortFormSettingsAndKeys) {
  // In this form a menu holds "items" directly, without a "root". An item's own "items" is either
  // a bare list, as for E, or an object that also carries the settings of the box, as for B.
  const std::string doc =
      "{\"menus\":{\"S\":{\"items\":[{\"name\":\"A\"},{\"name\":\"B\",\"key\":1,\"help\":\"hb\",\"items\":"
      "{\"title\":\"T\",\"left\":30,\"top\":5,\"frame\":[255,255,255,255,255,255],\"helpRow\":0,"
      "\"explode\":true,\"shadow\":true,\"delay\":3,\"colors\":[1,2,3,4,5,6,7,8],"
      "\"orientation\":\"horizontal\",\"items\":[{\"name\":\"C\"},{\"name\":\"DD\"}]}},"
      "{\"name\":\"E\",\"items\":[{\"name\":\"F\"}]}]}}}";
  JsonLibrary lib;
  std::string error;
  ASSERT_TRUE(ParseLibraryJson(doc, lib, error)) << error;
  ASSERT_EQ(lib.menus.size(), 1u);
  // The menu still belongs to lib, so the pointers taken from it below are good until
  // DisposeJsonLibrary.
  Menu m = lib.menus[0].menu;
  const SubMenuDesc* root = m->Root;
  EXPECT_EQ(root->Left, 1);
  EXPECT_EQ(root->Top, 2);
  EXPECT_EQ(root->HelpRow, 1);
  EXPECT_EQ(root->Orientation, Vertical);
  EXPECT_EQ(root->Frame, kDouble);
  EXPECT_EQ(root->Header, nullptr);
  EXPECT_FALSE(root->Draw.Exploding);
  EXPECT_EQ(root->Draw.ExplodeDelay, 10);
  EXPECT_EQ(m->ExitKeys, CharSet{});
  const ItemDesc* a = root->FirstItem;
  const ItemDesc* b = a->Next;
  const ItemDesc* e = b->Next;
  // Keys given in the document are set aside before any is handed out, even when they come later
  // in the text. A therefore gets 2, E gets 3, C and DD get 4 and 5, and F gets 6.
  EXPECT_EQ(a->Key, 2) << "key 1 is given to B";
  EXPECT_EQ(b->Key, 1);
  EXPECT_EQ(StringFromHeap(b->Help), "hb");
  const SubMenuDesc* box = b->Child;
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Left, 30);
  EXPECT_EQ(box->Top, 5);
  // Six frame bytes of 255 mean a box without a frame.
  EXPECT_TRUE(box->NoFrame);
  EXPECT_EQ(box->HelpRow, 0);
  EXPECT_EQ(box->Orientation, Horizontal);
  EXPECT_EQ(StringFromHeap(box->Header), "T");
  EXPECT_TRUE(box->Draw.Exploding);
  EXPECT_TRUE(box->Draw.Shadowed);
  EXPECT_EQ(box->Draw.ExplodeDelay, 3);
  EXPECT_EQ(box->Colors.ShadowColor, 8);
  // An unframed bar: the first item at column offset 1, the next two on.
  EXPECT_EQ(box->FirstItem->Pos, 1);
  // C starts at 1 and is one character long, and two columns follow it, so DD starts at 1 + 1 + 2
  // = 4.
  EXPECT_EQ(box->FirstItem->Next->Pos, 4);
  EXPECT_EQ(box->FirstItem->Key, 4);
  // E's box: under E, a row below it, from the middle of the root.
  ASSERT_NE(e->Child, nullptr);
  // The midpoint is an integer division, so an odd sum rounds down.
  EXPECT_EQ(e->Child->Left, (root->Left + root->Right) / 2);
  EXPECT_EQ(e->Child->Top, root->Top + e->Pos + 1);
  EXPECT_EQ(e->Child->FirstItem->Key, 6) << "keys in the order the boxes are built";
  DisposeJsonLibrary(lib);
  EXPECT_EQ(HeapBlocksInUse(), 0);
}

}  // namespace
}  // namespace tdms
