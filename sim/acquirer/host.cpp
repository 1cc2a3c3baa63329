#include "host.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "iso8583/iso8583.h"
#include "iso8583/iso_message.h"
#include "mask.h"
#include "ped/crypto.h"
#include "response_codes.h"
#include "second_text.h"
#include "services.h"
#include "tagged.h"

namespace acquirer {

namespace crypto = termsdk::crypto;

void hostClock(std::string& time6, std::string& date8) {
  thread_local SecondText time("%H%M%S"), date("%Y%m%d");
  std::time_t t = std::time(nullptr);
  time6 = time.at(t);
  date8 = date.at(t);
}

namespace {

std::string fieldOf(const IsoMsg& m, int index) {
  const char* value = nullptr;
  std::uint32_t length = 0;
  if (isoMsgGetFieldLength(index, &m, &value, &length) != ISO_OK || !value) return "";
  return std::string(value, length);
}

bool allDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

struct Request {
  std::string mti, processingCode, amount, stan, time6, date8, serial, pan, terminal, merchant;
  std::string privateData, pinBlock, mac;
};

// What goes back: field values by number, and the faults to put into it.
struct Answer {
  std::map<int, std::string> fields;
  bool withoutResponseCode = false;
  bool wrongMac = false;
};

// A key set wiped when it goes out of scope, on every path.
template <class T>
struct Wiped {
  T value{};
  Wiped() = default;
  Wiped(const Wiped&) = delete;
  Wiped& operator=(const Wiped&) = delete;
  ~Wiped() { crypto::wipe(&value, sizeof value); }
};

// The requests this host takes.
constexpr char kMtiLogon[] = "0800";
constexpr char kMtiFinancial[] = "0200";
constexpr char kMtiAdvice[] = "0220";
constexpr char kMtiReversal[] = "0400";

// The services of a financial request, by processing code.
constexpr char kPcLogon[] = "250000";
constexpr char kPcPurchase[] = "000000";
constexpr char kPcBill[] = "170000";
constexpr char kPcVoucher[] = "190000";
constexpr char kPcTopup[] = "180000";
constexpr char kPcBalance[] = "310000";

const char* answerMti(const std::string& mti) {
  static const std::map<std::string, const char*> kAnswers = {
      {kMtiLogon, "0810"}, {kMtiFinancial, "0210"}, {kMtiAdvice, "0230"}, {kMtiReversal, "0410"}};
  auto it = kAnswers.find(mti);
  return it == kAnswers.end() ? nullptr : it->second;
}

std::string hexOf(const std::string& bytes) {
  return crypto::toHex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The message for the verbose log, one line per field. The card number is masked and track 2 cut
// to it, the PIN block and the keys are hidden, the MAC is shown in hex. Requests are dumped before
// their MAC is checked, so a value may come from anyone: the log escapes every byte that is not
// printable, and a value stays on its own line.
std::vector<std::string> dumpMessage(const IsoMsg& m) {
  std::vector<std::string> out;
  for (int index = 0; index <= 64; ++index) {
    if (index == 1 || !isoMsgHasField(index, &m)) continue;
    std::string value = fieldOf(m, index), shown;
    switch (index) {
      case 2: shown = maskPan(value); break;
      case 35: {
        size_t end = value.find_first_of("=D");
        shown = maskPan(value.substr(0, end)) + (end == std::string::npos ? "" : "=***");
        break;
      }
      case 52:
      case 63: shown = "****"; break;
      case 64: shown = hexOf(value); break;
      default: shown = value;
    }
    char head[24];
    std::snprintf(head, sizeof head, "[%03d] [%02zu] ", index, value.size());
    out.push_back(head + shown);
  }
  return out;
}

// Where a message's field values are kept while it is read or built: one buffer on the stack
// instead of an allocation per field. Unpacked values are at most twice their packed length (BCD
// digits), plus a terminator each.
constexpr size_t kFieldArena = 3 * kMaxMessage;

// Packs the answer with its MAC under macKey. False when it does not pack or fit.
bool packAnswer(const Answer& answer, const std::uint8_t macKey[16], std::string& message,
                std::vector<std::string>& dump, bool verbose) {
  IsoDefs defs;
  initIsoDefsTELM(&defs);
  alignas(8) unsigned char arena[kFieldArena];
  IsoMessage out(arena, sizeof arena);
  for (const auto& [index, value] : answer.fields) {
    if (index == 39 && answer.withoutResponseCode) continue;
    if (isoMsgSetField(index, value.data(), static_cast<std::uint32_t>(value.size()), out.get()) != ISO_OK) return false;
  }
  // Field 64 is the highest of the dialect, so its 8 bytes end the packed message: the answer is
  // packed once with a placeholder there and the MAC of what precedes it written over it.
  static const std::uint8_t kPlaceholder[8] = {'0', '0', '0', '0', '0', '0', '0', '0'};
  isoMsgSetField(64, kPlaceholder, 8, out.get());
  std::uint8_t buffer[kMaxMessage];
  std::uint32_t length = 0;
  if (isoMsgPack(&defs, out.get(), buffer, sizeof buffer, &length) != ISO_OK || length < 8) return false;
  std::uint8_t mac[8];
  if (!macOf(macKey, buffer, length - 8, mac)) return false;
  if (answer.wrongMac) mac[0] ^= 0x5A;
  std::memcpy(buffer + length - 8, mac, 8);
  message.assign(reinterpret_cast<const char*>(buffer), length);
  if (verbose) {
    dump = dumpMessage(*out);
    dump.back() = "[064] [08] " + crypto::toHex(mac, 8);
  }
  return true;
}

// The parse step: the message's fields as the handlers read them. False (with the reason) when the
// message does not unpack.
bool parseRequest(const std::uint8_t* bytes, size_t length, IsoMessage& in, Request& r, std::string& why) {
  IsoDefs defs;
  initIsoDefsTELM(&defs);
  IsoError error{};
  if (isoMsgUnpackEx(&defs, bytes, static_cast<std::uint32_t>(length), in.get(), &error) != ISO_OK) {
    why = "field " + std::to_string(error.field) + ": " + error.reason;
    return false;
  }
  r.mti = fieldOf(*in, 0);
  r.processingCode = fieldOf(*in, 3);
  r.amount = fieldOf(*in, 4);
  r.stan = fieldOf(*in, 11);
  r.time6 = fieldOf(*in, 12);
  r.date8 = fieldOf(*in, 13);
  r.serial = fieldOf(*in, 34);
  r.pan = fieldOf(*in, 2);
  if (r.pan.empty()) {
    std::string track2 = fieldOf(*in, 35);
    r.pan = track2.substr(0, track2.find_first_of("=D"));
  }
  r.terminal = fieldOf(*in, 41);
  r.merchant = fieldOf(*in, 42);
  r.privateData = fieldOf(*in, 48);
  r.pinBlock = fieldOf(*in, 52);
  r.mac = fieldOf(*in, 64);
  return true;
}

// The original an advice or reversal is about, from its OTS (STAN) and OTD (date and time; 12 or
// 14 characters, the time of day at its end).
bool originalOf(const Request& r, OriginalRef& ref) {
  auto elements = readElements(r.privateData);
  const std::string* ots = findElement(elements, "OTS");
  const std::string* otd = findElement(elements, "OTD");
  if (!ots || !otd || !allDigits(*ots) || ots->size() > 6 || !allDigits(*otd) ||
      (otd->size() != 12 && otd->size() != 14))
    return false;
  ref.terminal = r.terminal;
  ref.stan = std::string(6 - ots->size(), '0') + *ots;
  ref.time6 = otd->substr(otd->size() - 6);
  if (const std::string* otr = findElement(elements, "OTR")) ref.rrn = *otr;
  return true;
}

bool isSettlement(const std::string& mti) { return mti == kMtiAdvice || mti == kMtiReversal; }

// ---- The services --------------------------------------------------------------------------------

// Everything a service handler reads and writes for one request. It lives on the heap: a handler
// that changes the ledger hands the rest of its work to the ledger's callback (resume), and the
// answer is finished once the change is committed.
struct Exchange : std::enable_shared_from_this<Exchange> {
  Exchange(const Config& c, Ledger& l, KeyBook& k) : config(c), ledger(l), keyBook(k) {}
  ~Exchange() { crypto::wipe(&keys, sizeof keys); }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  const Config& config;
  Ledger& ledger;
  KeyBook& keyBook;
  Request request;
  KeySet keys{};        // the set that verified the request's MAC
  const char* kind = "";  // the service's name in the ledger
  Answer answer;
  std::string code, note;
  FaultRule fault;  // the rule that applies, when faulted
  bool faulted = false;
  // Packs and logs the answer and hands it on; run once the handler (or its ledger callback) is done.
  std::function<void(Exchange&)> finish;
  bool waiting = false;  // a ledger callback will finish the request

  void refuse(const char* responseCode, const std::string& why = "") {
    code = responseCode;
    if (!why.empty()) note += " " + why;
  }
  std::int64_t amount() const {
    return allDigits(request.amount) ? std::atoll(request.amount.c_str()) : -1;
  }
  const Card* card() const {
    auto c = config.cards.find(request.pan);
    return c == config.cards.end() ? nullptr : &c->second;
  }
  // The callback for a ledger call: then(exchange, result) goes on with the request after the
  // commit, and the answer is finished after it.
  template <class R, class F>
  std::function<void(R)> resume(F then) {
    waiting = true;
    auto self = shared_from_this();
    return [self, then](R result) {
      then(*self, result);
      self->finish(*self);
    };
  }
};

using Handler = void (*)(Exchange&);

void serveLogon(Exchange& x) {
  const Request& r = x.request;
  Wiped<std::uint8_t[16]> master;
  Wiped<KeySet> injected, fresh, cryptograms;
  injectedKeys(r.serial, master.value, injected.value);
  if (!newWorkingKeys(master.value, fresh.value, cryptograms.value))
    return x.refuse(rc::kSystemError, "keys could not be made or kept");
  TerminalKeys record = x.keyBook.rotate(r.terminal, r.serial, x.keys, fresh.value);
  const Merchant& m = x.config.merchants.at(r.merchant);
  std::string f48, f63;
  appendElement(f48, "MCN", m.nameHex);
  appendElement(f48, "ADD", m.addressHex);
  appendElement(f48, "MPN", m.phone);
  appendElement(f48, "SH0", m.postalCode);
  appendElement(f63, "MCK", crypto::toHex(cryptograms.value.mac, 16));
  appendElement(f63, "PNK", crypto::toHex(cryptograms.value.pin, 16));
  appendElement(f63, "DTK", crypto::toHex(cryptograms.value.data, 16));
  x.ledger.saveKeys(r.terminal, record, x.resume<bool>([f48, f63](Exchange& x, bool kept) {
    if (!kept) return x.refuse(rc::kSystemError, "keys could not be made or kept");
    if (!f48.empty()) x.answer.fields[48] = f48;
    x.answer.fields[63] = f63;
    x.code = rc::kApproved;
  }));
  crypto::wipe(&record.current, sizeof record.current);
  crypto::wipe(&record.previous, sizeof record.previous);
}

void serveSettlement(Exchange& x, bool advice) {
  OriginalRef original;
  if (!originalOf(x.request, original)) return x.refuse(rc::kFormatError, "no usable OTS/OTD");
  auto settled = x.resume<std::string>([](Exchange& x, const std::string& code) {
    x.code = code;
    if (x.code == rc::kNoSuchOriginal) x.note += " no such original";
  });
  if (advice) x.ledger.confirm(original, settled);
  else x.ledger.release(original, settled);
}
void serveAdvice(Exchange& x) { serveSettlement(x, true); }
void serveReversal(Exchange& x) { serveSettlement(x, false); }

// The card checks every financial request passes first; false (code set) when one fails.
bool cardUsable(Exchange& x) {
  const Card* card = x.card();
  if (!card) x.refuse(rc::kUnknownCard);
  else if (card->blocked) x.refuse(rc::kBlockedCard);
  else if (card->expired) x.refuse(rc::kExpiredCard);
  return x.code.empty();
}

bool pinVerified(const Exchange& x) {
  const Request& r = x.request;
  return r.pinBlock.size() == 8 &&
         pinMatches(x.keys.pin, reinterpret_cast<const std::uint8_t*>(r.pinBlock.data()), r.pan, x.card()->pin);
}

// What a service checks before the hold: false (code set) refuses; it may add to the ledger's
// detail and name fields the answer carries once the amount is held.
using ServiceCheck = std::function<bool(std::string& detail, std::map<int, std::string>& whenHeld)>;

// Checks the card, the amount and what the service itself requires, then holds the amount, the PIN
// checked by the ledger. When the hold is made, the answer carries the RRN (and whenHeld).
void holdAmount(Exchange& x, const ServiceCheck& serviceCheck) {
  if (!cardUsable(x)) return;
  if (x.amount() <= 0) return x.refuse(rc::kInvalidAmount);
  std::string detail;
  std::map<int, std::string> whenHeld;
  if (serviceCheck && !serviceCheck(detail, whenHeld)) return;
  const Request& r = x.request;
  HoldRequest hold{r.terminal, r.stan, r.date8, r.time6, r.pan, x.kind, r.processingCode,
                   detail, x.amount(), pinVerified(x)};
  x.ledger.hold(hold, x.resume<HoldResult>([whenHeld](Exchange& x, const HoldResult& h) {
    x.code = h.code;
    if (x.code != rc::kApproved) return;
    x.answer.fields[37] = h.rrn;
    for (const auto& [index, value] : whenHeld) x.answer.fields[index] = value;
  }));
}

void servePurchase(Exchange& x) { holdAmount(x, nullptr); }

void serveBill(Exchange& x) {
  holdAmount(x, [&](std::string& detail, std::map<int, std::string>& whenHeld) {
    auto elements = readElements(x.request.privateData);
    const std::string* bid = findElement(elements, "BID");
    const std::string* bpi = findElement(elements, "BPI");
    Bill bill;
    std::string why;
    if (!bid || !bpi || !readBill(*bid, *bpi, bill, why)) {
      x.refuse(rc::kInvalidTransaction, "bill refused: " + (why.empty() ? std::string("no BID/BPI") : why));
      return false;
    }
    auto found = x.config.billOrganisations.find(bill.organisation);
    if (found == x.config.billOrganisations.end()) {
      x.refuse(rc::kInvalidTransaction, "no bill organisation " + std::to_string(bill.organisation));
      return false;
    }
    if (bill.amount != x.amount()) {
      x.refuse(rc::kInvalidAmount, "amount is not the bill's " + std::to_string(bill.amount));
      return false;
    }
    detail = "bill " + *bid + "/" + *bpi;
    std::string f48;
    if (appendElement(f48, "BON", found->second.nameHex)) whenHeld[48] = f48;
    return true;
  });
}

// The operator that sells the product named in EOC, checked for the amount (and, for a top-up, the
// mobile number); nullptr (code set) when the request fails.
const Operator* mobileOperator(Exchange& x, bool voucher, std::string& detail) {
  auto elements = readElements(x.request.privateData);
  const std::string* eoc = findElement(elements, "EOC");
  const Operator* op =
      eoc ? (voucher ? voucherOperator(x.config, *eoc) : topupOperator(x.config, *eoc)) : nullptr;
  const std::string* phone = findElement(elements, "TPN");
  if (!op) {
    x.refuse(rc::kInvalidTransaction, "no operator sells product '" + (eoc ? *eoc : std::string()) + "'");
    return nullptr;
  }
  if (!operatorSells(*op, x.amount())) {
    x.refuse(rc::kInvalidAmount, op->name + " does not sell " + std::to_string(x.amount()));
    return nullptr;
  }
  if (!voucher && (!phone || phone->size() != 11 || phone->compare(0, 2, "09") != 0 || !allDigits(*phone))) {
    x.refuse(rc::kInvalidTransaction, "not a mobile number");
    return nullptr;
  }
  detail = voucher ? "voucher " + *eoc : "topup " + *eoc + " to " + *phone;
  return op;
}

void serveTopup(Exchange& x) {
  holdAmount(x, [&](std::string& detail, std::map<int, std::string>&) {
    return mobileOperator(x, false, detail) != nullptr;
  });
}

void serveVoucher(Exchange& x) {
  // The voucher is made before the hold, so that the ledger records which one was sold and nothing
  // is held for a voucher that could not be made.
  holdAmount(x, [&](std::string& detail, std::map<int, std::string>& whenHeld) {
    const Operator* op = mobileOperator(x, true, detail);
    if (!op) return false;
    std::string serial = randomDigits(16);
    std::string voucherPin = randomDigits(16);
    std::uint8_t sealed[16];
    bool made = serial.size() == 16 && voucherPin.size() == 16 &&
                crypto::desEcb(x.keys.data, 16, true, reinterpret_cast<const std::uint8_t*>(voucherPin.data()),
                               sealed, 16);
    crypto::wipe(voucherPin.data(), voucherPin.size());
    if (!made) {
      x.refuse(rc::kSystemError, "no voucher could be made");
      return false;
    }
    detail += " serial " + serial;
    std::string f48;
    appendElement(f48, "ESC", serial);
    appendElement(f48, "EPC", crypto::toHex(sealed, 16));
    appendElement(f48, "ERA", op->voucherText);
    whenHeld[48] = f48;
    return true;
  });
}

void serveBalance(Exchange& x) {
  if (!cardUsable(x)) return;
  x.ledger.balance(x.request.pan, pinVerified(x), x.resume<BalanceResult>([](Exchange& x, const BalanceResult& b) {
    x.code = b.code;
    if (x.code != rc::kApproved) return;
    char f54[40];
    std::snprintf(f54, sizeof f54, "%012lld%c%012lld", static_cast<long long>(b.balance),
                  b.available < 0 ? 'D' : 'C', static_cast<long long>(b.available < 0 ? -b.available : b.available));
    x.answer.fields[54] = f54;
  }));
}

// Whether the request comes from a terminal this host knows, with its own merchant and serial
// number and a MAC under keys it holds; false with the refusal set.
bool senderKnown(Exchange& x, bool macVerified) {
  const Request& r = x.request;
  auto terminal = x.config.terminals.find(r.terminal);
  if (terminal == x.config.terminals.end()) x.refuse(rc::kUnknownTerminal, "unknown terminal");
  else if (terminal->second.merchant != r.merchant)
    x.refuse(rc::kUnknownTerminal, "merchant " + r.merchant + " is not the terminal's");
  else if (terminal->second.serial != r.serial)
    x.refuse(rc::kUnknownTerminal, "serial number '" + r.serial + "' is not the terminal's");
  else if (!macVerified) x.refuse(rc::kMacFailed, "MAC check failed");
  return x.code.empty();
}

// What a fault that lets the request be served does to its answer.
void applyFault(const FaultRule& fault, Outcome& outcome, Answer& answer) {
  switch (fault.action) {
    case FaultAction::NoAnswer: outcome.kind = Outcome::NoAnswer; break;
    case FaultAction::Close: outcome.kind = Outcome::Close; break;
    case FaultAction::Delay: outcome.delayMs = fault.delayMs; break;
    case FaultAction::NoResponseCode: answer.withoutResponseCode = true; break;
    case FaultAction::BadMac: answer.wrongMac = true; break;
    case FaultAction::Decline:
    case FaultAction::Retry: break;  // already the answer's code
  }
}

// The services by MTI and processing code (nullptr: any code); kind names the service in the
// ledger.
struct Route {
  const char* mti;
  const char* processingCode;
  const char* kind;
  Handler handler;
};

constexpr Route kRoutes[] = {
    {kMtiLogon, kPcLogon, "logon", serveLogon},
    {kMtiFinancial, kPcPurchase, "purchase", servePurchase},
    {kMtiFinancial, kPcBill, "bill", serveBill},
    {kMtiFinancial, kPcVoucher, "voucher", serveVoucher},
    {kMtiFinancial, kPcTopup, "topup", serveTopup},
    {kMtiFinancial, kPcBalance, "balance", serveBalance},
    {kMtiAdvice, nullptr, "advice", serveAdvice},
    {kMtiReversal, nullptr, "reversal", serveReversal},
};

const Route* routeOf(const Request& r) {
  for (const Route& route : kRoutes)
    if (r.mti == route.mti && (!route.processingCode || r.processingCode == route.processingCode)) return &route;
  return nullptr;
}

// The end of every request served: the answer packed with its faults and its MAC, its log line kept,
// and the outcome handed on.
void finishRequest(Exchange& x, Log& log, const std::string& peer, std::chrono::steady_clock::time_point started,
                   const std::function<void(Outcome)>& done) {
  const Request& r = x.request;
  Answer& a = x.answer;
  a.fields[39] = x.code;
  Outcome outcome;
  outcome.kind = Outcome::Answer;
  if (x.faulted) applyFault(x.fault, outcome, a);
  std::string message;
  std::vector<std::string> dump;
  if (!packAnswer(a, x.keys.mac, message, dump, log.verbose())) {
    log.deferred(peer + " answer to " + r.mti + " does not pack; connection closed");
    return done(Outcome{});
  }
  outcome.frame = frameOf(reinterpret_cast<const std::uint8_t*>(message.data()), message.size());

  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  std::string note = x.note.empty() ? "" : x.note.substr(1);
  char line[512];
  std::snprintf(line, sizeof line, "%s term=%s mti=%s stan=%s pc=%s amount=%s card=%s rc=%s ms=%.2f%s%s%s",
                peer.c_str(), r.terminal.c_str(), r.mti.c_str(), r.stan.c_str(), r.processingCode.c_str(),
                r.amount.empty() ? "-" : r.amount.c_str(), r.pan.empty() ? "-" : maskPan(r.pan).c_str(),
                x.code.c_str(), ms,
                outcome.kind == Outcome::NoAnswer ? " (not answered)" : outcome.kind == Outcome::Close ? " (closed)" : "",
                note.empty() ? "" : " ", note.c_str());
  log.deferred(line);
  if (log.verbose()) log.block(peer + " answer:", dump);
  done(std::move(outcome));
}

}  // namespace

std::string frameOf(const std::uint8_t* message, size_t length) {
  char head[8];
  std::snprintf(head, sizeof head, "%04zu", length);
  return std::string(head, 4) + std::string(reinterpret_cast<const char*>(message), length);
}

void Host::handle(const std::uint8_t* bytes, size_t length, const std::string& peer,
                  std::function<void(Outcome)> done) {
  auto started = std::chrono::steady_clock::now();
  alignas(8) unsigned char arena[kFieldArena];
  IsoMessage in(arena, sizeof arena);
  auto x = std::make_shared<Exchange>(config_, ledger_, keys_);
  Request& r = x->request;
  std::string why;
  if (!parseRequest(bytes, length, in, r, why)) {
    log_.deferred(peer + " refused: the message does not unpack (" + why + "); connection closed");
    return done(Outcome{});
  }
  if (log_.verbose()) log_.block(peer + " request:", dumpMessage(*in));

  const char* mti = answerMti(r.mti);
  if (!mti) {
    log_.deferred(peer + " refused: MTI '" + r.mti + "' is not a request of this host; connection closed");
    return done(Outcome{});
  }
  Answer& a = x->answer;
  a.fields[0] = mti;
  for (int echo : {3, 4, 11, 41, 42})
    if (isoMsgHasField(echo, in.get()) && !(r.mti == kMtiLogon && echo == 4)) a.fields[echo] = fieldOf(*in, echo);
  hostClock(a.fields[12], a.fields[13]);

  Wiped<KeySet[3]> candidates;
  int candidateCount = keys_.candidates(r.terminal, r.serial, candidates.value);
  int verified = -1;
  if (r.mac.size() == 8 && length >= 8) {
    for (int i = 0; i < candidateCount && verified < 0; ++i) {
      std::uint8_t mac[8];
      if (macOf(candidates.value[i].mac, bytes, length - 8, mac) && std::memcmp(mac, r.mac.data(), 8) == 0)
        verified = i;
    }
  }
  x->keys = candidates.value[verified >= 0 ? verified : 0];
  const Route* route = routeOf(r);
  x->kind = route ? route->kind : "";

  x->finish = [this, peer, started, done](Exchange& x) {
    if (!x.waiting || !resumer_) return finishRequest(x, log_, peer, started, done);
    auto self = x.shared_from_this();
    resumer_([this, self, peer, started, done] { finishRequest(*self, log_, peer, started, done); });
  };
  // A stranger is refused before any fault rule is counted or the ledger is touched.
  if (senderKnown(*x, verified >= 0)) {
    OriginalRef original;
    bool haveOriginal = isSettlement(r.mti) && originalOf(r, original);
    RequestFacts facts{r.mti, r.amount, r.pan, r.terminal,
                       haveOriginal ? original.stan + "@" + original.time6 : std::string()};
    x->faulted = faults_.choose(facts, x->fault);
    const FaultRule& fault = x->fault;
    if (x->faulted) x->note = " fault " + fault.name + ": " + faultActionName(fault.action);
    if (x->faulted && (fault.action == FaultAction::Decline || fault.action == FaultAction::Retry)) {
      x->code = fault.code;
    } else if (!route) {
      x->refuse(rc::kInvalidTransaction, "unknown processing code");
    } else {
      route->handler(*x);
    }
  }
  if (!x->waiting) x->finish(*x);
}

Outcome Host::handle(const std::uint8_t* bytes, size_t length, const std::string& peer) {
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  Outcome outcome;
  handle(bytes, length, peer, [&](Outcome o) {
    std::lock_guard<std::mutex> lock(mutex);
    outcome = std::move(o);
    done = true;
    answered.notify_one();
  });
  std::unique_lock<std::mutex> lock(mutex);
  answered.wait(lock, [&] { return done; });
  return outcome;
}

}  // namespace acquirer
