// The bytes of a menu library: the 183-byte directory of ten named entries,
// and the tagged record stream that describes one menu tree in the order
// the construction calls rebuild it.
//
//   directory   signature name field, then ten entries of a 13-byte name
//               field and a 32-bit file offset (little-endian)
//   menu block  0 exit keys | submenu group | 4
//   group       1 submenu record, header | 5 window modes |
//               (2 item record, name, help [child group])* | 3
//
// The signature fixes the submenu record size for the whole file: 20 bytes
// (version 2) or 18 (version 1, colour slots 6 and 7 not stored).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/menu_model.h"
#include "util/types.h"

namespace tdms {

inline constexpr Word LibDirectorySize = 183;
inline constexpr int LibEntryCount = 10;
inline constexpr int LibNameLength = 12;     // characters of a name field
inline constexpr int LibNameFieldSize = 13;  // length byte and characters
inline constexpr LongInt LibFirstBlock = LibDirectorySize;
inline constexpr Byte RecordSizeV1 = 18;
inline constexpr Byte RecordSizeV2 = 20;
// Deepest submenu nesting a library may hold; deeper data is damaged.
inline constexpr int MaxLibraryDepth = 64;

extern const std::string LibSignatureV1;  // "KVRAMENULIB1"
extern const std::string LibSignatureV2;  // "KVRAMENULIB2"
extern const std::string ObsoleteName;    // the one-character name FFh

// Record kinds of a menu block.
enum LibRecordKind : Byte {
  KindMenuStart = 0,
  KindSubMenuStart = 1,
  KindItem = 2,
  KindSubMenuEnd = 3,
  KindMenuEnd = 4,
  KindWindowModes = 5,
};

// The directory as one block of bytes, exactly as on disk.
struct LibraryDirectory {
  std::array<Byte, LibDirectorySize> Bytes{};
};

enum class EntryState : Byte { Free, Obsolete, Live };

// Entries are numbered 1 to 10. A name field is read as at most 12
// characters whatever its length byte says.
std::string EntryName(const LibraryDirectory& dir, int index);
void SetEntryName(LibraryDirectory& dir, int index, const std::string& name);
LongInt EntryOffset(const LibraryDirectory& dir, int index);
void SetEntryOffset(LibraryDirectory& dir, int index, LongInt offset);
EntryState EntryStateOf(const LibraryDirectory& dir, int index);

// The length byte of an entry's name field, as stored (it may exceed 12).
Byte EntryNameLength(const LibraryDirectory& dir, int index);

// Bytes of entry index's block in a file of fileSize bytes: up to the next
// entry's offset, or to the end of the file when it is entry 10 or the next
// entry is free. -1 for a free entry; negative too when the offsets do not
// ascend.
std::int64_t EntryBlockSize(const LibraryDirectory& dir, int index, LongInt fileSize);

std::string DirectorySignature(const LibraryDirectory& dir);
// 18 or 20 by the signature; 0 when it is not a library's.
Byte RecordSizeOf(const LibraryDirectory& dir);
// A directory with the signature of `recordSize` and all entries zero.
LibraryDirectory NewDirectory(Byte recordSize);

// The first entry whose name equals the first 12 characters of `name`,
// upper-cased; 0 when none does. The empty name finds the first free entry
// and ObsoleteName the first obsolete one.
int FindLibraryEntry(const LibraryDirectory& dir, const std::string& name);

// Where a record stream goes: bytes are gathered in Buffer and handed to
// Flush, which answers false when it could not take them all. After a
// failure nothing more is written and Failed stays set.
struct RecordSink {
  bool (*Flush)(void* context, const Byte* data, Word count) = nullptr;
  void* Context = nullptr;
  Byte Buffer[1024];
  Word Used = 0;
  bool Failed = false;
  LongInt Written = 0;  // bytes handed on successfully
};

void PutBytes(RecordSink& sink, const void* data, Word count);
// Hands on what is gathered; false once anything has failed.
bool FlushSink(RecordSink& sink);

// Levels of submenus in m's tree (0 without a root). Walks without
// recursion, so any depth can be measured.
int MenuDepth(Menu m);

// Appends m's block (kind 0, the root group, kind 4) with submenu records
// of `recordSize` bytes. Nil strings are written as empty ones. Exit keys
// are listed in ascending order; a string holds 255 of them at most, so a
// full set loses code 255. The sink is not flushed.
void WriteMenuStream(RecordSink& sink, Menu m, Byte recordSize);

// Where a record stream comes from: Fill reads up to `count` bytes and
// answers how many it got (fewer only at the end or on an error).
struct RecordSource {
  Word (*Fill)(void* context, Byte* data, Word count) = nullptr;
  void* Context = nullptr;
  Byte Buffer[4096];
  Word Pos = 0;
  Word Len = 0;
  bool Ended = false;
};

// Takes exactly `count` bytes; false when the stream ends first.
bool GetBytes(RecordSource& source, void* data, Word count);

// Rebuilds a menu from its block with the construction calls, up to and
// including its kind 4 record. Does nothing (nil) while MenuErrorCode is
// set. Failures: 5 when the stream ends early; 8 for damaged data; 1 when
// memory runs out. The whole rule set, damage included, is listed at the
// reader in library_format.cpp. After a failure the menu built so far is
// returned (nil when kind 0 never came), its levels all closed; the caller
// owns it. A complete menu ends with ResetMenu.
Menu ReadMenuStream(RecordSource& source, Byte recordSize, ItemDisplayFunc userProc);

// Reads the directory of libName: MenuOk on success, else the status it
// would give (LibCannotOpen, LibNotALibrary or LibReadError). For tools
// that list a library; it lives with the library calls (library_io.cpp).
MenuStatusCode ReadLibraryDirectory(const std::string& libName, LibraryDirectory& dir, LongInt& fileSize);

}  // namespace tdms
