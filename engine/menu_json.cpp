#include "engine/menu_json.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/library_hold.h"
#include "engine/library_io.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "util/heap.h"
#include "util/strings.h"

namespace tdms {

// ---- writing ----

std::string JsonText(const std::string& cp437) {
  std::string out = "\"";
  for (char c : cp437) {
    if (c == 0) {
      out += "\\u0000";
      continue;
    }
    std::string glyph;
    AppendCp437Utf8(Byte(c), glyph);
    for (char g : glyph) {
      if (g == '"' || g == '\\') {
        out += '\\';
        out += g;
      } else if (Byte(g) < 0x20) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(Byte(g)));
        out += buf;
      } else {
        out += g;
      }
    }
  }
  return out + "\"";
}

namespace {

const char* Bool(bool b) { return b ? "true" : "false"; }

std::string HeapText(const Byte* s) { return s == nullptr ? std::string() : StringFromHeap(s); }

}  // namespace

void AppendSubMenuJson(const SubMenuDesc* s, std::string& out) {
  char buf[200];
  std::snprintf(buf, sizeof buf,
                "{\"left\":%d,\"top\":%d,\"right\":%d,\"bottom\":%d,\"helpRow\":%d,"
                "\"orientation\":\"%s\",\"frame\":[",
                s->Left, s->Top, s->Right, s->Bottom, s->HelpRow,
                s->Orientation == Horizontal ? "horizontal" : "vertical");
  out += buf;
  for (int i = 0; i < 6; ++i) out += (i ? "," : "") + std::to_string(s->Frame[std::size_t(i)]);
  out += "],\"colors\":[";
  const Byte* col = &s->Colors.FrameColor;
  for (int i = 0; i < 8; ++i) out += (i ? "," : "") + std::to_string(col[i]);
  out += "],\"header\":";
  out += s->Header == nullptr ? "null" : JsonText(StringFromHeap(s->Header));
  out += std::string(",\"exploding\":") + Bool(s->Draw.Exploding) + ",\"shadowed\":" +
         Bool(s->Draw.Shadowed) + ",\"noisy\":" + Bool(s->Draw.Noisy) +
         ",\"explodeDelay\":" + std::to_string(s->Draw.ExplodeDelay) + ",\"items\":[";
  for (const ItemDesc* it = s->FirstItem; it != nullptr; it = it->Next) {
    if (it != s->FirstItem) out += ",";
    out += "{\"name\":" + JsonText(HeapText(it->Name)) + ",\"pos\":" + std::to_string(it->Pos) +
           ",\"selectPos\":" + std::to_string(it->SelectPos) + ",\"key\":" +
           std::to_string(it->Key) + ",\"help\":" + JsonText(HeapText(it->Help)) + ",\"child\":";
    if (it->Child == nullptr)
      out += "null";
    else
      AppendSubMenuJson(it->Child, out);
    out += "}";
  }
  out += "]}";
}

std::string MenuJson(Menu m) {
  std::string out = "{\"exitKeys\":[";
  bool first = true;
  for (int c = 0; c < 256; ++c) {
    if (!m->ExitKeys.Has(Byte(c))) continue;
    out += (first ? "" : ",") + std::to_string(c);
    first = false;
  }
  out += "],\"root\":";
  if (m->Root == nullptr)
    out += "null";
  else
    AppendSubMenuJson(m->Root, out);
  return out + "}";
}

// ---- the JSON text ----

namespace {

struct Json {
  enum Kind { Null, Boolean, Number, String, Array, Object };
  Kind kind = Null;
  bool b = false;
  long long n = 0;
  bool whole = true;     // a number without fraction or exponent
  bool inRange = true;   // a whole number that fits in n
  std::string s;         // UTF-8; \u0000 kept as a 0 byte
  std::vector<Json> items;
  std::vector<Json> members;  // an object's members, each with its key
  std::string key;            // this value's name within its object
  int line = 1, col = 1;

