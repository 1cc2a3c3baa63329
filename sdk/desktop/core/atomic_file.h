// The one way the desktop SDK puts a whole file in place. The bytes go to a temporary file beside
// it (<name>.part), owner-only whatever the umask, and are renamed over the old file, so that a
// reader, a crash or a power cut finds the old file or the new one, never half of either. A durable
// write syncs the file before the rename and its folder after it. Every file made here and every
// sync it costs is counted (core/io_counts.h), and a write to the terminal's own storage asks the
// storage faults first (core/faults.h), so that a full storage refuses it whichever writer asks.
//
// Never replace a file by hand elsewhere: a fault, a count or a fix made here would miss it.
#ifndef TERMSDK_CORE_ATOMIC_FILE_H
#define TERMSDK_CORE_ATOMIC_FILE_H

#include <cstddef>
#include <functional>
#include <string>

namespace termsdk {

// Whose storage the file is on: only the terminal's own is subject to the storage faults.
enum class FileHome {
  Terminal,   // settings, keys, downloaded parameters: refused while the storage is full
  Bench,      // what the emulator writes beside the terminal (the printed paper, screenshots,
              // device.ini, the toolbox's output): a full flash stops none of it
};

struct FileWrite {
  FileHome home = FileHome::Terminal;
  bool durable = true;   // the file and its folder synced: the new file survives a power cut
  bool ticket = false;   // counted among the printed tickets' files as well
};

// Writes the file's bytes to fd; false when it could not.
using FileFill = std::function<bool(int fd)>;

// Replaces hostPath with what fill writes; false (with a reason, when asked) leaves the old file
// as it was and no temporary file behind.
bool writeFileAtomically(const std::string& hostPath, const FileFill& fill, const FileWrite& how = {},
                         std::string* reason = nullptr);
bool writeFileAtomically(const std::string& hostPath, const std::string& content, const FileWrite& how = {},
                         std::string* reason = nullptr);

// write(2) of all n bytes, again after an interrupted call; false on any error.
bool writeAllTo(int fd, const void* data, size_t n);

}  // namespace termsdk

#endif
