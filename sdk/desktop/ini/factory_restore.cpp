// Putting a damaged INI file aside and the factory copy in its place. The damaged file is kept,
// never overwritten, so that support can still read what was in it.
#include <sdk.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "core/terminal.h"
#include "ini/ini_file.h"

namespace {

constexpr const char* kResFolder = "/mtd0/res/";
constexpr int kMaxAsideCopies = 100;

bool hostPathExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// NAME.damaged, or the first NAME.damaged.N not taken yet; empty when all are.
std::string asideName(const std::string& host) {
  std::string aside = host + ".damaged";
  for (int n = 1; hostPathExists(aside); ++n) {
    if (n >= kMaxAsideCopies) return "";
    aside = host + ".damaged." + std::to_string(n);
  }
  return aside;
}

}  // namespace

extern "C" int sdkIniRestoreFactory(const char* path) {
  if (!path || std::string(path).rfind(kResFolder, 0) != 0) return SDK_PARA_ERR;
  const std::string name = std::string(path).substr(std::string(kResFolder).size());
  if (name.empty() || name.find('/') != std::string::npos) return SDK_PARA_ERR;
  const std::string host = termsdk::mapPath(path);
  const std::string& factoryDir = termsdk::options().resDir;
  if (host.empty() || factoryDir.empty()) return SDK_ERR;
  std::optional<std::string> factory = termsdk::IniFile::readText(factoryDir + "/" + name);
  if (!factory || termsdk::IniFile::isDamagedText(*factory)) {
    SdkDebugTrace("SDK", "factory_restore.cpp", "sdkIniRestoreFactory", __LINE__, "no factory copy of %s", path);
    return SDK_ERR;
  }
  if (hostPathExists(host)) {
    std::string aside = asideName(host);
    if (aside.empty() || ::rename(host.c_str(), aside.c_str()) != 0) {
      SdkDebugTrace("SDK", "factory_restore.cpp", "sdkIniRestoreFactory", __LINE__, "cannot put %s aside", path);
      return SDK_ERR;
    }
    SdkDebugTrace("SDK", "factory_restore.cpp", "sdkIniRestoreFactory", __LINE__, "%s kept as %s", path,
                  aside.substr(aside.find_last_of('/') + 1).c_str());
  }
  if (!termsdk::IniFile::parse(*factory).saveAtomically(host)) {
    SdkDebugTrace("SDK", "factory_restore.cpp", "sdkIniRestoreFactory", __LINE__, "cannot write the factory %s", path);
    return SDK_ERR;
  }
  return SDK_OK;
}