  const Json* Member(const std::string& key) const {
    for (const auto& m : members)
      if (m.key == key) return &m;
    return nullptr;
  }
};

const char* KindName(Json::Kind k) {
  switch (k) {
    case Json::Null: return "null";
    case Json::Boolean: return "a boolean";
    case Json::Number: return "a number";
    case Json::String: return "a string";
    case Json::Array: return "an array";
    case Json::Object: return "an object";
  }
  return "?";
}

// A member name as it goes into a path: .name when it is a plain word,
// otherwise ["..."].
std::string PathKey(const std::string& key) {
  bool plain = !key.empty() && !(key[0] >= '0' && key[0] <= '9');
  for (char c : key)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
      plain = false;
  if (plain) return "." + key;
  std::string out = "[\"";
  for (char c : key) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == 0) {
      out += "\\u0000";
      continue;
    }
    out += c;
  }
  return out + "\"]";
}

constexpr int kMaxNesting = 512;

class Parser {
 public:
  explicit Parser(const std::string& t) : text_(t) {}

  bool Parse(Json& out, std::string& error) {
    Space();
    if (!Value(out, "$", 0)) {
      error = error_;
      return false;
    }
    Space();
    if (pos_ < text_.size()) {
      Fail("$", "text after the end of the JSON value");
      error = error_;
      return false;
    }
    return true;
  }

 private:
  bool Fail(const std::string& path, const std::string& what) {
    if (error_.empty())
      error_ = path + ": line " + std::to_string(line_) + ", column " + std::to_string(col_) + ": " + what;
    return false;
  }

  void Advance() {
    if (text_[pos_] == '\n') {
      ++line_;
      col_ = 1;
    } else if ((Byte(text_[pos_]) & 0xC0) != 0x80) {
      ++col_;
    }
    ++pos_;
  }

