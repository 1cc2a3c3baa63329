#include "host.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

#include "iso8583/iso8583.h"
#include "iso8583/iso_message.h"
#include "mask.h"
#include "ped/crypto.h"
#include "services.h"
#include "tagged.h"

namespace acquirer {

namespace crypto = termsdk::crypto;

void hostClock(std::string& time6, std::string& date8) {
  std::time_t t = std::time(nullptr);
  std::tm tm;
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%H%M%S", &tm);
  time6 = buf;
  std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
  date8 = buf;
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

const char* answerMti(const std::string& mti) {
  static const std::map<std::string, const char*> kAnswers = {
      {"0800", "0810"}, {"0200", "0210"}, {"0220", "0230"}, {"0400", "0410"}};
  auto it = kAnswers.find(mti);
  return it == kAnswers.end() ? nullptr : it->second;
}

const char* kindOf(const std::string& processingCode) {
  static const std::map<std::string, const char*> kKinds = {{"000000", "purchase"},
                                                            {"170000", "bill"},
                                                            {"190000", "voucher"},
                                                            {"180000", "topup"},
                                                            {"310000", "balance"}};
  auto it = kKinds.find(processingCode);
  return it == kKinds.end() ? nullptr : it->second;
}

// Packs the answer with its MAC under macKey. False when it does not pack or fit.
bool packAnswer(const Answer& answer, const std::uint8_t macKey[16], std::string& message, std::string& dump,
                bool verbose) {
  IsoDefs defs;
  initIsoDefsTELM(&defs);
  IsoMessage out;
  for (const auto& [index, value] : answer.fields) {
    if (index == 39 && answer.withoutResponseCode) continue;
    if (isoMsgSetField(index, value.data(), static_cast<std::uint32_t>(value.size()), out.get()) != ISO_OK) return false;
  }
  static const std::uint8_t kPlaceholder[8] = {'0', '0', '0', '0', '0', '0', '0', '0'};
  isoMsgSetField(64, kPlaceholder, 8, out.get());
  std::uint8_t buffer[kMaxMessage];
  std::uint32_t length = 0;
  if (isoMsgPack(&defs, out.get(), buffer, sizeof buffer, &length) != ISO_OK || length < 8) return false;
  std::uint8_t mac[8];
  if (!macOf(macKey, buffer, length - 8, mac)) return false;
  if (answer.wrongMac) mac[0] ^= 0x5A;
  isoMsgSetField(64, mac, 8, out.get());
  if (isoMsgPack(&defs, out.get(), buffer, sizeof buffer, &length) != ISO_OK) return false;
  message.assign(reinterpret_cast<const char*>(buffer), length);
  if (verbose) {
    std::vector<char> text(8192);
    isoMsgDump(&defs, out.get(), text.data(), text.size());
    dump = text.data();
  }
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

}  // namespace

std::string frameOf(const std::uint8_t* message, size_t length) {
  char head[8];
  std::snprintf(head, sizeof head, "%04zu", length);
  return std::string(head, 4) + std::string(reinterpret_cast<const char*>(message), length);
}

Outcome Host::handle(const std::uint8_t* bytes, size_t length, const std::string& peer) {
  auto started = std::chrono::steady_clock::now();
  IsoDefs defs;
  initIsoDefsTELM(&defs);
  IsoMessage in;
  IsoError error{};
  if (isoMsgUnpackEx(&defs, bytes, static_cast<std::uint32_t>(length), in.get(), &error) != ISO_OK) {
    log_.line(peer + " refused: the message does not unpack (field " + std::to_string(error.field) + ": " +
              error.reason + "); connection closed");
    return Outcome{};
  }
  Request r;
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
  if (log_.verbose()) {
    std::vector<char> text(8192);
    isoMsgDump(&defs, in.get(), text.data(), text.size());
    log_.block(peer + " request:", text.data());
  }

  const char* mti = answerMti(r.mti);
  if (!mti) {
    log_.line(peer + " refused: MTI '" + r.mti + "' is not a request of this host; connection closed");
    return Outcome{};
  }
  Answer a;
  a.fields[0] = mti;
  for (int echo : {3, 4, 11, 41, 42})
    if (isoMsgHasField(echo, in.get()) && !(r.mti == "0800" && echo == 4)) a.fields[echo] = fieldOf(*in, echo);
  hostClock(a.fields[12], a.fields[13]);

  KeySet candidates[3];
  int candidateCount = keys_.candidates(r.terminal, r.serial, candidates);
  int verified = -1;
  if (r.mac.size() == 8 && length >= 8) {
    for (int i = 0; i < candidateCount && verified < 0; ++i) {
      std::uint8_t mac[8];
      if (macOf(candidates[i].mac, bytes, length - 8, mac) && std::memcmp(mac, r.mac.data(), 8) == 0) verified = i;
    }
  }
  const KeySet& keys = candidates[verified >= 0 ? verified : 0];

  std::string code, note;
  FaultRule fault;
  bool faulted = false;
  auto terminal = config_.terminals.find(r.terminal);
  const Card* card = nullptr;
  if (auto c = config_.cards.find(r.pan); c != config_.cards.end()) card = &c->second;

  if (terminal == config_.terminals.end()) {
    code = "03";
    note = "unknown terminal";
  } else if (terminal->second.merchant != r.merchant) {
    code = "03";
    note = "merchant " + r.merchant + " is not the terminal's";
  } else if (terminal->second.serial != r.serial) {
    code = "03";
    note = "serial number '" + r.serial + "' is not the terminal's";
  } else if (verified < 0) {
    code = "63";
    note = "MAC check failed";
  } else {
    OriginalRef original;
    bool haveOriginal = (r.mti == "0220" || r.mti == "0400") && originalOf(r, original);
    RequestFacts facts{r.mti, r.amount, r.pan, r.terminal,
                       haveOriginal ? original.stan + "@" + original.time6 : std::string()};
    faulted = faults_.choose(facts, fault);
    if (faulted) note = "fault " + fault.name + ": " + faultActionName(fault.action);
    if (faulted && (fault.action == FaultAction::Decline || fault.action == FaultAction::Retry)) {
      code = fault.code;
    } else if (r.mti == "0800") {
      if (r.processingCode != "250000") {
        code = "12";
      } else {
        std::uint8_t master[16];
        KeySet injected, fresh, cryptograms;
        injectedKeys(r.serial, master, injected);
        bool ok = newWorkingKeys(master, fresh, cryptograms);
        crypto::wipe(master, sizeof master);
        if (!ok || !ledger_.saveKeys(r.terminal, keys_.rotate(r.terminal, r.serial, keys, fresh))) {
          code = "96";
          note += " keys could not be made or kept";
        } else {
          const Merchant& m = config_.merchants.at(r.merchant);
          std::string f48, f63;
          appendElement(f48, "MCN", m.nameHex);
          appendElement(f48, "ADD", m.addressHex);
          appendElement(f48, "MPN", m.phone);
          appendElement(f48, "SH0", m.postalCode);
          if (!f48.empty()) a.fields[48] = f48;
          appendElement(f63, "MCK", crypto::toHex(cryptograms.mac, 16));
          appendElement(f63, "PNK", crypto::toHex(cryptograms.pin, 16));
          appendElement(f63, "DTK", crypto::toHex(cryptograms.data, 16));
          a.fields[63] = f63;
          code = "00";
        }
        crypto::wipe(&fresh, sizeof fresh);
      }
    } else if (r.mti == "0220" || r.mti == "0400") {
      if (!haveOriginal) {
        code = "30";
        note += " no usable OTS/OTD";
      } else {
        code = r.mti == "0220" ? ledger_.confirm(original) : ledger_.release(original);
        if (code == "25") note += " no such original";
      }
    } else {  // 0200
      const char* kind = kindOf(r.processingCode);
      std::int64_t amount = allDigits(r.amount) ? std::atoll(r.amount.c_str()) : -1;
      auto elements = readElements(r.privateData);
      HoldRequest hold{r.terminal, r.stan, r.date8, r.time6, r.pan, kind ? kind : "", r.processingCode, "", amount,
                       false};
      std::string bon;
      const Operator* op = nullptr;
      if (!kind) {
        code = "12";
        note += " unknown processing code";
      } else if (!card) {
        code = "14";
      } else if (card->blocked) {
        code = "62";
      } else if (card->expired) {
        code = "54";
      } else if (std::string(kind) != "balance" && amount <= 0) {
        code = "13";
      } else if (std::string(kind) == "bill") {
        const std::string* bid = findElement(elements, "BID");
        const std::string* bpi = findElement(elements, "BPI");
        Bill bill;
        std::string why;
        if (!bid || !bpi || !readBill(*bid, *bpi, bill, why)) {
          code = "12";
          note += " bill refused: " + (why.empty() ? std::string("no BID/BPI") : why);
        } else if (!config_.billOrganisations.count(bill.organisation)) {
          code = "12";
          note += " no bill organisation " + std::to_string(bill.organisation);
        } else if (bill.amount != amount) {
          code = "13";
          note += " amount is not the bill's " + std::to_string(bill.amount);
        } else {
          bon = config_.billOrganisations.at(bill.organisation).nameHex;
          hold.detail = "bill " + *bid + "/" + *bpi;
        }
      } else if (std::string(kind) == "voucher" || std::string(kind) == "topup") {
        const std::string* eoc = findElement(elements, "EOC");
        bool voucher = std::string(kind) == "voucher";
        op = eoc ? (voucher ? voucherOperator(config_, *eoc) : topupOperator(config_, *eoc)) : nullptr;
        const std::string* phone = findElement(elements, "TPN");
        if (!op) {
          code = "12";
          note += " no operator sells product '" + (eoc ? *eoc : std::string()) + "'";
        } else if (!operatorSells(*op, amount)) {
          code = "13";
          note += " " + op->name + " does not sell " + std::to_string(amount);
        } else if (!voucher && (!phone || phone->size() != 11 || phone->compare(0, 2, "09") != 0 || !allDigits(*phone))) {
          code = "12";
          note += " not a mobile number";
        } else {
          hold.detail = voucher ? "voucher " + *eoc : "topup " + *eoc + " to " + *phone;
        }
      }
      if (code.empty() && card) {
        hold.pinOk = r.pinBlock.size() == 8 &&
                     pinMatches(keys.pin, reinterpret_cast<const std::uint8_t*>(r.pinBlock.data()), r.pan, card->pin);
        if (std::string(kind) == "balance") {
          BalanceResult b = ledger_.balance(r.pan, hold.pinOk);
          code = b.code;
          if (code == "00") {
            char f54[40];
            std::snprintf(f54, sizeof f54, "%012lld%c%012lld", static_cast<long long>(b.balance),
                          b.available < 0 ? 'D' : 'C', static_cast<long long>(b.available < 0 ? -b.available : b.available));
            a.fields[54] = f54;
          }
        } else {
          std::string serial, voucherPin;
          if (op && std::string(kind) == "voucher") {
            serial = randomDigits(16);
            voucherPin = randomDigits(16);
            hold.detail += " serial " + serial;
          }
          HoldResult h = ledger_.hold(hold);
          code = h.code;
          if (code == "00") {
            a.fields[37] = h.rrn;
            std::string f48;
            if (!bon.empty()) appendElement(f48, "BON", bon);
            if (!voucherPin.empty()) {
              std::uint8_t sealed[16];
              crypto::desEcb(keys.data, 16, true, reinterpret_cast<const std::uint8_t*>(voucherPin.data()), sealed, 16);
              appendElement(f48, "ESC", serial);
              appendElement(f48, "EPC", crypto::toHex(sealed, 16));
              appendElement(f48, "ERA", op->voucherText);
            }
            if (!f48.empty()) a.fields[48] = f48;
          }
          crypto::wipe(voucherPin.data(), voucherPin.size());
        }
      }
    }
  }
  a.fields[39] = code;

  Outcome outcome;
  outcome.kind = Outcome::Answer;
  if (faulted) {
    switch (fault.action) {
      case FaultAction::NoAnswer: outcome.kind = Outcome::NoAnswer; break;
      case FaultAction::Close: outcome.kind = Outcome::Close; break;
      case FaultAction::Delay: outcome.delayMs = fault.delayMs; break;
      case FaultAction::NoResponseCode: a.withoutResponseCode = true; break;
      case FaultAction::BadMac: a.wrongMac = true; break;
      default: break;
    }
  }
  std::string message, dump;
  if (!packAnswer(a, keys.mac, message, dump, log_.verbose())) {
    log_.line(peer + " answer to " + r.mti + " does not pack; connection closed");
    return Outcome{};
  }
  for (auto& set : candidates) crypto::wipe(&set, sizeof set);
  outcome.frame = frameOf(reinterpret_cast<const std::uint8_t*>(message.data()), message.size());

  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  char line[512];
  std::snprintf(line, sizeof line, "%s term=%s mti=%s stan=%s pc=%s amount=%s card=%s rc=%s ms=%.2f%s%s%s",
                peer.c_str(), r.terminal.c_str(), r.mti.c_str(), r.stan.c_str(), r.processingCode.c_str(),
                r.amount.empty() ? "-" : r.amount.c_str(), r.pan.empty() ? "-" : maskPan(r.pan).c_str(), code.c_str(),
                ms, outcome.kind == Outcome::NoAnswer ? " (not answered)" : outcome.kind == Outcome::Close ? " (closed)" : "",
                note.empty() ? "" : " ", note.c_str());
  log_.line(line);
  if (log_.verbose()) log_.block(peer + " answer:", dump);
  return outcome;
}

}  // namespace acquirer
