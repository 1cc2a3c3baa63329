/*
 * Parses, prints and applies fault rules. parseFaultRule and describeFaultRule turn a rule into
 * key=value words and back, using the action names in kActions. FaultBook guards its rules and two
 * counter maps with one mutex. seen_ counts matches per rule name for "every", and retries_ counts
 * answers per rule and original for "retry". choose walks the rules in list order, and the first
 * one that matches and passes its counter fires. put clears that rule's counters, so a replaced
 * rule starts from zero.
 */
#include "faults.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace acquirer {

namespace {

struct ActionName {
  FaultAction action;
  const char* name;
};
constexpr ActionName kActions[] = {
    {FaultAction::Decline, "decline"},   {FaultAction::NoAnswer, "noanswer"},
    {FaultAction::Delay, "delay"},       {FaultAction::Close, "close"},
    {FaultAction::NoResponseCode, "no39"}, {FaultAction::BadMac, "badmac"},
    {FaultAction::Retry, "retry"},
};

bool allDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Nine digits at most keeps atoi inside int, and the range is checked after that; "007" with the
// range 1 to 1000 gives 7.
bool parseCount(const std::string& text, int low, int high, int& out) {
  if (!allDigits(text) || text.size() > 9) return false;
  out = std::atoi(text.c_str());
  return out >= low && out <= high;
}

// Makes amounts comparable whatever their padding: "000000001500" becomes "1500", and all zeros
// become "0".
std::string stripZeros(const std::string& digits) {
  size_t i = digits.find_first_not_of('0');
  return i == std::string::npos ? "0" : digits.substr(i);
}

}  // namespace

const char* faultActionName(FaultAction action) {
  for (const auto& a : kActions)
    if (a.action == action) return a.name;
  // Reached only for a value that kActions does not list.
  return "?";
}

bool parseFaultRule(const std::string& name, const KeyValues& values, FaultRule& rule,
                    std::string& error) {
  // Reset, so keys left out keep their defaults (enabled, times 1, every 0). A repeated key
  // overrides an earlier one, except mti, whose lists add up.
  rule = FaultRule{};
  rule.name = name;
  bool haveAction = false;
  for (const auto& [key, value] : values) {
    bool ok = true;
    if (key == "amount") {
      ok = allDigits(value) && value.size() <= 12;
      // Stored without leading zeros, so that it compares with the stripped field 4 in matches.
      rule.amount = ok ? stripZeros(value) : "";
    } else if (key == "amount_suffix") {
      ok = allDigits(value) && value.size() <= 12;
      // The suffix keeps its zeros: "00" matches amounts that end in two zeros.
      rule.amountSuffix = value;
    } else if (key == "card") {
      ok = allDigits(value);
      rule.card = value;
    } else if (key == "terminal") {
      ok = !value.empty();
      rule.terminal = value;
    } else if (key == "mti") {
      std::stringstream in(value);
      std::string mti;
      while (std::getline(in, mti, ','))
        if (!mti.empty()) rule.mtis.push_back(mti);
      ok = !rule.mtis.empty() && std::all_of(rule.mtis.begin(), rule.mtis.end(), [](const std::string& m) {
             return m.size() == 4 && allDigits(m);
           });
    } else if (key == "every") {
      ok = parseCount(value, 1, 1000000, rule.every);
    } else if (key == "action") {
      ok = false;
      for (const auto& a : kActions)
        if (value == a.name) {
          rule.action = a.action;
          ok = haveAction = true;
        }
    } else if (key == "code") {
      ok = value.size() == 2 && allDigits(value);
      rule.code = value;
    } else if (key == "delay_ms") {
      ok = parseCount(value, 0, 600000, rule.delayMs);
    } else if (key == "times") {
      ok = parseCount(value, 1, 1000, rule.times);
    } else if (key == "enabled") {
      ok = value == "0" || value == "1";
      rule.enabled = value == "1";
    } else {
      error = "fault " + name + ": unknown key '" + key + "'";
      return false;
    }
    if (!ok) {
      error = "fault " + name + ": bad value '" + value + "' for " + key;
      return false;
    }
  }
  if (!haveAction) {
    error = "fault " + name + ": no action (decline, noanswer, delay, close, no39, badmac, retry)";
    return false;
  }
  // These checks run after all keys are read, so the order of keys in a section does not matter.
  if ((rule.action == FaultAction::Decline || rule.action == FaultAction::Retry) && rule.code.empty()) {
    error = "fault " + name + ": " + faultActionName(rule.action) + " needs code=NN";
    return false;
  }
  // delay_ms parses with 0 allowed, but a delay rule needs a positive value.
  if (rule.action == FaultAction::Delay && rule.delayMs <= 0) {
    error = "fault " + name + ": delay needs delay_ms";
    return false;
  }
  return true;
}