  void Space() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
      Advance();
  }

  bool Literal(const char* word) {
    std::size_t n = std::strlen(word);
    if (text_.compare(pos_, n, word) != 0) return false;
    for (std::size_t i = 0; i < n; ++i) Advance();
    return true;
  }

  bool Value(Json& v, const std::string& path, int depth) {
    if (depth > kMaxNesting) return Fail(path, "nested too deeply");
    v.line = line_;
    v.col = col_;
    if (pos_ >= text_.size()) return Fail(path, "the text ends where a value should be");
    char c = text_[pos_];
    if (c == '{') return ObjectValue(v, path, depth);
    if (c == '[') return ArrayValue(v, path, depth);
    if (c == '"') {
      v.kind = Json::String;
      return StringValue(v.s, path);
    }
    if (c == '-' || (c >= '0' && c <= '9')) return NumberValue(v, path);
    if (Literal("true")) {
      v.kind = Json::Boolean;
      v.b = true;
      return true;
    }
    if (Literal("false")) {
      v.kind = Json::Boolean;
      return true;
    }
    if (Literal("null")) return true;
    return Fail(path, std::string("unexpected character '") + c + "'");
  }

  bool ObjectValue(Json& v, const std::string& path, int depth) {
    v.kind = Json::Object;
    Advance();
    Space();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      Advance();
      return true;
    }
    for (;;) {
      Space();
      if (pos_ >= text_.size() || text_[pos_] != '"') return Fail(path, "expected a member name in double quotes");
      std::string key;
      if (!StringValue(key, path)) return false;
      const std::string at = path + PathKey(key);
      if (v.Member(key) != nullptr) return Fail(at, "the member appears twice");
      Space();
      if (pos_ >= text_.size() || text_[pos_] != ':') return Fail(at, "expected ':'");
      Advance();
      Space();
      v.members.emplace_back();
      v.members.back().key = key;
      if (!Value(v.members.back(), at, depth + 1)) return false;
      Space();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        Advance();
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == '}') {
        Advance();
        return true;
      }
      return Fail(at, "expected ',' or '}'");
    }
  }

  bool ArrayValue(Json& v, const std::string& path, int depth) {
    v.kind = Json::Array;
    Advance();
    Space();
    if (pos_ < text_.size() && text_[pos_] == ']') {
      Advance();
      return true;
    }
    for (;;) {
      Space();
      const std::string at = path + "[" + std::to_string(v.items.size()) + "]";
      v.items.emplace_back();
      if (!Value(v.items.back(), at, depth + 1)) return false;
      Space();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        Advance();
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == ']') {
        Advance();
        return true;
      }
      return Fail(at, "expected ',' or ']'");
    }
  }

  bool Hex4(unsigned& u, const std::string& path) {
    u = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos_ >= text_.size()) return Fail(path, "the text ends inside a \\u escape");
      char c = text_[pos_];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return Fail(path, "a \\u escape needs four hex digits");
      u = u * 16 + unsigned(d);
      Advance();
    }
    return true;
  }

  bool StringValue(std::string& out, const std::string& path) {
    Advance();  // the opening quote
    for (;;) {
      if (pos_ >= text_.size()) return Fail(path, "the text ends inside a string");
      Byte c = Byte(text_[pos_]);
      if (c == '"') {
        Advance();
        return true;
      }
      if (c < 0x20) return Fail(path, "a control character inside a string must be escaped");
      if (c == '\\') {
        Advance();
        if (pos_ >= text_.size()) return Fail(path, "the text ends inside a string");
        char e = text_[pos_];
        Advance();
        switch (e) {
          case '"': out += '"'; break;
          case '\\': out += '\\'; break;
          case '/': out += '/'; break;
          case 'b': out += '\b'; break;
          case 'f': out += '\f'; break;
          case 'n': out += '\n'; break;
          case 'r': out += '\r'; break;
          case 't': out += '\t'; break;
          case 'u': {
            unsigned u;
            if (!Hex4(u, path)) return false;
            if (u >= 0xDC00 && u <= 0xDFFF) return Fail(path, "a lone low surrogate in a \\u escape");
            if (u >= 0xD800 && u <= 0xDBFF) {
              unsigned low;
              if (!Literal("\\u") || !Hex4(low, path) || low < 0xDC00 || low > 0xDFFF)
                return Fail(path, "a high surrogate without its low half");
              u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            }
            if (u == 0)
              out += '\0';
            else
              AppendUtf8(char32_t(u), out);
            break;
          }
          default: return Fail(path, std::string("unknown escape \\") + e);
        }
        continue;
      }
      // A UTF-8 sequence, checked.
      int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
      if (len == 0 || pos_ + std::size_t(len) > text_.size()) return Fail(path, "the text is not UTF-8");
      char32_t u = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
      for (int i = 1; i < len; ++i) {
        Byte k = Byte(text_[pos_ + std::size_t(i)]);
        if ((k & 0xC0) != 0x80) return Fail(path, "the text is not UTF-8");
        u = (u << 6) | (k & 0x3F);
      }
      static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
      if (u < kLeast[len] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
        return Fail(path, "the text is not UTF-8");
      for (int i = 0; i < len; ++i) {
        out += text_[pos_];
        Advance();
      }
    }
  }

  bool NumberValue(Json& v, const std::string& path) {
    v.kind = Json::Number;
    bool negative = false;
    if (text_[pos_] == '-') {
      negative = true;
      Advance();
    }
    if (pos_ >= text_.size() || !(text_[pos_] >= '0' && text_[pos_] <= '9'))
      return Fail(path, "a number needs a digit");
    if (text_[pos_] == '0' && pos_ + 1 < text_.size() && text_[pos_ + 1] >= '0' && text_[pos_ + 1] <= '9')
      return Fail(path, "a number may not start with 0");
    unsigned long long mag = 0;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      if (mag > 100000000000000000ULL) v.inRange = false;
      mag = mag * 10 + unsigned(text_[pos_] - '0');
      Advance();
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
      v.whole = false;
      Advance();
      if (pos_ >= text_.size() || !(text_[pos_] >= '0' && text_[pos_] <= '9'))
        return Fail(path, "a fraction needs a digit");
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') Advance();
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      v.whole = false;
      Advance();
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) Advance();
      if (pos_ >= text_.size() || !(text_[pos_] >= '0' && text_[pos_] <= '9'))
        return Fail(path, "an exponent needs a digit");
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') Advance();
    }
    v.n = negative ? -(long long)(mag) : (long long)(mag);
    return true;
  }

  const std::string& text_;
  std::size_t pos_ = 0;
  int line_ = 1, col_ = 1;
  std::string error_;
};

// ---- from the JSON to the menus ----

class Builder {
 public:
  std::string error;

  bool Fail(const std::string& path, const std::string& what) {
    if (error.empty()) error = path + ": " + what;
    return false;
  }

