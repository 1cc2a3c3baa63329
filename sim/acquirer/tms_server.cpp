#include "tms_server.h"

namespace acquirer {

std::string tmsAnswer(const Config& config, Log& log, const std::string& line) {
  namespace tms = termsdk::tms;
  tms::FetchRequest request;
  std::string reason;
  if (!tms::parseRequest(line, request, reason)) {
    log.line("tms: refused '" + line.substr(0, 80) + "': " + reason);
    return tms::formatError(reason);
  }
  const Terminal* terminal = nullptr;
  for (const auto& [number, t] : config.terminals)
    if (t.serial == request.serial) terminal = &t;
  if (!terminal) {
    log.line("tms: refused serial " + request.serial + ": no terminal has it");
    return tms::formatError("unknown serial number " + request.serial);
  }
  if (!request.terminal.empty() && request.terminal != terminal->number) {
    log.line("tms: refused serial " + request.serial + ": it belongs to terminal " + terminal->number + ", not " +
             request.terminal);
    return tms::formatError("serial number and terminal number disagree");
  }
  auto profile = config.tmsProfiles.find(terminal->tmsProfile);
  if (profile == config.tmsProfiles.end()) {
    log.line("tms: terminal " + terminal->number + " has no parameter profile '" + terminal->tmsProfile + "'");
    return tms::formatError("no parameter profile for this terminal");
  }
  log.line("tms: terminal " + terminal->number + " serial " + request.serial + " fetched profile " +
           profile->first + " (" + std::to_string(profile->second.size()) + " parameters)");
  return tms::formatAnswer(profile->second);
}

}  // namespace acquirer
