// Counts of what the emulated terminal does to its storage: syncs (every fsync and fdatasync the
// SDK or its database makes), files created, and reads of device.ini. A benchmark or a test reads
// them around the work it measures; nothing in the terminal acts on them.
#ifndef TERMSDK_CORE_IO_COUNTS_H
#define TERMSDK_CORE_IO_COUNTS_H

#include <string>

namespace termsdk::io {

struct Counts {
  long syncs = 0;          // fsync and fdatasync calls, of files and of folders
  long filesCreated = 0;   // files that did not exist before (temporary files included)
  long ticketFiles = 0;    // of those, the printed tickets' images and transcripts
  long deviceReads = 0;    // times device.ini was opened and parsed
};

Counts counts();
Counts since(const Counts& before);

// fsync / fdatasync, counted.
int sync(int fd);
int dataSync(int fd);
// Syncs the folder that holds hostPath, so a rename or a new file in it lasts; counted.
void syncFolderOf(const std::string& hostPath);

void noteFileCreated();
void noteTicketFile();
void noteSync();
void noteDeviceRead();

}  // namespace termsdk::io

#endif