  const Json* Need(const Json& obj, const std::string& path, const char* key, Json::Kind kind,
                   bool nullable = false) {
    const Json* v = obj.Member(key);
    const std::string at = path + PathKey(key);
    if (v == nullptr) {
      Fail(path, std::string("the member \"") + key + "\" is missing");
      return nullptr;
    }
    if (v->kind != kind && !(nullable && v->kind == Json::Null)) {
      Fail(at, std::string("must be ") + KindName(kind) + (nullable ? " or null" : "") + ", not " +
                   KindName(v->kind));
      return nullptr;
    }
    return v;
  }

  bool Only(const Json& obj, const std::string& path, std::initializer_list<const char*> keys) {
    for (const auto& m : obj.members) {
      bool known = false;
      for (const char* k : keys) known = known || m.key == k;
      if (!known) return Fail(path + PathKey(m.key), "unknown member");
    }
    return true;
  }

  bool Whole(const Json& v, const std::string& path, long long lo, long long hi, long long& out) {
    if (v.kind != Json::Number) return Fail(path, std::string("must be a number, not ") + KindName(v.kind));
    if (!v.whole) return Fail(path, "must be a whole number");
    if (!v.inRange || v.n < lo || v.n > hi)
      return Fail(path, "must be from " + std::to_string(lo) + " to " + std::to_string(hi));
    out = v.n;
    return true;
  }

  bool Number(const Json& obj, const std::string& path, const char* key, long long lo, long long hi,
              long long& out) {
    const Json* v = Need(obj, path, key, Json::Number);
    return v != nullptr && Whole(*v, path + PathKey(key), lo, hi, out);
  }

  bool Flag(const Json& obj, const std::string& path, const char* key, bool& out) {
    const Json* v = Need(obj, path, key, Json::Boolean);
    if (v == nullptr) return false;
    out = v->b;
    return true;
  }

