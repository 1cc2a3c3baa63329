// The management client: one exchange with the management server named in mnglocal.ini, the
// parameters left as TmsDownAppParam in the application directory.
//
// The file appears whole or not at all, owner-only (core/atomic_file.h), and a full storage refuses
// it as it refuses every other write. Every failure returns SDK_ERR and says in a few words what
// went wrong (the long reason goes to the trace).
#include <sdk.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/terminal.h"
#include "ini/ini_file.h"
#include "tms/tms_wire.h"

namespace {

namespace tms = termsdk::tms;

constexpr const char* kSettingsFile = "/mtd0/res/mnglocal.ini";
constexpr const char* kParamFileName = "TmsDownAppParam";
constexpr int kDefaultTimeoutSeconds = 60;
constexpr int kMessageCapacity = SDK_TMS_MESSAGE_SIZE;

struct Server {
  std::string host;
  int port = 0;
};

void trace(const std::string& text) {
  SdkDebugTrace("SDK", "tms_client.cpp", "sdkSysTravelManage", 0, "%s", text.c_str());
}

void say(char* message, const std::string& text) {
  if (!message) return;
  size_t n = text.size() < kMessageCapacity - 1 ? text.size() : kMessageCapacity - 1;
  std::memcpy(message, text.data(), n);
  message[n] = '\0';
}

// The progress row the caller asked for with showProgress: the SDK's own words, at the bottom.
void showProgress(bool wanted, const char* text) {
  if (!wanted) return;
  constexpr int kProgressRow = 4;
  sdkDispClearRow(kProgressRow);
  sdkDispFillRowRam(kProgressRow, text, SDK_DISP_CENTER);
  sdkDispBrushScreen();
}

int failure(char* message, const std::string& shortText, const std::string& reason) {
  trace("failed: " + reason);
  say(message, shortText);
  return SDK_ERR;
}

// The servers of the section COMMUNICATE mode names (sdkTmsServerKeys), in the order they are tried.
std::vector<Server> serversOf(const termsdk::IniFile& ini, std::string& section) {
  const int mode = std::atoi(ini.value("COMMUNICATE", "mode").value_or("").c_str());
  std::vector<Server> servers;
  for (int i = 0; i < SDK_TMS_SERVER_COUNT; ++i) {
    const SdkTmsServerKeys keys = sdkTmsServerKeys(mode, i);
    section = keys.section;
    Server s;
    s.host = ini.value(keys.section, keys.server).value_or("");
    s.port = std::atoi(ini.value(keys.section, keys.port).value_or("").c_str());
    if (!s.host.empty() && s.port > 0) servers.push_back(s);
  }
  return servers;
}

}  // namespace

extern "C" int sdkSysTravelManage(int, int*, int showProgressWanted, char* message) {
  say(message, "");
  bool progress = showProgressWanted != 0;
  termsdk::IniFile ini = termsdk::IniFile::load(termsdk::mapPath(kSettingsFile));
  std::string section;
  std::vector<Server> servers = serversOf(ini, section);
  if (servers.empty())
    return failure(message, "no server set", "no server and port in " + section + " of mnglocal.ini");
  int timeoutSeconds = std::atoi(ini.value("COMMUNICATE", "timeout").value_or("").c_str());
  if (timeoutSeconds <= 0) timeoutSeconds = kDefaultTimeoutSeconds;
  int timeoutMs = static_cast<int>(std::max<int64_t>(1, termsdk::realMsFor(timeoutSeconds * 1000LL)));

  tms::FetchRequest request;
  request.serial = termsdk::deviceValue("DEVICE", "SerialNo", "");
  if (request.serial.empty()) return failure(message, "no serial number", "device.ini has no serial number");

  std::vector<tms::Param> params;
  std::string reason, shortText;
  bool fetched = false;
  for (const Server& server : servers) {
    showProgress(progress, "Connecting ...");
    trace("fetching from " + server.host + ":" + std::to_string(server.port) + " serial " + request.serial);
    tms::FetchProblem problem = tms::FetchProblem::None;
    fetched = tms::fetch(server.host, server.port, request, timeoutMs, params, reason, &problem,
                         [progress] { showProgress(progress, "Receiving ..."); });
    if (fetched) break;
    shortText = tms::problemText(problem);
    trace(server.host + ":" + std::to_string(server.port) + ": " + reason);
    // Only a server that cannot be reached sends the client on to the other one.
    if (problem != tms::FetchProblem::Unreachable) break;
  }
  if (!fetched) return failure(message, shortText, reason);

  if (params.empty()) {
    trace("the server sent no parameters");
    say(message, "no parameters");
    return SDK_OK;
  }
  std::string file;
  if (!tms::buildParamFile(params, file, reason)) return failure(message, "answer not usable", reason);
  std::string path = termsdk::mapPath(std::string(termsdk::appDirTerminalPath()) + kParamFileName);
  if (!termsdk::writeFileAtomically(path, file, {}, &reason))
    return failure(message, "cannot save parameters", reason);
  trace(std::to_string(params.size()) + " parameters written to " + kParamFileName);
  say(message, std::to_string(params.size()) + " parameters received");
  showProgress(progress, "Received");
  return SDK_OK;
}