std::string describeFaultRule(const FaultRule& r) {
  std::string out = "action=" + std::string(faultActionName(r.action));
  if (!r.code.empty()) out += " code=" + r.code;
  if (r.action == FaultAction::Delay) out += " delay_ms=" + std::to_string(r.delayMs);
  if (r.action == FaultAction::Retry) out += " times=" + std::to_string(r.times);
  if (!r.amount.empty()) out += " amount=" + r.amount;
  if (!r.amountSuffix.empty()) out += " amount_suffix=" + r.amountSuffix;
  if (!r.card.empty()) out += " card=" + r.card;
  if (!r.terminal.empty()) out += " terminal=" + r.terminal;
  if (!r.mtis.empty()) {
    out += " mti=";
    for (size_t i = 0; i < r.mtis.size(); ++i) out += (i ? "," : "") + r.mtis[i];
  }
  // every=0 is the default, so it is left out of the description.
  if (r.every) out += " every=" + std::to_string(r.every);
  out += r.enabled ? " enabled=1" : " enabled=0";
  return out;
}

void FaultBook::replaceAll(std::vector<FaultRule> rules) {
  std::lock_guard<std::mutex> lock(mutex_);
  rules_ = std::move(rules);
  // Counters are kept by rule name, so a new set of rules starts from zero.
  seen_.clear();
  retries_.clear();
}

void FaultBook::put(FaultRule rule) {
  std::lock_guard<std::mutex> lock(mutex_);
  seen_.erase(rule.name);
  // Drops this rule name's retry counts for every original.
  for (auto it = retries_.begin(); it != retries_.end();)
    it = it->first.first == rule.name ? retries_.erase(it) : std::next(it);
  // A replacement keeps the rule's place in the list, and with it its priority in choose.
  for (auto& r : rules_)
    if (r.name == rule.name) {
      r = std::move(rule);
      return;
    }
  rules_.push_back(std::move(rule));
}

bool FaultBook::remove(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find_if(rules_.begin(), rules_.end(), [&](const FaultRule& r) { return r.name == name; });
  if (it == rules_.end()) return false;
  rules_.erase(it);
  return true;
}

bool FaultBook::setEnabled(const std::string& name, bool enabled) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& r : rules_)
    if (r.name == name) {
      r.enabled = enabled;
      return true;
    }
  return false;
}

std::vector<FaultRule> FaultBook::list() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rules_;
}

bool FaultBook::matches(const FaultRule& rule, const RequestFacts& facts) {
  if (!rule.enabled) return false;
  // Retry applies only to advices (0220) and reversals (0400), whatever the mti criterion says.
  if (rule.action == FaultAction::Retry && facts.mti != "0220" && facts.mti != "0400") return false;
  if (!rule.mtis.empty() && std::find(rule.mtis.begin(), rule.mtis.end(), facts.mti) == rule.mtis.end())
    return false;
  if (!rule.terminal.empty() && rule.terminal != facts.terminal) return false;
  if (!rule.card.empty() && rule.card != facts.card) return false;
  // A request without an amount never meets an amount criterion; "000000001500" meets amount=1500.
  if (!rule.amount.empty() && (facts.amount.empty() || stripZeros(facts.amount) != rule.amount))
    return false;
  // The suffix is compared against the amount as sent, zeros included: "99" matches
  // "000000001299".
  if (!rule.amountSuffix.empty()) {
    const std::string& a = facts.amount;
    if (a.size() < rule.amountSuffix.size() ||
        a.compare(a.size() - rule.amountSuffix.size(), std::string::npos, rule.amountSuffix) != 0)
      return false;
  }
  return true;
}

bool FaultBook::choose(const RequestFacts& facts, FaultRule& fired) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& rule : rules_) {
    if (!matches(rule, facts)) continue;
    // The counter advances only on matching requests, and a rule held back here lets later rules
    // be tried. With every=3, the 3rd, 6th and 9th matches fire.
    if (rule.every > 0 && ++seen_[rule.name] % static_cast<std::uint64_t>(rule.every) != 0) continue;
    if (rule.action == FaultAction::Retry) {
      // Answers are counted per original. With times=2, the first two requests about one original
      // get the code, and from the third on they go to later rules or normal service.
      int& given = retries_[{rule.name, facts.originalKey}];
      if (given >= rule.times) continue;  // answered often enough: served normally now
      ++given;
    }
    fired = rule;
    return true;
  }
  return false;
}

}  // namespace acquirer