  // UTF-8 to code page 437 (a 0 byte stays 0), at most 255 characters.
  bool Text(const std::string& utf8, const std::string& path, std::string& out) {
    out.clear();
    std::size_t i = 0;
    while (i < utf8.size()) {
      Byte c = Byte(utf8[i]);
      int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
      char32_t u = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
      for (int k = 1; k < len; ++k) u = (u << 6) | (Byte(utf8[i + std::size_t(k)]) & 0x3F);
      i += std::size_t(len);
      int code = u == 0 ? 0 : UnicodeToCp437(u);
      if (code < 0) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "U+%04X", unsigned(u));
        return Fail(path, std::string("the character ") + buf + " has no code page 437 form");
      }
      out += char(code);
    }
    if (out.size() > kMaxStringLength)
      return Fail(path, "longer than " + std::to_string(kMaxStringLength) + " characters (" +
                            std::to_string(out.size()) + ")");
    return true;
  }

  bool StringMember(const Json& obj, const std::string& path, const char* key, std::string& out,
                    bool nullable = false) {
    const Json* v = Need(obj, path, key, Json::String, nullable);
    if (v == nullptr) return false;
    if (v->kind == Json::Null) {
      out.clear();
      return true;
    }
    return Text(v->s, path + PathKey(key), out);
  }

  bool Bytes(const Json& obj, const std::string& path, const char* key, std::size_t count, Byte* out) {
    const Json* v = Need(obj, path, key, Json::Array);
    if (v == nullptr) return false;
    const std::string at = path + PathKey(key);
    if (v->items.size() != count)
      return Fail(at, "must hold " + std::to_string(count) + " numbers, not " + std::to_string(v->items.size()));
    for (std::size_t i = 0; i < count; ++i) {
      long long n;
      if (!Whole(v->items[i], at + "[" + std::to_string(i) + "]", 0, 255, n)) return false;
      out[i] = Byte(n);
    }
    return true;
  }

  // One submenu group: the submenu, its window modes, its items with their
  // children, then the end of the level, as a library read rebuilds it.
  bool SubMenuGroup(const Json& v, const std::string& path, int depth, int version) {
    if (v.kind != Json::Object) return Fail(path, std::string("must be an object, not ") + KindName(v.kind));
    if (depth >= MaxLibraryDepth)
      return Fail(path, "submenus nested deeper than " + std::to_string(MaxLibraryDepth) + " levels");
    if (!Only(v, path, {"left", "top", "right", "bottom", "helpRow", "orientation", "frame", "colors",
                        "header", "exploding", "shadowed", "noisy", "explodeDelay", "items"}))
      return false;
    long long left, top, right, bottom, helpRow, delay;
    if (!Number(v, path, "left", 0, 255, left) || !Number(v, path, "top", 0, 255, top) ||
        !Number(v, path, "right", 0, 255, right) || !Number(v, path, "bottom", 0, 255, bottom) ||
        !Number(v, path, "helpRow", 0, 255, helpRow))
      return false;
    const Json* orient = Need(v, path, "orientation", Json::String);
    if (orient == nullptr) return false;
    if (orient->s != "horizontal" && orient->s != "vertical")
      return Fail(path + ".orientation", "must be \"horizontal\" or \"vertical\"");
    FrameArray frame;
    Byte colorBytes[8];
    if (!Bytes(v, path, "frame", 6, frame.data()) || !Bytes(v, path, "colors", 8, colorBytes)) return false;
    if (version == 1 && (colorBytes[6] != colorBytes[2] || colorBytes[7] != 0))
      return Fail(path + ".colors",
                  "a version 1 library keeps no colours 6 and 7: colour 6 must equal colour 2 and colour 7 be 0");
    std::string header;
    bool exploding, shadowed, noisy;
    if (!StringMember(v, path, "header", header, true) || !Flag(v, path, "exploding", exploding) ||
        !Flag(v, path, "shadowed", shadowed) || !Flag(v, path, "noisy", noisy) ||
        !Number(v, path, "explodeDelay", 0, 65535, delay))
      return false;
    const Json* items = Need(v, path, "items", Json::Array);
    if (items == nullptr) return false;

    MenuColors colors;
    std::memcpy(&colors, colorBytes, sizeof colors);
    SubMenuDesc* parent = BuildMenu->Current;
    SubMenu(Byte(left), Byte(top), Byte(helpRow), orient->s == "horizontal" ? Horizontal : Vertical, frame,
            colors, header);
    if (MenuErrorCode != 0 || BuildMenu->Current == parent) return Fail(path, "not enough memory");
    SubMenuDesc* s = BuildMenu->Current;
    s->Right = s->Draw.Right = Byte(right);
    s->Bottom = s->Draw.Bottom = Byte(bottom);
    s->Draw.Exploding = exploding;
    s->Draw.Shadowed = shadowed;
    s->Draw.Noisy = noisy;
    s->Draw.ExplodeDelay = Word(delay);

    const std::string itemsPath = path + ".items";
    for (std::size_t i = 0; i < items->items.size(); ++i) {
      const Json& it = items->items[i];
      const std::string at = itemsPath + "[" + std::to_string(i) + "]";
      if (it.kind != Json::Object) return Fail(at, std::string("must be an object, not ") + KindName(it.kind));
      if (!Only(it, at, {"name", "pos", "selectPos", "key", "help", "child"})) return false;
      std::string name, help;
      long long pos, selectPos, key;
      if (!StringMember(it, at, "name", name) || !Number(it, at, "pos", 0, 255, pos) ||
          !Number(it, at, "selectPos", 0, 255, selectPos) ||
          !Number(it, at, "key", -2147483648LL, 2147483647LL, key) || !StringMember(it, at, "help", help))
        return false;
      const Json* child = Need(it, at, "child", Json::Object, true);
      if (child == nullptr) return false;
      MenuItem(name, Byte(pos), Byte(selectPos), LongInt(key), help);
      if (MenuErrorCode != 0) return Fail(at, "not enough memory");
      if (child->kind == Json::Object && !SubMenuGroup(*child, at + ".child", depth + 1, version)) return false;
    }
    PopSublevel();
    return true;
  }

  Menu OneMenu(const Json& v, const std::string& path, int version) {
    if (v.kind != Json::Object) {
      Fail(path, std::string("must be an object, not ") + KindName(v.kind));
      return nullptr;
    }
    if (!Only(v, path, {"exitKeys", "root"})) return nullptr;
    const Json* keys = Need(v, path, "exitKeys", Json::Array);
    if (keys == nullptr) return nullptr;
    CharSet set;
    for (std::size_t i = 0; i < keys->items.size(); ++i) {
      long long c;
      if (!Whole(keys->items[i], path + ".exitKeys[" + std::to_string(i) + "]", 0, 255, c)) return nullptr;
      set.Add(Byte(c));
    }
    int count = 0;
    for (int c = 0; c < 256; ++c) count += set.Has(Byte(c));
    if (count > int(kMaxStringLength)) {
      Fail(path + ".exitKeys", "a library holds at most 255 exit keys, not all 256");
      return nullptr;
    }
    const Json* root = Need(v, path, "root", Json::Object);
    if (root == nullptr) return nullptr;
    Menu m = NewMenu(set, nullptr);
    if (m == nullptr) {
      Fail(path, "not enough memory");
      return nullptr;
    }
    if (!SubMenuGroup(*root, path + ".root", 0, version)) {
      // Close what is open so that the tree can be disposed of.
      Byte status = MenuStatus();
      while (m->Levels != nullptr) PopSublevel();
      DisposeMenu(m);
      if (status == 1) Fail(path, "not enough memory");
      return nullptr;
    }
    ResetMenu(m);
    return m;
  }
};

}  // namespace

