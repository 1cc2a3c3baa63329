/*
 * Turns one admin-port line into its answer text. The line is split on whitespace, and the fault
 * verbs act on the FaultBook and log each change they make. Any words those verbs do not take go
 * to tmsAdminCommand, and an empty answer from it means the verb was not its own either. The fault
 * answers end in "ok" or "error ...", so the caller can tell where an answer stops.
 */
#include "admin.h"

#include <sstream>
#include <vector>

namespace acquirer {

std::string adminCommand(FaultBook& faults, TmsBook& tms, Log& log, const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  // Any run of spaces or tabs separates words, so no key or value given here can contain a space.
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) return "error empty command\n";
  const std::string& verb = words[0];
  if (verb == "faults" && words.size() == 1) {
    std::string out;
    for (const auto& rule : faults.list()) out += "fault " + rule.name + " " + describeFaultRule(rule) + "\n";
    return out + "ok\n";
  }
  if (verb == "clear" && words.size() == 1) {
    faults.replaceAll({});
    log.line("admin: every fault rule removed");
    return "ok\n";
  }
  if (verb == "fault" && words.size() >= 3) {
    KeyValues values;
    for (size_t i = 2; i < words.size(); ++i) {
      size_t eq = words[i].find('=');
      // The first word without '=' aborts before the book changes. Only the first '=' splits, so
      // "code=0=1" gives the value "0=1".
      if (eq == std::string::npos) return "error '" + words[i] + "' is not key=value\n";
      values.emplace_back(words[i].substr(0, eq), words[i].substr(eq + 1));
    }
    FaultRule rule;
    std::string error;
    if (!parseFaultRule(words[1], values, rule, error)) return "error " + error + "\n";
    faults.put(rule);
    log.line("admin: fault " + rule.name + " " + describeFaultRule(rule));
    return "ok\n";
  }
  if ((verb == "enable" || verb == "disable" || verb == "remove") && words.size() == 2) {
    // remove deletes the rule. enable and disable keep it in place and only change whether matches
    // considers it.
    bool found = verb == "remove" ? faults.remove(words[1]) : faults.setEnabled(words[1], verb == "enable");
    if (!found) return "error no fault rule '" + words[1] + "'\n";
    log.line("admin: " + verb + " " + words[1]);
    return "ok\n";
  }
  // Everything else goes here, including a fault verb with the wrong word count, such as "faults
  // x" or "remove" alone.
  std::string answer = tmsAdminCommand(tms, log, words);
  if (!answer.empty()) return answer;
  return "error unknown command '" + line + "' (faults, fault NAME key=value..., enable NAME, disable NAME, "
         "remove NAME, clear, tms-show TERMINAL, tms-set PROFILE LABEL=VALUE..., tms-use TERMINAL PROFILE)\n";
}

}  // namespace acquirer
