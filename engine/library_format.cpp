#include "engine/library_format.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "util/strings.h"

namespace tdms {

// Both signatures must keep the same length, as RecordSizeOf checks the length byte against
// version 2 alone.
const std::string LibSignatureV1 = "KVRAMENULIB1";
const std::string LibSignatureV2 = "KVRAMENULIB2";
const std::string ObsoleteName = "\xFF";

namespace {

// A 13-byte name field and a 4-byte offset make the stride of 17. Entry 1 starts at byte 13 and
// entry 10 at 166, whose offset field, 179..182, ends the directory.
int NameFieldAt(int index) { return LibNameFieldSize + 17 * (index - 1); }
int OffsetFieldAt(int index) { return NameFieldAt(index) + LibNameFieldSize; }

std::string NameField(const LibraryDirectory& dir, int at) {
  int len = std::min<int>(dir.Bytes[at], LibNameLength);
  return std::string(reinterpret_cast<const char*>(&dir.Bytes[at + 1]), std::size_t(len));
}

}  // namespace

std::string EntryName(const LibraryDirectory& dir, int index) {
  return NameField(dir, NameFieldAt(index));
}

// Bytes after the characters are left as they were: they carry no meaning.
void SetEntryName(LibraryDirectory& dir, int index, const std::string& name) {
  // The name is stored in the case it comes in, but FindLibraryEntry looks for an upper-cased one,
  // so callers have to pass upper case for it to be found again.
  int at = NameFieldAt(index);
  std::size_t len = std::min<std::size_t>(name.size(), LibNameLength);
  dir.Bytes[at] = Byte(len);
  std::memcpy(&dir.Bytes[at + 1], name.data(), len);
}

LongInt EntryOffset(const LibraryDirectory& dir, int index) {
  int at = OffsetFieldAt(index);
  // Each byte is widened before its shift, so a top byte of 80h or more does not run into the sign
  // of an int. B7h 00h 00h 00h reads as 183.
  std::uint32_t v = std::uint32_t(dir.Bytes[at]) | std::uint32_t(dir.Bytes[at + 1]) << 8 |
                    std::uint32_t(dir.Bytes[at + 2]) << 16 | std::uint32_t(dir.Bytes[at + 3]) << 24;
  return LongInt(v);
}

void SetEntryOffset(LibraryDirectory& dir, int index, LongInt offset) {
  int at = OffsetFieldAt(index);
  std::uint32_t v = std::uint32_t(offset);
  for (int i = 0; i < 4; ++i) dir.Bytes[at + i] = Byte(v >> (8 * i));
}

EntryState EntryStateOf(const LibraryDirectory& dir, int index) {
  std::string name = EntryName(dir, index);
  if (name.empty()) return EntryState::Free;
  if (name == ObsoleteName) return EntryState::Obsolete;
  return EntryState::Live;
}

Byte EntryNameLength(const LibraryDirectory& dir, int index) {
  return dir.Bytes[NameFieldAt(index)];
}

std::int64_t EntryBlockSize(const LibraryDirectory& dir, int index, LongInt fileSize) {
  if (EntryStateOf(dir, index) == EntryState::Free) return -1;
  // The test for entry 10 has to come first: an entry 11 would start at byte 183, past the array.
  // An obsolete next entry still bounds this block, as only a free one counts as the end.
  bool last = index == LibEntryCount || EntryStateOf(dir, index + 1) == EntryState::Free;
  std::int64_t next = last ? fileSize : EntryOffset(dir, index + 1);
  return next - EntryOffset(dir, index);
}

std::string DirectorySignature(const LibraryDirectory& dir) { return NameField(dir, 0); }

Byte RecordSizeOf(const LibraryDirectory& dir) {
  // NameField cuts a length to 12, so without this test a length byte of 200 before the right
  // characters would pass as a signature.
  if (dir.Bytes[0] != LibSignatureV2.size()) return 0;
  std::string sig = DirectorySignature(dir);
  if (sig == LibSignatureV1) return RecordSizeV1;
  if (sig == LibSignatureV2) return RecordSizeV2;
  return 0;
}

LibraryDirectory NewDirectory(Byte recordSize) {
  LibraryDirectory dir;
  const std::string& sig = recordSize == RecordSizeV1 ? LibSignatureV1 : LibSignatureV2;
  dir.Bytes[0] = Byte(sig.size());
  std::memcpy(&dir.Bytes[1], sig.data(), sig.size());
  return dir;
}

int FindLibraryEntry(const LibraryDirectory& dir, const std::string& name) {
  std::string wanted = UpcaseString(name.substr(0, LibNameLength));
  // A length byte past the field's end names nothing that can be asked for.
  for (int i = 1; i <= LibEntryCount; ++i)
    if (dir.Bytes[NameFieldAt(i)] <= LibNameLength && EntryName(dir, i) == wanted) return i;
  return 0;
}

// ---- writing ----

bool FlushSink(RecordSink& sink) {
  if (sink.Failed) return false;
  if (sink.Used > 0) {
    if (!sink.Flush(sink.Context, sink.Buffer, sink.Used)) {
      sink.Failed = true;
    } else {
      sink.Written += sink.Used;
    }
    // The buffer is emptied after a failure too; those bytes are dropped, and Written counts only
    // what Flush accepted.
    sink.Used = 0;
  }
  return !sink.Failed;
}

void PutBytes(RecordSink& sink, const void* data, Word count) {
  const Byte* p = static_cast<const Byte*>(data);
  while (count > 0 && !sink.Failed) {
    Word room = Word(sizeof sink.Buffer - sink.Used);
    Word n = std::min(room, count);
    std::memcpy(sink.Buffer + sink.Used, p, n);
    sink.Used = Word(sink.Used + n);
    p += n;
    count = Word(count - n);
    // Flushing as soon as the buffer is full leaves room for at least one byte on the next pass,
    // so the loop always advances. With 1000 bytes used, 50 more go in as 24, a flush and 26.
    if (sink.Used == sizeof sink.Buffer) FlushSink(sink);
  }
}

namespace {

void PutByte(RecordSink& sink, Byte b) { PutBytes(sink, &b, 1); }

void PutHeapString(RecordSink& sink, const Byte* s) {
  if (s == nullptr) {
    PutByte(sink, 0);
  } else {
    PutBytes(sink, s, Word(s[0] + 1));
  }
}

void PutGroup(RecordSink& sink, const SubMenuDesc* s, Byte recordSize) {
  Byte rec[RecordSizeV2];
  rec[0] = s->Left;
  rec[1] = s->Top;
  rec[2] = s->Right;
  rec[3] = s->Bottom;
  rec[4] = s->HelpRow;
  rec[5] = Byte(s->Orientation);
  std::memcpy(rec + 6, s->Frame.data(), 6);
  // The colours are copied as raw memory, so the order of the bytes in MenuColors is part of the
  // file format. Version 1 stops after the sixth.
  std::memcpy(rec + 12, &s->Colors, 8);
  PutByte(sink, KindSubMenuStart);
  PutBytes(sink, rec, recordSize == RecordSizeV1 ? RecordSizeV1 : RecordSizeV2);
  PutHeapString(sink, s->Header);

  const WindowDrawRec& d = s->Draw;
  Byte modes[6] = {Byte(d.Framed), Byte(d.Exploding), Byte(d.Shadowed), Byte(d.Noisy),
                   Byte(d.ExplodeDelay & 0xFF), Byte(d.ExplodeDelay >> 8)};
  PutByte(sink, KindWindowModes);
  PutBytes(sink, modes, sizeof modes);

  for (const ItemDesc* it = s->FirstItem; it != nullptr && !sink.Failed; it = it->Next) {
    std::uint32_t key = std::uint32_t(it->Key);
    Byte item[6] = {it->Pos, it->SelectPos, Byte(key), Byte(key >> 8), Byte(key >> 16),
                    Byte(key >> 24)};
    PutByte(sink, KindItem);
    PutBytes(sink, item, sizeof item);
    PutHeapString(sink, it->Name);
    PutHeapString(sink, it->Help);
    // The child has to follow its item at once, because the reader hangs a group on the
    // CurrentItem of the open submenu. The recursion goes as deep as the tree does.
    if (it->Child != nullptr) PutGroup(sink, it->Child, recordSize);
  }
  PutByte(sink, KindSubMenuEnd);
}

}  // namespace

int MenuDepth(Menu m) {
  if (m == nullptr || m->Root == nullptr) return 0;
  struct Open {
    const SubMenuDesc* sub;
    int depth;
  };
  // Submenus still to visit, each with its level; their order does not matter for a maximum.
  std::vector<Open> todo = {{m->Root, 1}};
  int deepest = 0;
  while (!todo.empty()) {
    Open o = todo.back();
    todo.pop_back();
    deepest = std::max(deepest, o.depth);
    for (const ItemDesc* it = o.sub->FirstItem; it != nullptr; it = it->Next)
      if (it->Child != nullptr) todo.push_back({it->Child, o.depth + 1});
  }
  return deepest;
}

void WriteMenuStream(RecordSink& sink, Menu m, Byte recordSize) {
  Byte keys[256];
  int n = 0;
  // Stopping at 255 keeps the count within its length byte and the last key inside the array, at
  // index 255.
  for (int c = 0; c < 256 && n < 255; ++c)
    if (m->ExitKeys.Has(Byte(c))) keys[1 + n++] = Byte(c);
  keys[0] = Byte(n);
  PutByte(sink, KindMenuStart);
  PutBytes(sink, keys, Word(n + 1));
  if (m->Root != nullptr) PutGroup(sink, m->Root, recordSize);
  PutByte(sink, KindMenuEnd);
}

// ---- reading ----

bool GetBytes(RecordSource& source, void* data, Word count) {
  Byte* p = static_cast<Byte*>(data);
  while (count > 0) {
    if (source.Pos == source.Len) {
      if (source.Ended) return false;
      // Refilled only once it is used up, so up to 4096 bytes are read ahead and the underlying
      // stream may end up past the menu's block. A short fill marks the end, but the bytes it
      // brought are still handed out.
      source.Len = source.Fill(source.Context, source.Buffer, Word(sizeof source.Buffer));
      source.Pos = 0;
      if (source.Len < sizeof source.Buffer) source.Ended = true;
      if (source.Len == 0) return false;
    }
    Word n = std::min(Word(source.Len - source.Pos), count);
    std::memcpy(p, source.Buffer + source.Pos, n);
    source.Pos = Word(source.Pos + n);
    p += n;
    count = Word(count - n);
  }
  return true;
}

namespace {

bool GetString(RecordSource& source, std::string& s) {
  Byte len;
  if (!GetBytes(source, &len, 1)) return false;
  s.resize(len);
  return GetBytes(source, s.data(), len);
}

// The rules of the rebuild, record by record. Every kind drives the
// construction calls the way a fresh build would; what a writer never
// produces is settled here, so that damage loses as little as it can:
//
//   0  NewMenu with the listed exit keys. Only as the first record: a
//      second one, or any other kind before it, is damaged (8).
//   1  SubMenu, then the stored Right and Bottom. Under the current item
//      when a level is open; an item that has a child already gets the new
//      one and the old subtree is disposed. With no level open the first
//      group is the root; a later top-level group has nothing to hang from,
//      so it is built detached and disposed at its kind 3 (the root stays).
//      Damaged (8): an orientation byte other than 0 or 1, nesting deeper
//      than MaxLibraryDepth, an open submenu that has no item yet.
//   5  the window modes of the open submenu (byte 0 is not read back);
//      damaged (8) with none open.
//   2  MenuItem into the open submenu; damaged (8) with none open.
//   3  PopSublevel; with no level open it does nothing.
//   4  the end: every level still open is closed and the menu is complete.
//      Damaged (8) when no root was ever made.
//   6 to 255  damaged (8).
//
// A stream that ends early is a read error (5), memory running out is 1.
// After any failure the part built so far comes back with its levels all
// closed and any detached group disposed, for the caller to dispose of.

struct Rebuild {
  Menu m = nullptr;
  int depth = 0;                   // levels open
  SubMenuDesc* detached = nullptr;  // an open top-level group after the root
};

enum class Step { Go, Done, Short, Damaged };

// Closes every open level, disposing a detached group with its level,
// whatever the status: the caller gets a plain tree.
void CloseLevels(Rebuild& r) {
  if (r.m == nullptr) return;
  Byte status = MenuErrorCode;
  MenuErrorCode = 0;
  Menu build = BuildMenu;
  BuildMenu = r.m;
  while (r.m->Levels != nullptr) PopSublevel();
  BuildMenu = build;
  MenuErrorCode = status;
  DisposeSubMenu(r.detached);
  r.depth = 0;
}

Step ReadSubMenu(RecordSource& source, Byte recordSize, Rebuild& r) {
  Byte rec[RecordSizeV2];
  std::string header;
  if (!GetBytes(source, rec, recordSize) || !GetString(source, header)) return Step::Short;
  Menu m = r.m;
  SubMenuDesc* parent = m->Current;
  if (parent != nullptr && parent->CurrentItem == nullptr) return Step::Damaged;
  if (r.depth >= MaxLibraryDepth || rec[5] > Horizontal) return Step::Damaged;
  if (recordSize == RecordSizeV1) {
    rec[18] = rec[14];  // disabled items take the body colour
    rec[19] = 0;        // black shadow
  }
  FrameArray frame;
  std::memcpy(frame.data(), rec + 6, 6);
  MenuColors colors;
  std::memcpy(&colors, rec + 12, 8);

  if (parent == nullptr && m->Root != nullptr) {
    // Built as a root of its own that the menu does not keep.
    SubMenuDesc* root = m->Root;
    m->Root = nullptr;
    SubMenu(rec[0], rec[1], rec[4], MenuOrientation(rec[5]), frame, colors, header);
    r.detached = m->Root;
    m->Root = root;
  } else {
    SubMenuDesc* old = parent != nullptr ? parent->CurrentItem->Child : nullptr;
    SubMenu(rec[0], rec[1], rec[4], MenuOrientation(rec[5]), frame, colors, header);
    if (old != nullptr && parent->CurrentItem->Child != old) DisposeSubMenu(old);
  }
  if (MenuErrorCode == 0 && m->Current != parent) {
    SubMenuDesc* s = m->Current;
    s->Right = s->Draw.Right = rec[2];
    s->Bottom = s->Draw.Bottom = rec[3];
    ++r.depth;
  }
  return Step::Go;
}

// Handles one record whose kind byte has been read.
Step ReadRecord(RecordSource& source, Byte kind, Byte recordSize, ItemDisplayFunc userProc,
                Rebuild& r) {
  if (kind > KindWindowModes) return Step::Damaged;
  if ((kind == KindMenuStart) != (r.m == nullptr)) return Step::Damaged;
  Menu m = r.m;

  switch (kind) {
    case KindMenuStart: {
      std::string keys;
      if (!GetString(source, keys)) return Step::Short;
      CharSet set;
      for (char c : keys) set.Add(Byte(c));
      r.m = NewMenu(set, userProc);
      return Step::Go;
    }

    case KindSubMenuStart:
      return ReadSubMenu(source, recordSize, r);

    case KindWindowModes: {
      Byte modes[6];
      if (!GetBytes(source, modes, sizeof modes)) return Step::Short;
      SubMenuDesc* s = m->Current;
      if (s == nullptr) return Step::Damaged;
      s->Draw.Exploding = modes[1] != 0;
      s->Draw.Shadowed = modes[2] != 0;
      s->Draw.Noisy = modes[3] != 0;
      s->Draw.ExplodeDelay = Word(modes[4] | modes[5] << 8);
      return Step::Go;
    }

    case KindItem: {
      Byte rec[6];
      std::string name, help;
      if (!GetBytes(source, rec, sizeof rec) || !GetString(source, name) ||
          !GetString(source, help))
        return Step::Short;
      if (m->Current == nullptr) return Step::Damaged;
      std::uint32_t key = std::uint32_t(rec[2]) | std::uint32_t(rec[3]) << 8 |
                          std::uint32_t(rec[4]) << 16 | std::uint32_t(rec[5]) << 24;
      MenuItem(name, rec[0], rec[1], LongInt(key), help);
      return Step::Go;
    }

    case KindSubMenuEnd:
      if (m->Levels == nullptr) return Step::Go;
      PopSublevel();
      --r.depth;
      if (m->Levels == nullptr) DisposeSubMenu(r.detached);
      return Step::Go;

    case KindMenuEnd:
      if (m->Root == nullptr) return Step::Damaged;
      CloseLevels(r);
      return Step::Done;
  }
  return Step::Damaged;
}

}  // namespace

Menu ReadMenuStream(RecordSource& source, Byte recordSize, ItemDisplayFunc userProc) {
  if (MenuErrorCode != 0) return nullptr;
  if (recordSize != RecordSizeV1) recordSize = RecordSizeV2;
  Rebuild r;
  while (MenuErrorCode == 0) {
    Byte kind;
    if (!GetBytes(source, &kind, 1)) {
      MenuErrorCode = LibReadError;
      break;
    }
    Step step = ReadRecord(source, kind, recordSize, userProc, r);
    if (step == Step::Short) MenuErrorCode = LibReadError;
    if (step == Step::Damaged) MenuErrorCode = LibDamagedData;
    if (step == Step::Done) break;
  }
  CloseLevels(r);
  ResetMenu(r.m);
  return r.m;
}

}  // namespace tdms
