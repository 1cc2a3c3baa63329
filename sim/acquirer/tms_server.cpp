/*
 * Keeps the management server's parameter profiles and the terminal-to-profile assignment under
 * one mutex, answers a terminal's fetch line and carries out the admin port's profile commands.
 * profileOf, set and assign each hold the lock for their whole work. profileOf hands out copies
 * and set swaps in a whole edited vector, so a fetch sees a profile either before or after an
 * edit. tmsAnswer parses the request, finds the terminal by serial, checks the optional terminal
 * number and formats the profile or an error. tmsAdminCommand turns admin words into the same book
 * calls.
 */
#include "tms_server.h"

namespace acquirer {

namespace tms = termsdk::tms;

TmsBook::TmsBook(const Config& config) : config_(config), profiles_(config.tmsProfiles) {
  // Every configured terminal gets an entry, so assign can refuse numbers the configuration does
  // not know.
  for (const auto& [number, t] : config.terminals) assigned_[number] = t.tmsProfile;
}

bool TmsBook::profileOf(const std::string& terminal, std::string& name, std::vector<tms::Param>& params,
                        std::string& reason) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto a = assigned_.find(terminal);
  if (a == assigned_.end()) {
    reason = "no terminal " + terminal;
    return false;
  }
  auto p = profiles_.find(a->second);
  if (p == profiles_.end()) {
    reason = "no parameter profile '" + a->second + "'";
    return false;
  }
  name = p->first;
  params = p->second;
  return true;
}

bool TmsBook::set(const std::string& profile, const std::vector<tms::Param>& params, std::string& reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  // operator[] creates an empty profile for a new name. The edits go to a copy, so a refused edit
  // leaves the stored profile as it was.
  std::vector<tms::Param> changed = profiles_[profile];
  for (const tms::Param& p : params) {
    bool replaced = false;
    // Every parameter already carrying the label takes the new value; a label not yet present is
    // appended at the end.
    for (tms::Param& old : changed)
      if (old.label == p.label) {
        old.value = p.value;
        replaced = true;
      }
    if (!replaced) changed.push_back(p);
  }
  std::string file;
  // The file is built only to test that the edited profile still fits the terminal's format; the
  // text itself is discarded.
  if (!tms::buildParamFile(changed, file, reason)) {
    // Removes the empty entry operator[] made above, so a refused new profile does not appear.
    if (profiles_[profile].empty()) profiles_.erase(profile);
    return false;
  }
  profiles_[profile] = changed;
  return true;
}

bool TmsBook::assign(const std::string& terminal, const std::string& profile, std::string& reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!assigned_.count(terminal)) {
    reason = "no terminal " + terminal;
    return false;
  }
  if (!profiles_.count(profile)) {
    reason = "no parameter profile '" + profile + "'";
    return false;
  }
  assigned_[terminal] = profile;
  return true;
}

std::string tmsAnswer(const Config& config, const TmsBook& book, Log& log, const std::string& line) {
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
  // The terminal number in the request may be omitted; only when given must it match the serial's
  // terminal.
  if (!request.terminal.empty() && request.terminal != terminal->number) {
    log.line("tms: refused serial " + request.serial + ": it belongs to terminal " + terminal->number + ", not " +
             request.terminal);
    return tms::formatError("serial number and terminal number disagree");
  }
  std::string profile;
  std::vector<tms::Param> params;
  if (!book.profileOf(terminal->number, profile, params, reason)) {
    log.line("tms: terminal " + terminal->number + ": " + reason);
    // The terminal gets a general error, and the precise reason goes only to the log.
    return tms::formatError("no parameter profile for this terminal");
  }
  log.line("tms: terminal " + terminal->number + " serial " + request.serial + " fetched profile " + profile + " (" +
           std::to_string(params.size()) + " parameters)");
  return tms::formatAnswer(params);
}

std::string tmsAdminCommand(TmsBook& book, Log& log, const std::vector<std::string>& words) {
  // words must hold at least one word. A known verb with the wrong word count falls through to the
  // empty answer.
  const std::string& verb = words[0];
  std::string reason;
  if (verb == "tms-show" && words.size() == 2) {
    std::string profile;
    std::vector<tms::Param> params;
    if (!book.profileOf(words[1], profile, params, reason)) return "error " + reason + "\n";
    std::string out = "profile " + profile + "\n";
    for (const auto& p : params) out += p.label + "=" + tms::escapeValue(p.value) + "\n";
    return out + "ok\n";
  }
  if (verb == "tms-set" && words.size() >= 3) {
    std::vector<tms::Param> params;
    for (size_t i = 2; i < words.size(); ++i) {
      // Everything before the first '=' is the label and the rest is the escaped value. A word
      // with no '=' is refused before its value is read.
      size_t eq = words[i].find('=');
      tms::Param p;
      p.label = words[i].substr(0, eq);
      if (eq == std::string::npos || !tms::validLabel(p.label) || !tms::unescapeValue(words[i].substr(eq + 1), p.value))
        return "error '" + words[i] + "' is not LABEL=VALUE (eight digits, %XX escapes)\n";
      params.push_back(p);
    }
    if (!book.set(words[1], params, reason)) return "error " + reason + "\n";
    log.line("admin: tms profile " + words[1] + ": " + std::to_string(params.size()) + " parameters set");
    return "ok\n";
  }
  if (verb == "tms-use" && words.size() == 3) {
    if (!book.assign(words[1], words[2], reason)) return "error " + reason + "\n";
    log.line("admin: terminal " + words[1] + " is served tms profile " + words[2]);
    return "ok\n";
  }
  return "";
}

}  // namespace acquirer