void DisposeJsonLibrary(JsonLibrary& lib) {
  for (JsonMenu& m : lib.menus) DisposeMenu(m.menu);
  lib.menus.clear();
}

bool ParseLibraryJson(const std::string& text, JsonLibrary& out, std::string& error, int storeVersion) {
  out = JsonLibrary();
  Json doc;
  Parser parser(text);
  if (!parser.Parse(doc, error)) return false;
  Builder b;
  if (doc.kind != Json::Object) {
    error = std::string("$: must be an object, not ") + KindName(doc.kind);
    return false;
  }
  if (!b.Only(doc, "$", {"version", "entries", "menus"})) {
    error = b.error;
    return false;
  }
  if (const Json* v = doc.Member("version")) {
    long long version;
    if (!b.Whole(*v, "$.version", 1, 2, version)) {
      error = b.error;
      return false;
    }
    out.version = int(version);
  }
  if (const Json* e = doc.Member("entries"); e != nullptr && e->kind != Json::Array) {
    error = std::string("$.entries: must be an array, not ") + KindName(e->kind);
    return false;
  }
  const Json* menus = b.Need(doc, "$", "menus", Json::Object);
  if (menus == nullptr) {
    error = b.error;
    return false;
  }
  for (const Json& value : menus->members) {
    const std::string& key = value.key;
    const std::string path = "$.menus" + PathKey(key);
    JsonMenu jm;
    jm.path = path;
    if (!b.Text(key, path, jm.name)) break;
    if (jm.name.empty() || jm.name.size() > std::size_t(LibNameLength) || jm.name == ObsoleteName) {
      b.Fail(path, "a menu name has 1 to " + std::to_string(LibNameLength) + " characters (and is not FFh alone)");
      break;
    }
    for (const JsonMenu& other : out.menus)
      if (UpcaseString(other.name) == UpcaseString(jm.name)) b.Fail(path, "the same library entry as " + other.path);
    if (!b.error.empty()) break;
    jm.menu = b.OneMenu(value, path, storeVersion != 0 ? storeVersion : out.version);
    if (jm.menu == nullptr) break;
    out.menus.push_back(jm);
  }
  MenuStatus();
  if (!b.error.empty()) {
    DisposeJsonLibrary(out);
    error = b.error;
    return false;
  }
  return true;
}

// ---- into a library ----

