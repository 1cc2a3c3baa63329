// The terminal root is private to its owner: every file the emulated terminal makes is 0600 and
// every folder 0700, whatever the umask. Keys, settings with passwords, the transaction database,
// printed tickets and the trace all live there.
#ifndef TERMSDK_CORE_PRIVATE_FILES_H
#define TERMSDK_CORE_PRIVATE_FILES_H

#include <sys/types.h>

#include <string>

namespace termsdk {

constexpr mode_t kPrivateFileMode = 0600;
constexpr mode_t kPrivateFolderMode = 0700;

// open(2) of a file that may be created, made owner-only whatever the umask (also when it
// existed); -1 on failure.
int openPrivateFile(const std::string& hostPath, int flags);
// Creates the folder and any missing parents, each made owner-only; true when it exists as a
// folder afterwards.
bool makePrivateFolders(const std::string& hostPath);
// Narrows a file or folder that exists to owner-only (a symbolic link is left alone); true when
// it now is, or it does not exist.
bool makePrivate(const std::string& hostPath);
// Narrows every file and folder under root, root included: a root made by an earlier build or
// under a wide umask is closed at start.
void makeTreePrivate(const std::string& root);

}  // namespace termsdk

#endif
