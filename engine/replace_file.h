// Replacing a file by a newly written copy: the copy is made under the
// name with the extension $$$, then moved into place, and the previous
// contents are kept under the extension BAK.
//
// Every problem is shown at once through FileMessage (the maker installs
// its message routine there; nil drops the text).
#pragma once

#include <string>

namespace tdms {

using FileMessageProc = void (*)(const std::string& text);
extern FileMessageProc FileMessage;

// Start values of this module (no message routine).
void InitReplaceFile();

// The file can be opened for reading; it is closed again at once.
bool FileExists(const std::string& name);

// The name passes the check below: neither it nor the file it stands for
// has the extension BAK or $$$ (the backup or the copy would be the file).
bool ReplaceableName(const std::string& name);
// The text shown for a name that fails it.
std::string InvalidNameMessage(const std::string& name);

// Where the new copy of `name` is made: beside the file itself, which for a
// symbolic link is the file it points to.
std::string TemporaryName(const std::string& name);

// Makes name.$$$ the file `name`, the old `name` becoming name.BAK (an
// older backup is replaced). A name whose own extension is BAK or $$$ is
// refused, and so is a missing copy. There is no moment without `name`:
// the old file gets the backup name as a second name (a hard link, or a
// copy where the disk has none) renamed over the old backup, then the copy
// is renamed over `name` and the folder flushed. A crash at any point
// leaves `name` old or new, complete. Each step runs only when the ones
// before succeeded; failures have been shown when it returns. When `name` is a symbolic link the file
// it points to is replaced, its backup and copy beside it, and the link is
// kept.
void ReplaceWithNew(const std::string& name);

}  // namespace tdms
