// The rig of the power-cut sweeps: a real payterm and a real acquirer-sim, a terminal root brought
// into service once per test program and copied for every trial, one transaction per trial driven
// from the keypad with a power cut armed through the control socket, restarts on the same root, and
// the checks every trial must pass afterwards whatever was cut.
//
// A trial never trusts what the terminal says about itself: the outcome is read from the acquirer's
// ledger, the terminal's database file and the printed tickets.
#ifndef PAYTERM_E2E_CRASH_RIG_H
#define PAYTERM_E2E_CRASH_RIG_H

#include <signal.h>
#include <sqlite3.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "in_service.h"
#include "terminal_process.h"
#include "tool_run.h"

namespace crash {

namespace fs = std::filesystem;

// High enough that the terminal's 30 s answer wait passes in 1.5 s; the keypad and the control
// socket still keep up with it.
constexpr double kTimeScale = 20;
constexpr const char* kTrack2 = "6037991234567893=29121010000012300000";
constexpr const char* kMaskedCard = "603799***7893";
constexpr long long kOpeningRials = 5000000;
// Longer than the terminal's answer wait at kTimeScale, in the acquirer's own (real) milliseconds.
constexpr int kLateAnswerMs = 3000;

// The e2e scenarios' own helpers.
using paytest::contains;
using paytest::literal;
using paytest::readText;
using paytest::setIniKey;
using paytest::traceShows;
using paytest::uiMessage;

// Copies the folders and regular files of a tree (a socket or a lock left by a process is not
// copied); false on the first error.
inline bool copyTree(const std::string& from, const std::string& to, std::string* why) {
  std::error_code ec;
  fs::create_directories(to, ec);
  for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path target = fs::path(to) / fs::relative(it->path(), from);
    if (it->is_directory()) fs::create_directories(target, ec);
    else if (it->is_regular_file()) fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
  }
  if (ec) *why = ec.message();
  return !ec;
}

// `acquirer-sim ledger`: the report, read with the acquirer stopped or running.
inline std::string ledgerReport(const std::string& ledger) {
  return paytest::runProgram(ACQUIRER_SIM_PATH, {"ledger", "--ledger", ledger}).all();
}

// The scenarios' simulator, and their keypad with a short socket wait: a terminal the sweep has
// cut is noticed in 2 s rather than waited for.
using Acquirer = paytest::AcquirerSim;
constexpr int kSocketWaitMs = 2000;
class Keypad : public paytest::Keypad {
 public:
  explicit Keypad(paytest::TerminalProcess& terminal) : paytest::Keypad(terminal, kSocketWaitMs) {}
  bool waitFor(const std::string& pattern, int ms = 15000) { return !paytest::Keypad::waitFor(pattern, ms).empty(); }
};

// What the sweep's setting.ini says beyond the served template's: English screens and tickets, the
// customer copy without asking, no merchant copy, the services the sweep runs.
inline void applySweepSettings(const std::string& root) {
  const std::string ini = root + "/mtd0/res/setting.ini";
  const char* keysOn[][3] = {
      {"MISC", "Language", "1"},
      {"RECEIT", "SupervisorCustomerReceit", "1"},
      {"RECEIT", "SupportMerchantReceit", "0"},
      {"MenuControl", "SupportPurchase", "1"},
      {"MenuControl", "SupportPurchaseId", "1"},
      {"MenuControl", "SupportTopupCharge", "1"},
      {"MenuControl", "SupportBillPayment", "1"},
      {"MenuControl", "SupportVoucherCharge", "1"},
  };
  for (auto& k : keysOn) setIniKey(ini, k[0], k[1], k[2]);
}

// A copy of the terminal root the scenarios bring into service once per program, with the
// sweep's settings; false, and why, when it cannot be had.
inline bool copyServedRoot(const std::string& to, std::string* why) {
  const paytest::ServiceTemplate& t = paytest::serviceTemplate();
  if (!t.failure.empty()) return *why = "template: " + t.failure, false;
  if (!copyTree(t.root, to, why)) return *why = "copying the root: " + *why, false;
  applySweepSettings(to);
  return true;
}

