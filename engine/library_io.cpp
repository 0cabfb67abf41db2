#include "engine/library_io.h"

#include <algorithm>
#include <cstdint>

#include "engine/library_format.h"
#include "engine/library_hold.h"
#include "engine/replace_file.h"
#include "platform/dos_files.h"
#include "util/heap.h"
#include "util/strings.h"

namespace tdms {

Byte LibRecordSize = RecordSizeV2;
int LibraryLockWaitMs = 5000;

void InitLibraryIo() {
  LibRecordSize = RecordSizeV2;
  LibraryLockWaitMs = 5000;
}

namespace {

bool IsMissingError(DosError e) { return e == DosFileNotFound || e == DosPathNotFound; }

}  // namespace

std::string LibraryFailureReason() {
  const DosFailure& f = DosLastFailure();
  if (f.error == DosOk) return "";
  if (f.error == DosLockViolation) return "the library is in use";
  return f.reason;
}

std::string LibraryFailureFile() { return DosLastFailure().name; }

bool LibraryFailureWasMissing() { return IsMissingError(DosLastFailure().error); }

namespace {

// The hold in force, if any (one at a time).
LibraryHold* ActiveHold = nullptr;

// Reads the directory; from the current position, which a file just opened
// has at 0, unless `rewind`.
bool ReadDirectory(DosHandle h, LibraryDirectory& dir, bool rewind = false) {
  LongInt pos;
  Word done = 0;
  return (!rewind || DosSeek(h, 0, DosSeekFrom::Start, pos) == DosOk) &&
         DosRead(h, dir.Bytes.data(), LibDirectorySize, done) == DosOk && done == LibDirectorySize;
}

bool WriteDirectory(DosHandle h, const LibraryDirectory& dir) {
  LongInt pos;
  Word done = 0;
  return DosSeek(h, 0, DosSeekFrom::Start, pos) == DosOk &&
         DosWrite(h, dir.Bytes.data(), LibDirectorySize, done) == DosOk &&
         done == LibDirectorySize;
}

bool SeekTo(DosHandle h, LongInt offset) {
  LongInt pos;
  return DosSeek(h, offset, DosSeekFrom::Start, pos) == DosOk;
}

Word FillFromFile(void* context, Byte* data, Word count) {
  Word done = 0;
  if (DosRead(*static_cast<DosHandle*>(context), data, count, done) != DosOk) return 0;
  return done;
}

bool FlushToFile(void* context, const Byte* data, Word count) {
  Word done = 0;
  return DosWrite(*static_cast<DosHandle*>(context), data, count, done) == DosOk &&
         done == count;
}

bool IsMissing(DosError e) { return IsMissingError(e); }

// Opens and locks the file the name stands for. Pack replaces a library by
// renaming its copy over it, so a lock won on a file the name no longer
// stands for is let go and taken again on the new one.
DosError OpenLocked(const std::string& name, bool exclusive, bool write, DosHandle& h) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (DosError e = DosOpen(name, write ? DosAccess::ReadWrite : DosAccess::Read, h)) return e;
    if (DosError e = DosLock(h, exclusive, LibraryLockWaitMs)) {
      DosClose(h);
      return e;
    }
    if (DosHandleIsNamed(h, name)) return DosOk;
    DosClose(h);
  }
  return DosLockViolation;
}

}  // namespace

// One call's access to a library: the hold's handle when this process holds
// the library, else a handle of its own, locked for the call.
struct LibraryAccess {
  DosHandle h = 0;
  bool own = false;

  // MenuOk; LibCannotOpen, with `missing` telling whether nothing stands
  // under the name. Exclusive for a writer or a pack; `write` to change the
  // file itself.
  Byte Open(const std::string& name, bool exclusive, bool write, bool& missing) {
    missing = false;
    const LibraryHold* held = ActiveHold != nullptr && ActiveHold->name_ == name ? ActiveHold : nullptr;
    // Held while missing: a writer waits for the hold to make it; a reader
    // looks for itself.
    if (held != nullptr && !held->open_ && exclusive) {
      missing = true;
      DosRecallFailure(held->missing_);
      return LibCannotOpen;
    }
    if (held != nullptr && !held->open_) held = nullptr;
    if (held != nullptr) {
      if (exclusive && !held->exclusive_) return LibCannotOpen;
      if (write && !held->writable_) {
        DosRecallFailure(held->writeRefusal_);
        return LibCannotOpen;
      }
      h = held->handle_;
      own = false;
      return MenuOk;
    }
    DosError e = OpenLocked(name, exclusive, write, h);
    if (e != DosOk) {
      missing = IsMissing(e);
      return LibCannotOpen;
    }
    own = true;
    return MenuOk;
  }
  void Close() {
    if (own) DosClose(h);
    own = false;
  }
};

