// Faults by rule: what the host does wrong, on purpose, to a request that matches. Rules come from
// the configuration ([fault.NAME] sections) and can be added, changed, switched and removed while
// the host runs (admin port). The first enabled rule that matches a request decides.
#ifndef ACQUIRER_FAULTS_H
#define ACQUIRER_FAULTS_H

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace acquirer {

enum class FaultAction {
  Decline,         // answer with `code`, nothing else happens
  NoAnswer,        // the request is carried out, the answer is never sent
  Delay,           // the request is carried out, the answer leaves after delay_ms
  Close,           // the request is carried out, the connection is closed without an answer
  NoResponseCode,  // the request is carried out, the answer has no field 39
  BadMac,          // the request is carried out, the answer's MAC is wrong
  Retry,           // advices and reversals: answered with `code` `times` times per original, then served
};

struct FaultRule {
  std::string name;
  bool enabled = true;
  // What a request must have for the rule to match; an empty criterion matches everything.
  std::string amount;        // amount in rials, decimal
  std::string amountSuffix;  // the amount's last digits
  std::string card;
  std::string terminal;
  std::vector<std::string> mtis;
  int every = 0;             // fire on every Nth matching request (0: every one)
  FaultAction action = FaultAction::Decline;
  std::string code;          // two digits, for decline and retry
  int delayMs = 0;
  int times = 1;
};

using KeyValues = std::vector<std::pair<std::string, std::string>>;

// Builds a rule from key=value pairs (the keys of a [fault.NAME] section). False with a reason for
// an unknown key, an unknown action or a missing or malformed value.
bool parseFaultRule(const std::string& name, const KeyValues& values, FaultRule& rule,
                    std::string& error);
// The rule as the key=value words the admin port and the configuration understand.
std::string describeFaultRule(const FaultRule& rule);
const char* faultActionName(FaultAction action);

struct RequestFacts {
  std::string mti;
  std::string amount;       // field 4 as sent (12 digits), may be empty
  std::string card;
  std::string terminal;
  std::string originalKey;  // advices and reversals: which original they are about
};

class FaultBook {
 public:
  void replaceAll(std::vector<FaultRule> rules);
  // Adds the rule, or replaces the rule of the same name in its place.
  void put(FaultRule rule);
  bool remove(const std::string& name);
  bool setEnabled(const std::string& name, bool enabled);
  std::vector<FaultRule> list() const;

  // The rule that fires for this request, if any (counters of "every" and "retry" advance).
  bool choose(const RequestFacts& facts, FaultRule& fired);

 private:
  static bool matches(const FaultRule& rule, const RequestFacts& facts);
  mutable std::mutex mutex_;
  std::vector<FaultRule> rules_;
  std::map<std::string, std::uint64_t> seen_;                  // per rule, for "every"
  std::map<std::pair<std::string, std::string>, int> retries_;  // per rule and original
};

}  // namespace acquirer

#endif