// One customer service, as the keys a customer presses from the swipe to the PIN's Enter: pairs of a
// screen pattern to wait for and the keys to press there (E Enter).
struct Step {
  const char* screen;
  const char* keys;
};
struct Service {
  const char* name;
  std::vector<Step> steps;
  long long amountRials;
};

inline const std::vector<Service>& services() {
  static const std::vector<Service> all = {
      {"purchase", {{"Choose a service", "1"}, {"Enter amount", "120000E"}, {"Enter PIN", "1234E"}}, 120000},
      {"purchase-id",
       {{"Choose a service", "2"}, {"Enter amount", "150000E"}, {"Payment ID", "98765432E"}, {"Enter PIN", "1234E"}},
       150000},
      {"bill",
       {{"Choose a service", "6"}, {"Bill ID", "912345610E"}, {"Payment ID", "12530260E"}, {"Enter PIN", "1234E"}},
       125000},
      {"voucher",
       {{"Choose a service", "4"}, {"Charge voucher", "2"}, {"Irancell", "2"}, {"20,000", "2"}, {"Enter PIN", "1234E"}},
       50000},
      {"topup",
       {{"Choose a service", "4"},
        {"Direct top-up", "1"},
        {"MCI", "1"},
        {"20,000", "1"},
        {"Mobile number", "09121234567E"},
        {"Confirm top-up", "E"},
        {"Enter PIN", "1234E"}},
       20000},
  };
  return all;
}

inline const Service* serviceNamed(const std::string& name) {
  for (const Service& s : services())
    if (name == s.name) return &s;
  return nullptr;
}

// Where the power goes: the control socket's device key of the countdown.
enum class Cut { Commit, Send, Receive };
inline const char* cutKey(Cut c) {
  return c == Cut::Commit ? "cut-at-commit" : c == Cut::Send ? "cut-at-send" : "cut-after-receive";
}
inline const char* cutIniKey(Cut c) {
  return c == Cut::Commit ? "CutAtCommit" : c == Cut::Send ? "CutAtSend" : "CutAfterReceive";
}
inline const char* cutName(Cut c) { return c == Cut::Commit ? "commit" : c == Cut::Send ? "send" : "receive"; }

// What the host does besides: loses the financial answer, sends it after the terminal stopped
// waiting, or is down when the terminal comes back.
enum class Host { AnswerLost, AnswerLate, DownAtRestart };
inline const char* hostName(Host h) {
  return h == Host::AnswerLost ? "answer-lost" : h == Host::AnswerLate ? "answer-late" : "down-at-restart";
}

// A transient link failure the flow meets besides the cut: the Nth connect or send fails, K in all
// (the control socket's device keys), and the link works again after them.
struct Transient {
  const char* at = nullptr;      // "fail-send-at" or "fail-connect-at"; nullptr: none
  const char* times = nullptr;   // its repeat key
  const char* iniKey = nullptr;  // [LINK] key of device.ini, turned off at the restart
  int n = 0;
  int k = 1;
};
inline Transient failSends(int n, int k) { return {"fail-send-at", "fail-send-times", "FailSendAt", n, k}; }
inline Transient failConnects(int n, int k) {
  return {"fail-connect-at", "fail-connect-times", "FailConnectAt", n, k};
}

struct Outcome {
  bool cutFired = false;
  std::string problems;   // empty when every check held
  std::string finalStatus;
};