namespace {

// The menus of the JSON to write: all, or the one named menuName (or the
// only one, stored as menuName). False with the message in error.
bool ChooseMenus(const JsonLibrary& parsed, const std::string* menuName, std::vector<JsonMenu>& chosen,
                 std::string& error) {
  if (menuName != nullptr) {
    for (const JsonMenu& jm : parsed.menus)
      if (UpcaseString(jm.name) == UpcaseString(*menuName)) chosen.push_back(jm);
    if (chosen.empty() && parsed.menus.size() == 1) {
      chosen.push_back(parsed.menus[0]);
      chosen[0].name = *menuName;
    }
    if (chosen.empty()) {
      error = "$.menus: no menu named " + Cp437ToUtf8(*menuName) + " among " +
              std::to_string(parsed.menus.size());
      return false;
    }
  } else {
    chosen = parsed.menus;
    if (chosen.empty()) {
      error = "$.menus: holds no menu";
      return false;
    }
  }
  if (menuName != nullptr &&
      (menuName->empty() || menuName->size() > std::size_t(LibNameLength) || *menuName == ObsoleteName)) {
    error = "the menu name " + Cp437ToUtf8(*menuName) + " must have 1 to " + std::to_string(LibNameLength) +
            " characters";
    return false;
  }
  return true;
}

// The load under one writer's lock, from the first look at the library to
// the last write: all of it or nothing. 1 loaded, 0 failed (error says
// why), -1 another program made the library meanwhile: try again.
int LoadHeld(LibraryHold& hold, const std::string& text, const std::string& libName,
             const std::string* menuName, std::string& error) {
  const std::string lib = Cp437ToUtf8(libName);
  if (hold.Status() != MenuOk) {
    MenuStatus();
    error = lib + ": " + MenuStatusText(MenuStatusCode(LibCannotOpen));
    return 0;
  }
  const bool existed = !hold.Missing();
  const LibraryDirectory& dir = hold.Directory();
  int version = 2;
  if (existed) {
    Byte status = !hold.DirectoryRead() ? LibReadError : RecordSizeOf(dir) == 0 ? LibNotALibrary : MenuOk;
    if (status != 0) {
      error = lib + ": " + MenuStatusText(MenuStatusCode(status));
      return 0;
    }
    version = RecordSizeOf(dir) == RecordSizeV1 ? 1 : 2;
  }

  // The tree is checked against the version it is to be stored in.
  JsonLibrary parsed;
  if (!ParseLibraryJson(text, parsed, error, existed ? version : 0)) return 0;

  std::vector<JsonMenu> chosen;
  if (!ChooseMenus(parsed, menuName, chosen, error)) {
    DisposeJsonLibrary(parsed);
    return 0;
  }

  int freeEntries = LibEntryCount;
  if (existed) {
    freeEntries = 0;
    for (int i = 1; i <= LibEntryCount; ++i) freeEntries += EntryStateOf(dir, i) == EntryState::Free;
  }
  if (int(chosen.size()) > freeEntries) {
    error = lib + ": " + MenuStatusText(LibDirectoryFull) + " (" + std::to_string(freeEntries) + " free, " +
            std::to_string(chosen.size()) + " menus to write)";
    DisposeJsonLibrary(parsed);
    return 0;
  }

  if (!existed) {
    Byte made = hold.Create(parsed.version == 1 ? RecordSizeV1 : RecordSizeV2);
    if (made != MenuOk) {
      DisposeJsonLibrary(parsed);
      if (made == LibCannotOpen) return -1;
      error = lib + ": " + MenuStatusText(MenuStatusCode(made));
      return 0;
    }
  }
  bool ok = true;
  for (std::size_t i = 0; ok && i < chosen.size(); ++i) {
    WriteMenu(chosen[i].menu, libName, chosen[i].name);
    MenuStatusCode status = MenuStatus();
    if (status != 0) {
      error = lib + ": writing " + chosen[i].path + ": " + MenuStatusText(status);
      ok = false;
    }
  }
  // Put back as it was: the old directory and length, or no file at all
  // when this load made it.
  if (!ok) hold.Undo();
  DisposeJsonLibrary(parsed);
  return ok ? 1 : 0;
}

}  // namespace

bool LoadLibraryJson(const std::string& text, const std::string& libName, const std::string* menuName,
                     std::string& error) {
  MenuStatus();
  for (int attempt = 0; attempt < 3; ++attempt) {
    LibraryHold hold(libName, true);
    int loaded = LoadHeld(hold, text, libName, menuName, error);
    if (loaded >= 0) return loaded == 1;
  }
  error = Cp437ToUtf8(libName) + ": " + MenuStatusText(MenuStatusCode(LibCannotOpen));
  return false;
}

}  // namespace tdms
