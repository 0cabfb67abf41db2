#include "engine/library_io.h"

#include <algorithm>
#include <cstdint>

#include "engine/library_format.h"
#include "engine/replace_file.h"
#include "platform/dos_files.h"
#include "util/heap.h"
#include "util/strings.h"

namespace tdms {

Byte LibRecordSize = RecordSizeV2;

void InitLibraryIo() { LibRecordSize = RecordSizeV2; }

namespace {

bool ReadDirectory(DosHandle h, LibraryDirectory& dir) {
  Word done = 0;
  return DosRead(h, dir.Bytes.data(), LibDirectorySize, done) == DosOk &&
         done == LibDirectorySize;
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

// Opens an existing library for reading and finds menuName in it. On
// success the file stays open; otherwise it is closed and the status is
// answered.
Byte OpenLibraryForReading(const std::string& libName, const std::string& menuName,
                           DosHandle& h, LibraryDirectory& dir, int& index) {
  if (!LibraryExists(libName)) return LibCannotOpen;
  if (DosOpen(libName, DosAccess::Read, h) != DosOk) return LibCannotOpen;
  Byte status = MenuOk;
  if (!ReadDirectory(h, dir)) {
    status = LibReadError;
  } else if (Byte size = RecordSizeOf(dir); size == 0) {
    status = LibNotALibrary;
  } else {
    LibRecordSize = size;
    index = FindLibraryEntry(dir, menuName);
    if (index == 0) status = LibNoEntry;
  }
  if (status != 0) DosClose(h);
  return status;
}

}  // namespace

bool LibraryExists(const std::string& name) { return FileExists(name); }

MenuStatusCode ReadLibraryDirectory(const std::string& libName, LibraryDirectory& dir, LongInt& fileSize) {
  DosHandle h;
  fileSize = 0;
  if (DosOpen(libName, DosAccess::Read, h) != DosOk) return LibCannotOpen;
  MenuStatusCode status = MenuOk;
  if (!ReadDirectory(h, dir) || DosFileSize(h, fileSize) != DosOk)
    status = LibReadError;
  else if (RecordSizeOf(dir) == 0)
    status = LibNotALibrary;
  DosClose(h);
  return status;
}

Menu ReadMenu(const std::string& libName, const std::string& menuName, ItemDisplayFunc userProc) {
  if (MenuErrorCode != 0) return nullptr;
  DosHandle h;
  LibraryDirectory dir;
  int index = 0;
  if (Byte status = OpenLibraryForReading(libName, menuName, h, dir, index)) {
    MenuErrorCode = status;
    return nullptr;
  }
  Menu m = nullptr;
  LongInt offset = EntryOffset(dir, index), size = 0;
  // A block that starts past the end of the file has not even its kind byte.
  if (DosFileSize(h, size) != DosOk || offset >= size || !SeekTo(h, offset)) {
    MenuErrorCode = LibReadError;
  } else {
    RecordSource source;
    source.Fill = FillFromFile;
    source.Context = &h;
    m = ReadMenuStream(source, LibRecordSize, userProc);
  }
  ResetMenu(m);
  DosClose(h);
  return m;
}

void WriteMenu(Menu m, const std::string& libName, const std::string& menuName) {
  if (MenuErrorCode != 0) return;
  // No tree, or one deeper than a reader accepts: nothing is written that
  // could not be read back.
  if (m == nullptr || m->Root == nullptr || MenuDepth(m) > MaxLibraryDepth) {
    MenuErrorCode = LibWriteError;
    return;
  }

  DosHandle h;
  LibraryDirectory dir, oldDir;
  LongInt oldSize = 0;
  bool created = false;
  int index = 1;
  LongInt offset = LibFirstBlock;

  if (LibraryExists(libName)) {
    if (DosOpen(libName, DosAccess::ReadWrite, h) != DosOk) {
      MenuErrorCode = LibCannotOpen;
      return;
    }
    Byte status = MenuOk;
    if (!ReadDirectory(h, dir) || DosFileSize(h, oldSize) != DosOk) {
      status = LibReadError;
    } else if (Byte size = RecordSizeOf(dir); size == 0) {
      status = LibNotALibrary;
    } else {
      LibRecordSize = size;
      oldDir = dir;
      if (int old = FindLibraryEntry(dir, menuName)) SetEntryName(dir, old, ObsoleteName);
      index = FindLibraryEntry(dir, "");
      if (index == 0) status = LibDirectoryFull;
      offset = oldSize;
    }
    if (status != 0) {
      MenuErrorCode = status;
      DosClose(h);
      return;
    }
  } else {
    // A library that is there but cannot be opened (the user may not read
    // it) is an existing file that failed to open: creating it would empty it.
    if (DosRegularFileStands(libName)) {
      MenuErrorCode = LibCannotOpen;
      return;
    }
    if (DosCreate(libName, h) != DosOk) {
      MenuErrorCode = LibCannotCreate;
      return;
    }
    created = true;
    LibRecordSize = RecordSizeV2;
    dir = NewDirectory(RecordSizeV2);
  }
  SetEntryName(dir, index, UpcaseString(menuName.substr(0, LibNameLength)));
  SetEntryOffset(dir, index, offset);

  // The data first, the directory last: until the directory is written the
  // file still reads as before.
  bool ok = SeekTo(h, offset);
  if (ok) {
    RecordSink sink;
    sink.Flush = FlushToFile;
    sink.Context = &h;
    WriteMenuStream(sink, m, LibRecordSize);
    ok = FlushSink(sink);
  }
  if (ok) ok = WriteDirectory(h, dir);

  if (!ok) {
    MenuErrorCode = LibWriteError;
    if (created) {
      DosClose(h);
      DosDelete(libName);
      return;
    }
    // Put the file back as it was: its directory, then its size.
    WriteDirectory(h, oldDir);
    if (SeekTo(h, oldSize)) {
      Word done;
      DosWrite(h, nullptr, 0, done);
    }
  }
  DosClose(h);
}

void PackLibrary(const std::string& libName, const std::string& newName) {
  if (MenuErrorCode != 0) return;
  DosHandle lib;
  LibraryDirectory dir;
  int index = 0;
  if (Byte status = OpenLibraryForReading(libName, ObsoleteName, lib, dir, index)) {
    MenuErrorCode = status;
    return;
  }

  // Block sizes from the offsets; a directory that does not fit the file
  // would copy wrong bytes, so it stops here.
  LongInt fileSize = 0;
  std::int64_t sizes[LibEntryCount + 1] = {};
  std::int64_t largest = 0;
  bool fits = DosFileSize(lib, fileSize) == DosOk;
  bool seenFree = false;
  for (int i = 1; i <= LibEntryCount && fits; ++i) {
    EntryState state = EntryStateOf(dir, i);
    if (state == EntryState::Free) {
      seenFree = true;
      continue;
    }
    std::int64_t own = EntryOffset(dir, i);
    sizes[i] = EntryBlockSize(dir, i, fileSize);
    if (seenFree || own < LibFirstBlock || sizes[i] < 0) fits = false;
    largest = std::max(largest, sizes[i]);
  }
  if (!fits) {
    MenuErrorCode = LibReadError;
    DosClose(lib);
    return;
  }

  LibraryDirectory packed = NewDirectory(LibRecordSize);
  int from[LibEntryCount + 1] = {};
  int count = 0;
  std::int64_t at = LibFirstBlock;
  for (int i = 1; i <= LibEntryCount; ++i) {
    if (EntryStateOf(dir, i) != EntryState::Live) continue;
    ++count;
    SetEntryName(packed, count, EntryName(dir, i));
    SetEntryOffset(packed, count, LongInt(at));
    from[count] = i;
    at += sizes[i];
  }

  // Making the copy removes what stands under newName, so that must not be
  // the library, nor the link that leads to it. A link elsewhere is only a
  // stale name: it goes, and what it points to is never written.
  if ((DosSameFile(libName, newName) && !DosIsLink(newName)) || DosSameEntry(libName, newName)) {
    MenuErrorCode = LibCannotCreate;
    DosClose(lib);
    return;
  }
  DosHandle out;
  if (DosCreateNew(newName, out) != DosOk) {
    MenuErrorCode = LibCannotCreate;
    DosClose(lib);
    return;
  }
  // A private library stays private.
  DosCopyPermissions(lib, out);

  // Blocks are copied through a buffer of at most 64 KiB, in pieces when
  // a block is larger.
  Word bufferSize = Word(std::min<std::int64_t>(largest, 0xFFFF));
  Byte* buffer = nullptr;
  if (bufferSize > 0 && (MaxAvail() < bufferSize || !GetMemCheck(buffer, bufferSize))) {
    MenuErrorCode = MenuOutOfMemory;
    DosClose(out);
    DosClose(lib);
    return;
  }

  Word done = 0;
  if (DosWrite(out, packed.Bytes.data(), LibDirectorySize, done) != DosOk ||
      done != LibDirectorySize)
    MenuErrorCode = LibWriteError;
  for (int k = 1; k <= count && MenuErrorCode == 0; ++k) {
    std::int64_t left = sizes[from[k]];
    if (!SeekTo(lib, EntryOffset(dir, from[k]))) {
      MenuErrorCode = LibReadError;
      break;
    }
    bool positioned = false;
    while (left > 0) {
      Word piece = Word(std::min<std::int64_t>(left, bufferSize));
      if (DosRead(lib, buffer, piece, done) != DosOk || done != piece) {
        MenuErrorCode = LibReadError;
        break;
      }
      if (!positioned && !SeekTo(out, EntryOffset(packed, k))) {
        MenuErrorCode = LibWriteError;
        break;
      }
      positioned = true;
      if (DosWrite(out, buffer, piece, done) != DosOk || done != piece) {
        MenuErrorCode = LibWriteError;
        break;
      }
      left -= piece;
    }
  }

  DosClose(out);
  FreeMemCheck(buffer, bufferSize);
  DosClose(lib);
}

}  // namespace tdms