// One trial on its own copies of the template root and ledger.
class Trial {
 public:
  Trial(const Service& service, Cut cut, int n, Host host, Transient link = {})
      : service_(service), cut_(cut), n_(n), host_(host), link_(link) {}
  ~Trial() {
    terminal_.stop();
    if (sim_) sim_->stop();
    std::error_code ec;
    if (keep_) std::fprintf(stderr, "trial kept: root %s, ledger %s\n", terminal_.root().c_str(), ledger_.c_str());
    else fs::remove_all(simDir_, ec);
  }

  std::string label() const {
    std::string label = std::string(service_.name) + " " + cutName(cut_) + "=" + std::to_string(n_) + " " + hostName(host_);
    if (link_.at) label += std::string(" ") + link_.at + "=" + std::to_string(link_.n) + "x" + std::to_string(link_.k);
    return label;
  }

  Outcome run() {
    Outcome o;
    const paytest::ServiceTemplate& t = paytest::serviceTemplate();
    std::error_code ec;
    std::string why;
    if (!copyServedRoot(terminal_.root(), &why)) return fail(o, why);
    simDir_ = terminal_.root() + "-sim";
    fs::create_directories(simDir_);
    ledger_ = simDir_ + "/ledger.db";
    for (const char* suffix : {"", "-wal", "-shm"})
      if (fs::exists(t.ledger + suffix)) fs::copy_file(t.ledger + suffix, ledger_ + suffix, ec);
    if (!startHost()) return fail(o, "acquirer-sim did not start");
    if (host_ == Host::AnswerLost) sim_->admin("fault crash-lost mti=0200 action=noanswer");
    if (host_ == Host::AnswerLate)
      sim_->admin("fault crash-late mti=0200 action=delay delay_ms=" + std::to_string(kLateAnswerMs));
    terminal_.start(kTimeScale);
    if (!keys_.waitFor("G3QMR", 20000)) return fail(o, "no idle screen: " + terminal_.command("screen"));
    terminal_.command(std::string("device ") + cutKey(cut_) + " " + std::to_string(n_));
    if (link_.at) {
      terminal_.command(std::string("device ") + link_.at + " " + std::to_string(link_.n));
      terminal_.command(std::string("device ") + link_.times + " " + std::to_string(link_.k));
    }

    // The customer's part; the power may go at any moment of it.
    terminal_.command(std::string("swipe ") + kTrack2);
    for (const Step& s : service_.steps) {
      if (!keys_.waitFor(s.screen, 20000)) {
        if (terminal_.exited(nullptr, 200)) return fail(o, std::string("power cut before the PIN, at ") + s.screen);
        return fail(o, std::string("waiting for [") + s.screen + "]: " + terminal_.command("screen"));
      }
      for (const char* k = s.keys; *k; ++k) keys_.press(*k == 'E' ? "ENTER" : std::string(1, *k));
    }
    // The flow ends at the idle screen, or with the power cut.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (true) {
      int status = 0;
      if (terminal_.exited(&status, 100)) {
        if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) return fail(o, "payterm ended without a cut");
        o.cutFired = true;
        break;
      }
      if (contains(terminal_.command("wait G3QMR 300", 1000), "\"ok\":true")) {
        // Idle again: the flow ran to its end without reaching the countdown.
        terminal_.stop();
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) return fail(o, "the flow never ended: " + terminal_.command("screen"));
    }
    // The power comes back: no fault armed any more.
    setIniKey(terminal_.root() + "/device.ini", "FAULTS", cutIniKey(cut_), "0");
    if (link_.at) setIniKey(terminal_.root() + "/device.ini", "LINK", link_.iniKey, "0");
    if (sim_) sim_->admin("clear");

    if (host_ == Host::DownAtRestart && o.cutFired) {
      sim_->stop();
      const std::string before = lastRowStatus();
      if (!restart()) return fail(o, "no idle screen with the host down: " + terminal_.command("screen"));
      terminal_.stop();
      const std::string after = lastRowStatus();
      // With the host away nothing due may be given up: a row owing a reversal or an advice stays.
      if (isDue(before) && !(isDue(after) || after == "TS_REQUEST_REVERSE_FINALIZED"))
        return fail(o, "host down: row went from " + before + " to " + after);
      if (!startHost()) return fail(o, "acquirer-sim did not start again");
    }
    if (!restart()) return fail(o, "no idle screen after the restart: " + terminal_.command("screen"));
    terminal_.stop();
    check(o);
    if (!o.problems.empty()) keep_ = true;
    return o;
  }

  // The status name of the last stored row, "none" without a row, or "unreadable".
  std::string lastRowStatus() {
    paytest::ToolRun dump = paytest::paytool({"db", "dump", "--root", terminal_.root()});
    if (dump.status != 0) return "unreadable";
    std::istringstream in(dump.out);
    std::string last = "none";
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string x; words >> x;) w.push_back(x);
      // ID first, the status second to last (a kind may take two words).
      if (w.size() >= 8 && std::all_of(w[0].begin(), w[0].end(), ::isdigit)) last = w[w.size() - 2];
    }
    return last;
  }

 private:
  Outcome& fail(Outcome& o, const std::string& why) {
    o.problems += why + "\n";
    keep_ = true;
    return o;
  }

  static bool isDue(const std::string& status) {
    return status != "none" && status != "TS_BUILD_REQUEST" && status.find("FINALIZED") == std::string::npos;
  }

  bool startHost() {
    sim_ = std::make_unique<Acquirer>(ledger_);
    if (sim_->port <= 0) return false;
    setIniKey(terminal_.root() + "/mtd0/res/setting.ini", "GPRS", "GprsPort", std::to_string(sim_->port));
    return true;
  }

  // The terminal comes back on the same root; start-up recovery has run once the idle screen shows.
  bool restart() {
    terminal_.start(kTimeScale);
    return keys_.waitFor("G3QMR", 30000);
  }

  std::vector<std::string> tickets() {
    std::vector<std::string> names, texts;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(terminal_.root() + "/printer", ec))
      if (e.path().extension() == ".txt") names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) texts.push_back(readText(n));
    return texts;
  }

  std::string integrity() {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2((terminal_.root() + "/mtd0/app/DataBase.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
      sqlite3_stmt* s = nullptr;
      result = "cannot check";
      if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return result;
  }

  // The invariants: whatever was cut, one approved-and-advised debit or one released hold (or
  // nothing at all when the request never left), never a second charge, the last row final, the
  // customer's ticket printed, the database sound.
  void check(Outcome& o) {
    std::string why;
    // The terminal never reverses a top-up: a hold whose answer it never saw is the host's to
    // release, which it does at its cut-over, after the terminal has settled what it owes.
    if (std::string(service_.name) == "topup") {
      paytest::ToolRun cut = paytest::runProgram(ACQUIRER_SIM_PATH, {"cutover", "--ledger", ledger_});
      if (cut.status != 0) why += "cut-over failed: " + cut.all() + "\n";
    }
    const std::string report = ledgerReport(ledger_);
    const std::string status = lastRowStatus();
    o.finalStatus = status;
    std::smatch m;
    static const std::regex tally(R"(consistent open=(\d+) confirmed=(\d+) reversed=(\d+))");
    int open = -1, confirmed = -1;
    if (!std::regex_search(report, m, tally)) {
      why += "ledger not consistent:\n" + report;
    } else {
      open = std::stoi(m[1]);
      confirmed = std::stoi(m[2]);
    }
    static const std::regex card(std::string("card ") + literal(kMaskedCard) + R"( opening=(\d+) balance=(\d+) held=(\d+))");
    long long balance = -1, held = -1;
    if (std::regex_search(report, m, card)) balance = std::stoll(m[2]), held = std::stoll(m[3]);
    const std::vector<std::string> printed = tickets();
    auto printedWith = [&](const std::string& text) {
      return std::any_of(printed.begin(), printed.end(), [&](const std::string& t) { return contains(t, text); });
    };
    if (open != 0 || held != 0) why += "a hold is left on the card (open " + std::to_string(open) + ", held " + std::to_string(held) + ")\n";
    if (status == "TS_REQUEST_SUCCEED_FINALIZED") {
      if (confirmed != 1 || balance != kOpeningRials - service_.amountRials)
        why += "approved on the terminal but the card was charged " + std::to_string(kOpeningRials - balance) + "\n";
      if (!printedWith("Customer copy")) why += "no customer copy printed\n";
    } else if (status == "TS_REQUEST_REVERSE_FINALIZED") {
      if (confirmed != 0 || balance != kOpeningRials)
        why += "reversed on the terminal but the card was charged " + std::to_string(kOpeningRials - balance) + "\n";
      if (!printedWith(uiMessage(1, 1))) why += "no reversal notice printed\n";
    } else if (status == "none" || status == "TS_BUILD_REQUEST") {
      // Never sent: the host must know nothing of it.
      if (confirmed != 0 || balance != kOpeningRials || !contains(report, "reversed=0"))
        why += "a row never sent (" + status + ") but the host moved money\n";
    } else {
      why += "the last row is not final: " + status + "\n";
    }
    const std::string check = integrity();
    if (check != "ok") why += "integrity_check: " + check + "\n";
    if (!why.empty()) {
      o.problems += why + "ledger:\n" + report + "rows:\n" +
                    paytest::paytool({"db", "dump", "--root", terminal_.root()}).all();
    }
  }

  const Service& service_;
  Cut cut_;
  int n_;
  Host host_;
  Transient link_;
  paytest::TerminalProcess terminal_{PAYTERM_BINARY};
  Keypad keys_{terminal_};
  std::unique_ptr<Acquirer> sim_;
  std::string simDir_, ledger_;
  bool keep_ = false;
};

// What a run of trials found, printed as one line per group for the record of the sweep.
class Record {
 public:
  // Runs one trial, records it, and reports a failure through GoogleTest. True when the cut fired.
  bool trial(const Service& service, Cut cut, int n, Host host, Transient link = {}) {
    Trial t(service, cut, n, host, link);
    Outcome o = t.run();
    Group& g = group(std::string(service.name) + " " + hostName(host) + " " + cutName(cut) +
                     (link.at ? std::string(" ") + link.at : ""));
    ++g.trials;
    if (o.cutFired) ++g.cuts;
    ++g.outcomes[o.cutFired ? o.finalStatus : "(no cut) " + o.finalStatus];
    if (!o.problems.empty()) {
      ++g.failures;
      ADD_FAILURE() << t.label() << (o.cutFired ? " (cut)" : " (no cut)") << ":\n" << o.problems;
    }
    return o.cutFired;
  }

  // Moves the cut point forward from 1 until the flow runs to its end without reaching it; the
  // number of points the flow has of that kind.
  int sweep(const Service& service, Cut cut, Host host, int limit = 40) {
    int n = 1;
    while (n <= limit && trial(service, cut, n, host)) ++n;
    EXPECT_LE(n, limit) << service.name << " " << cutName(cut) << ": the cut still fired at " << limit;
    return n - 1;
  }

  void print() const {
    for (const auto& [name, g] : groups_) {
      std::string outcomes;
      for (const auto& [status, count] : g.outcomes) outcomes += " " + status + "=" + std::to_string(count);
      std::printf("crash sweep: %-40s trials=%d cuts=%d failures=%d:%s\n", name.c_str(), g.trials, g.cuts,
                  g.failures, outcomes.c_str());
    }
    std::fflush(stdout);
  }

 private:
  struct Group {
    int trials = 0, cuts = 0, failures = 0;
    std::map<std::string, int> outcomes;
  };
  Group& group(const std::string& name) { return groups_[name]; }
  std::map<std::string, Group> groups_;
};

}  // namespace crash

#endif
