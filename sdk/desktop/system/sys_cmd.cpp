// sdkSysCmd: the few system commands the application may run. Nothing is handed to a shell: each
// command is parsed here, its paths are mapped into the terminal root, and the work is done with
// the file-system library.
#include <sdk.h>

#include <filesystem>
#include <string>

#include "core/faults.h"
#include "core/private_files.h"
#include "core/terminal.h"

namespace fs = std::filesystem;

namespace {

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

void trace(const char* command, const char* outcome) {
  SdkDebugTrace("SDK", "sys_cmd.cpp", "sdkSysCmd", __LINE__, "[%s] %s", command, outcome);
}

// "cp A B", "mv A B": two terminal paths. Paths may hold spaces, so the split is at the last " /" that
// starts the second absolute path; without one, at the first space.
bool splitTwoPaths(const std::string& rest, std::string& a, std::string& b) {
  size_t cut = rest.rfind(" /");
  if (cut == std::string::npos || cut == 0) cut = rest.find(' ');
  if (cut == std::string::npos) return false;
  a = trim(rest.substr(0, cut));
  b = trim(rest.substr(cut + 1));
  return !a.empty() && !b.empty();
}

// A command's path: an absolute terminal path below the root itself, mapped into the root.
std::string hostPathOf(const std::string& terminalPath) {
  if (terminalPath.size() < 2 || terminalPath[0] != '/') return "";
  return termsdk::mapPath(terminalPath);
}

}  // namespace

extern "C" int sdkSysCmd(const char* command, int* result) {
  if (result) *result = -1;
  if (!command) return SDK_PARA_ERR;
  std::string line = trim(command);
  size_t space = line.find(' ');
  std::string verb = line.substr(0, space);
  std::string rest = space == std::string::npos ? "" : trim(line.substr(space + 1));
  std::error_code ec;

  if (verb == "reboot" && rest.empty()) {
    trace(command, "rebooting");
    termsdk::rebootTerminal();
  }
  if (verb == "halt" && rest.empty()) {
    trace(command, "halting");
    termsdk::haltTerminal();
  }
  if (verb == "cp") {
    std::string a, b;
    if (!splitTwoPaths(rest, a, b) || hostPathOf(a).empty() || hostPathOf(b).empty()) {
      trace(command, "refused: cp needs two terminal paths");
      return SDK_PARA_ERR;
    }
    // A copy takes its source's mode; in the root it is owner-only like every other file.
    if (fs::copy_file(hostPathOf(a), hostPathOf(b), fs::copy_options::overwrite_existing, ec))
      termsdk::makePrivate(hostPathOf(b));
  } else if (verb == "mv") {
    std::string a, b;
    if (!splitTwoPaths(rest, a, b) || hostPathOf(a).empty() || hostPathOf(b).empty()) {
      trace(command, "refused: mv needs two terminal paths");
      return SDK_PARA_ERR;
    }
    if (termsdk::faults::reached(termsdk::faults::Countdown::FailFile)) ec = std::make_error_code(std::errc::io_error);
    else fs::rename(hostPathOf(a), hostPathOf(b), ec);
  } else if (verb == "rm") {
    std::string host = hostPathOf(rest);
    if (host.empty() || rest.find('*') != std::string::npos) {
      trace(command, "refused: rm needs one terminal path");
      return SDK_PARA_ERR;
    }
    if (termsdk::faults::reached(termsdk::faults::Countdown::FailFile)) ec = std::make_error_code(std::errc::io_error);
    else if (!fs::remove(host, ec) && !ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
  } else if (verb == "mkdir") {
    std::string host = hostPathOf(rest);
    if (host.empty()) {
      trace(command, "refused: mkdir needs one terminal path");
      return SDK_PARA_ERR;
    }
    if (!termsdk::makePrivateFolders(host)) ec = std::make_error_code(std::errc::io_error);
  } else {
    trace(command, "refused: not a command of the terminal");
    return SDK_PARA_ERR;
  }
  if (ec) {
    trace(command, ec.message().c_str());
    return SDK_ERR;
  }
  if (result) *result = 0;
  trace(command, "done");
  return SDK_OK;
}