LibraryHold::LibraryHold(const std::string& libName, bool exclusive)
    : name_(libName), exclusive_(exclusive) {
  if (ActiveHold != nullptr && ActiveHold->name_ == libName) {
    // Already held by this process: the outer hold does the work.
    borrowed_ = true;
    open_ = ActiveHold->open_;
    dir_ = ActiveHold->dir_;
    size_ = ActiveHold->size_;
    return;
  }
  DosHandle h = 0;
  // A writer's hold can change the file; a library that may only be read
  // can still be held to be packed.
  DosError e = OpenLocked(libName, exclusive, exclusive, h);
  writable_ = exclusive && e == DosOk;
  if (exclusive && e == DosAccessDenied) {
    writeRefusal_ = DosLastFailure();
    e = OpenLocked(libName, true, false, h);
  }
  if (e == DosOk) {
    open_ = true;
    handle_ = h;
    dirRead_ = ReadDirectory(h, dir_) && DosFileSize(h, size_) == DosOk;
  } else if (!IsMissing(e)) {
    status_ = LibCannotOpen;
  } else {
    missing_ = DosLastFailure();
  }
  if (status_ != MenuOk && MenuErrorCode == 0) MenuErrorCode = status_;
  if (status_ == MenuOk && ActiveHold == nullptr) ActiveHold = this;
}

LibraryHold::~LibraryHold() {
  if (borrowed_) return;
  if (ActiveHold == this) ActiveHold = nullptr;
  if (open_) DosClose(handle_);
}

Byte LibraryHold::Create(Byte recordSize) {
  if (borrowed_ || open_ || status_ != MenuOk) return LibCannotCreate;
  // Made complete under a name of its own and locked, then given the
  // library's name only if that is still free: no reader ever meets half a
  // library, and no other writer's new library is overwritten. A dangling
  // link makes the library where it points.
  const std::string target = DosLinkTarget(name_);
  const std::string temp = DosUniqueName(target);
  DosHandle h = 0;
  if (DosCreateExclusive(temp, h) != DosOk) return LibCannotCreate;
  LibraryDirectory dir = NewDirectory(recordSize);
  bool ok = DosLock(h, true, LibraryLockWaitMs) == DosOk && WriteDirectory(h, dir) && DosFlush(h) == DosOk;
  DosError moved = ok ? DosRename(temp, target) : DosWriteFault;
  if (moved != DosOk) {
    DosClose(h);
    DosDelete(temp);
    if (!ok) return LibWriteError;
    return DosProbe(target) == DosOk ? LibCannotOpen : LibCannotCreate;
  }
  DosFlushFolderOf(target);
  open_ = created_ = writable_ = dirRead_ = true;
  handle_ = h;
  dir_ = dir;
  size_ = LibFirstBlock;
  LibRecordSize = recordSize;
  return MenuOk;
}

void LibraryHold::Undo() {
  if (borrowed_ || !open_ || !writable_) return;
  if (created_) {
    const std::string target = DosLinkTarget(name_);
    if (DosHandleIsNamed(handle_, target)) DosDelete(target);
    DosFlushFolderOf(target);
    return;
  }
  if (!dirRead_) return;
  // The old directory first: once it is back the appended bytes are
  // unreferenced, and then cut off.
  if (WriteDirectory(handle_, dir_) && SeekTo(handle_, size_)) {
    Word done;
    DosWrite(handle_, nullptr, 0, done);
  }
  DosFlush(handle_);
}

namespace {

// Reads the directory of an open library and looks up menuName: MenuOk, or
// the status.
Byte LookUp(const LibraryAccess& a, const std::string& menuName, LibraryDirectory& dir, int& index) {
  if (!ReadDirectory(a.h, dir, !a.own)) return LibReadError;
  Byte size = RecordSizeOf(dir);
  if (size == 0) return LibNotALibrary;
  LibRecordSize = size;
  index = FindLibraryEntry(dir, menuName);
  return index == 0 ? LibNoEntry : MenuOk;
}

}  // namespace

bool LibraryExists(const std::string& name) { return FileExists(name); }

MenuStatusCode ReadLibraryDirectory(const std::string& libName, LibraryDirectory& dir, LongInt& fileSize) {
  fileSize = 0;
  LibraryAccess a;
  bool missing = false;
  DosForgetFailure();
  if (a.Open(libName, false, false, missing) != MenuOk) return LibCannotOpen;
  MenuStatusCode status = MenuOk;
  if (!ReadDirectory(a.h, dir, !a.own) || DosFileSize(a.h, fileSize) != DosOk)
    status = LibReadError;
  else if (RecordSizeOf(dir) == 0)
    status = LibNotALibrary;
  a.Close();
  return status;
}

