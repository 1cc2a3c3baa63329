// Which version of a file is on disk: every save that renames a new file in changes the inode, and
// an edit in place changes the time or the size. Lets a reader keep a parsed file until it changed.
#ifndef TERMSDK_CORE_FILE_STAMP_H
#define TERMSDK_CORE_FILE_STAMP_H

#include <sys/stat.h>

#include <string>

namespace termsdk {

struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  long long mtimeNs = 0;
  off_t size = 0;
  bool operator==(const FileStamp& o) const {
    return exists == o.exists && device == o.device && inode == o.inode && mtimeNs == o.mtimeNs && size == o.size;
  }
  bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

inline FileStamp stampOf(const std::string& path) {
  FileStamp s;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  s.size = st.st_size;
  return s;
}

}  // namespace termsdk

#endif
