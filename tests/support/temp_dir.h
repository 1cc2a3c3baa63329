// Folders a test makes for itself: under the system's temporary folder ($TMPDIR, else /tmp),
// removed when the test passed and kept, with their path printed, when it failed so that what it
// left can be looked at.
#ifndef PAYTERM_TEST_TEMP_DIR_H
#define PAYTERM_TEST_TEMP_DIR_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace paytest {

inline std::string systemTempDir() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = dir && *dir ? dir : "/tmp";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A fresh folder named <prefix>-XXXXXX in the system's temporary folder.
inline std::string makeTempDir(const std::string& prefix) {
  std::string pattern = systemTempDir() + "/" + prefix + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) throw std::runtime_error("cannot make a folder like " + pattern);
  return name.data();
}

// Removes the folder, or keeps it and says where when the test failed. Only the process that
// made it removes it: a forked child that ends must not take its parent's files with it.
inline void finishTempDir(const std::string& path, bool failed) {
  if (failed) {
    std::fprintf(stderr, "test files kept in %s\n", path.c_str());
    return;
  }
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

// A folder for one test (or one fixture): removed when it goes out of scope unless the test has
// failed by then.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix) : path_(makeTempDir(prefix)), owner_(getpid()) {}
  ~TempDir() {
    if (getpid() == owner_) finishTempDir(path_, ::testing::Test::HasFailure());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // A host path inside the folder.
  std::string file(const std::string& relative) const { return path_ + "/" + relative; }
  std::string operator/(const std::string& relative) const { return file(relative); }

 private:
  std::string path_;
  pid_t owner_;
};

// A folder for the whole test program: removed at exit when every test of the run passed.
inline const std::string& programTempDir(const std::string& prefix) {
  struct Holder {
    std::string path;
    pid_t owner;
    ~Holder() {
      if (getpid() == owner) finishTempDir(path, !::testing::UnitTest::GetInstance()->Passed());
    }
  };
  static Holder holder{makeTempDir(prefix), getpid()};
  return holder.path;
}

}  // namespace paytest

#endif