Menu ReadMenu(const std::string& libName, const std::string& menuName, ItemDisplayFunc userProc) {
  if (MenuErrorCode != 0) return nullptr;
  DosForgetFailure();
  LibraryAccess a;
  bool missing = false;
  if (Byte status = a.Open(libName, false, false, missing)) {
    MenuErrorCode = status;
    return nullptr;
  }
  LibraryDirectory dir;
  int index = 0;
  if (Byte status = LookUp(a, menuName, dir, index)) {
    MenuErrorCode = status;
    a.Close();
    return nullptr;
  }
  Menu m = nullptr;
  LongInt offset = EntryOffset(dir, index), size = 0;
  // A block that starts past the end of the file has not even its kind byte.
  if (DosFileSize(a.h, size) != DosOk || offset >= size || !SeekTo(a.h, offset)) {
    MenuErrorCode = LibReadError;
  } else {
    RecordSource source;
    source.Fill = FillFromFile;
    source.Context = &a.h;
    m = ReadMenuStream(source, LibRecordSize, userProc);
  }
  ResetMenu(m);
  a.Close();
  return m;
}

namespace {

// Appends m to the held library under menuName: the data, flushed, then
// the directory, flushed. `dir` and `size` are the library's as held; a
// hold borrowed from an outer one reads them again. The status.
Byte AppendMenu(const LibraryHold& hold, DosHandle h, Menu m, const std::string& menuName) {
  LibraryDirectory dir = hold.Directory();
  LongInt size = hold.Size();
  if (hold.Borrowed() && (!ReadDirectory(h, dir, true) || DosFileSize(h, size) != DosOk)) return LibReadError;
  if (!hold.Borrowed() && !hold.DirectoryRead()) return LibReadError;
  Byte recordSize = RecordSizeOf(dir);
  if (recordSize == 0) return LibNotALibrary;
  LibRecordSize = recordSize;
  if (int old = FindLibraryEntry(dir, menuName)) SetEntryName(dir, old, ObsoleteName);
  int index = FindLibraryEntry(dir, "");
  if (index == 0) return LibDirectoryFull;
  SetEntryName(dir, index, UpcaseString(menuName.substr(0, LibNameLength)));
  SetEntryOffset(dir, index, size);

  // The data first, on the disk before the directory points at it: until
  // the directory is written the file still reads as before.
  if (!SeekTo(h, size)) return LibWriteError;
  RecordSink sink;
  sink.Flush = FlushToFile;
  sink.Context = &h;
  WriteMenuStream(sink, m, LibRecordSize);
  if (!FlushSink(sink) || DosFlush(h) != DosOk) return LibWriteError;
  if (!WriteDirectory(h, dir) || DosFlush(h) != DosOk) return LibWriteError;
  return MenuOk;
}

}  // namespace

void WriteMenu(Menu m, const std::string& libName, const std::string& menuName) {
  if (MenuErrorCode != 0) return;
  // No tree, or one deeper than a reader accepts: nothing is written that
  // could not be read back.
  if (m == nullptr || m->Root == nullptr || MenuDepth(m) > MaxLibraryDepth) {
    MenuErrorCode = LibWriteError;
    return;
  }
  DosForgetFailure();
  // A library that another writer makes at the same moment is written
  // into once it is there.
  for (int attempt = 0; attempt < 3; ++attempt) {
    LibraryHold hold(libName, true);
    if (hold.Status() != MenuOk) return;
    if (hold.Missing()) {
      Byte made = hold.Create(RecordSizeV2);
      if (made == LibCannotOpen) continue;
      if (made != MenuOk) {
        MenuErrorCode = made;
        return;
      }
    }
    LibraryAccess a;
    bool missing = false;
    Byte status = a.Open(libName, true, true, missing);
    if (status == MenuOk) status = AppendMenu(hold, a.h, m, menuName);
    a.Close();
    if (status != MenuOk) {
      // Only a write that failed changed anything, and a library made here
      // goes again.
      if (status == LibWriteError || hold.Created()) hold.Undo();
      MenuErrorCode = status;
    }
    return;
  }
  MenuErrorCode = LibCannotOpen;
}

namespace {

// What a pack copies: the new directory and, for each new entry, the old
// one it comes from and its block size.
struct PackPlan {
  LibraryDirectory packed;
  int from[LibEntryCount + 1] = {};
  std::int64_t sizes[LibEntryCount + 1] = {};
  int count = 0;
  std::int64_t largest = 0;
};

// Block sizes from the offsets, and the new directory. A directory that
// does not fit the file would copy wrong bytes: LibReadError.
Byte PlanPack(DosHandle lib, const LibraryDirectory& dir, PackPlan& plan) {
  LongInt fileSize = 0;
  if (DosFileSize(lib, fileSize) != DosOk) return LibReadError;
  bool seenFree = false;
  for (int i = 1; i <= LibEntryCount; ++i) {
    if (EntryStateOf(dir, i) == EntryState::Free) {
      seenFree = true;
      continue;
    }
    plan.sizes[i] = EntryBlockSize(dir, i, fileSize);
    if (seenFree || EntryOffset(dir, i) < LibFirstBlock || plan.sizes[i] < 0) return LibReadError;
    plan.largest = std::max(plan.largest, plan.sizes[i]);
  }
  plan.packed = NewDirectory(LibRecordSize);
  std::int64_t at = LibFirstBlock;
  for (int i = 1; i <= LibEntryCount; ++i) {
    if (EntryStateOf(dir, i) != EntryState::Live) continue;
    int k = ++plan.count;
    SetEntryName(plan.packed, k, EntryName(dir, i));
    SetEntryOffset(plan.packed, k, LongInt(at));
    plan.from[k] = i;
    at += plan.sizes[i];
  }
  return MenuOk;
}

// Makes the copy. What stands under newName is removed, so that must not
// be the library, nor the link that leads to it. A link elsewhere is only a
// stale name: it goes, and what it points to is never written.
Byte CreateCopy(DosHandle lib, const std::string& libName, const std::string& newName, DosHandle& out) {
  if ((DosSameFile(libName, newName) && !DosIsLink(newName)) || DosSameEntry(libName, newName))
    return LibCannotCreate;
  if (DosCreateNew(newName, out) != DosOk) return LibCannotCreate;
  // A private library stays private.
  DosCopyPermissions(lib, out);
  return MenuOk;
}

// Copies one block of `size` bytes from the library at `from` to the copy
// at `to`, through the buffer, in pieces when the block is larger.
Byte CopyBlock(DosHandle lib, DosHandle out, LongInt from, LongInt to, std::int64_t size, Byte* buffer,
               Word bufferSize) {
  if (!SeekTo(lib, from)) return LibReadError;
  bool positioned = false;
  while (size > 0) {
    Word piece = Word(std::min<std::int64_t>(size, bufferSize));
    Word done = 0;
    if (DosRead(lib, buffer, piece, done) != DosOk || done != piece) return LibReadError;
    if (!positioned && !SeekTo(out, to)) return LibWriteError;
    positioned = true;
    if (DosWrite(out, buffer, piece, done) != DosOk || done != piece) return LibWriteError;
    size -= piece;
  }
  return MenuOk;
}

// Writes the packed directory and every live block, then flushes the copy.
Byte WriteCopy(DosHandle lib, DosHandle out, const LibraryDirectory& dir, const PackPlan& plan) {
  // Blocks are copied through a buffer of at most 64 KiB.
  Word bufferSize = Word(std::min<std::int64_t>(plan.largest, 0xFFFF));
  Byte* buffer = nullptr;
  if (bufferSize > 0 && (MaxAvail() < bufferSize || !GetMemCheck(buffer, bufferSize)))
    return MenuOutOfMemory;
  Word done = 0;
  Byte status = MenuOk;
  if (DosWrite(out, plan.packed.Bytes.data(), LibDirectorySize, done) != DosOk || done != LibDirectorySize)
    status = LibWriteError;
  for (int k = 1; k <= plan.count && status == MenuOk; ++k)
    status = CopyBlock(lib, out, EntryOffset(dir, plan.from[k]), EntryOffset(plan.packed, k),
                       plan.sizes[plan.from[k]], buffer, bufferSize);
  if (status == MenuOk && DosFlush(out) != DosOk) status = LibWriteError;
  FreeMemCheck(buffer, bufferSize);
  return status;
}

}  // namespace

void PackLibrary(const std::string& libName, const std::string& newName) {
  if (MenuErrorCode != 0) return;
  DosForgetFailure();
  LibraryAccess a;
  bool missing = false;
  // Exclusive: no write may land in the library while its copy is made.
  if (Byte status = a.Open(libName, true, false, missing)) {
    MenuErrorCode = status;
    return;
  }
  LibraryDirectory dir;
  int index = 0;
  PackPlan plan;
  Byte status = LookUp(a, ObsoleteName, dir, index);
  if (status == MenuOk) status = PlanPack(a.h, dir, plan);
  DosHandle out = 0;
  if (status == MenuOk) status = CreateCopy(a.h, libName, newName, out);
  if (status == MenuOk) {
    status = WriteCopy(a.h, out, dir, plan);
    DosClose(out);
    // A copy that failed part-way is this call's own: it goes. Without
    // memory for the buffer nothing was written, and the empty file stays.
    if (status != MenuOk && status != MenuOutOfMemory) DosDelete(newName);
  }
  a.Close();
  MenuErrorCode = status;
}

}  // namespace tdms
