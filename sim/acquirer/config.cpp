/*
 * Reads the simulator's INI file into a Config and stops at the first bad value, with an error
 * naming the section and key. Reader wraps the loaded IniFile for lookups with fallbacks and
 * writes the error through fail, which returns false so that each check can return its result.
 * Sections are read in file order. The part of a section name before the first dot picks the kind,
 * and the rest is the id. Once every section is read, each terminal must name a merchant that
 * exists.
 */
#include "config.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "host_text_encode.h"
#include "ini/ini_file.h"

namespace acquirer {

namespace {

namespace fs = std::filesystem;

bool allDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool parseAmount(const std::string& text, std::int64_t& out) {
  // Twelve digits at most keeps the value well inside std::int64_t; leading zeros are allowed, so
  // "000150" gives 150.
  if (!allDigits(text) || text.size() > 12) return false;
  out = std::strtoll(text.c_str(), nullptr, 10);
  return true;
}

class Reader {
 public:
  Reader(const termsdk::IniFile& ini, std::string& error) : ini_(ini), error_(error) {}

  std::string get(const std::string& section, const std::string& key, const std::string& fallback = "") {
    auto v = ini_.value(section, key);
    return v ? *v : fallback;
  }
  bool fail(const std::string& section, const std::string& key, const std::string& why) {
    error_ = "[" + section + "] " + key + ": " + why;
    return false;
  }
  KeyValues all(const std::string& section) {
    KeyValues out;
    for (int i = 0; i < ini_.keyCount(section); ++i) {
      const std::string* key = ini_.keyName(section, i);
      // Keys come in the section's order with their values, and a null key name is skipped.
      if (key) out.emplace_back(*key, get(section, *key));
    }
    return out;
  }

 private:
  const termsdk::IniFile& ini_;
  std::string& error_;
};

bool hostText(Reader& r, const std::string& section, const std::string& key, const std::string& text,
              std::string& hex) {
  std::string unmapped;
  // On failure unmapped holds the text the host code page cannot encode, and the error quotes it.
  if (!encodeHostText(text, hex, unmapped))
    return r.fail(section, key, "the host code page has no code for '" + unmapped + "'");
  return true;
}

}  // namespace

bool parseEndpoint(const std::string& text, Endpoint& endpoint) {
  size_t colon = text.rfind(':');
  // rfind takes the last colon, so only the text after it is the port. An empty host is refused
  // here, and an empty port fails allDigits.
  if (colon == std::string::npos || colon == 0) return false;
  std::string port = text.substr(colon + 1);
  if (!allDigits(port) || port.size() > 5) return false;
  int p = std::atoi(port.c_str());
  // Five digits can reach 99999, hence the range check; port 0 passes.
  if (p > 65535) return false;
  endpoint.host = text.substr(0, colon);
  endpoint.port = p;
  return true;
}

std::string endpointText(const Endpoint& e) { return e.host + ":" + std::to_string(e.port); }

bool loadConfig(const std::string& path, Config& config, std::string& error) {
  // Reset first, so a failed load keeps only what was set before the failure and nothing from an
  // earlier load.
  config = Config{};
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    error = "configuration " + path + " not found";
    return false;
  }
  // The absolute path is what relative ledger paths are resolved against below.
  config.path = fs::absolute(path, ec).string();
  termsdk::IniFile ini = termsdk::IniFile::load(path);
  // Only the first malformed line is reported.
  if (!ini.malformedLines().empty()) {
    error = path + ": line " + std::to_string(ini.malformedLines().front()) + " is not an INI line";
    return false;
  }
  Reader r(ini, error);
  fs::path dir = fs::path(config.path).parent_path();

  // [server]
  for (auto [key, target] : {std::pair<const char*, Endpoint*>{"listen", &config.listen},
                             {"tms", &config.tms}, {"admin", &config.admin}}) {
    std::string text = r.get("server", key);
    // A missing or empty key keeps the endpoint Config starts with.
    if (!text.empty() && !parseEndpoint(text, *target)) return r.fail("server", key, "expected HOST:PORT");
  }
  // The default ledger is named after the configuration: "bank.ini" gives "bank.ledger.db" in the
  // same directory.
  std::string ledger = r.get("server", "ledger", fs::path(config.path).stem().string() + ".ledger.db");
  config.ledgerPath = fs::path(ledger).is_absolute() ? ledger : (dir / ledger).string();

  for (int s = 0; s < ini.sectionCount(); ++s) {
    const std::string& section = *ini.sectionName(s);
    size_t dot = section.find('.');
    std::string kind = section.substr(0, dot);
    std::string id = dot == std::string::npos ? "" : section.substr(dot + 1);
    // Any section whose part before the dot is "server", such as "server.x", is skipped here;
    // plain [server] was read above.
    if (kind == "server") continue;
    // A section without a dot, or one ending in a dot, has an empty id and is refused.
    if (id.empty()) return r.fail(section, "", "a section name is KIND.ID");

    if (kind == "merchant") {
      Merchant m;
      m.number = id;
      if (id.size() != 15 || !allDigits(id)) return r.fail(section, "", "a merchant number has 15 digits");
      m.name = r.get(section, "name");
      m.address = r.get(section, "address");
      m.phone = r.get(section, "phone");
      m.postalCode = r.get(section, "postal_code");
      if (!hostText(r, section, "name", m.name, m.nameHex) ||
          !hostText(r, section, "address", m.address, m.addressHex))
        return false;
      // The limit applies to the hex form; the error states its 99 hex digits as 49 host
      // characters.
      if (m.nameHex.size() > 99 || m.addressHex.size() > 99)
        return r.fail(section, "name", "name and address must fit 49 host characters each");
      config.merchants[id] = m;
    } else if (kind == "terminal") {
      Terminal t;
      t.number = id;
      if (id.size() != 8) return r.fail(section, "", "a terminal number has 8 characters");
      t.serial = r.get(section, "serial");
      t.merchant = r.get(section, "merchant");
      t.tmsProfile = r.get(section, "tms_profile", "default");
      if (t.serial.empty() || t.serial.size() > 30) return r.fail(section, "serial", "1 to 30 characters");
      config.terminals[id] = t;
    } else if (kind == "card") {
      Card c;
      c.pan = id;
      if (id.size() < 13 || id.size() > 19 || !allDigits(id))
        return r.fail(section, "", "a card number has 13 to 19 digits");
      c.pin = r.get(section, "pin");
      if (c.pin.size() < 4 || c.pin.size() > 12 || !allDigits(c.pin))
        return r.fail(section, "pin", "4 to 12 digits");
      if (!parseAmount(r.get(section, "balance", "0"), c.balance))
        return r.fail(section, "balance", "up to 12 digits of rials");
      c.expiry = r.get(section, "expiry");
      std::string status = r.get(section, "status", "active");
      // Status sets at most one flag, and an unknown word is an error rather than being taken as
      // active.
      if (status == "blocked") c.blocked = true;
      else if (status == "expired") c.expired = true;
      else if (status != "active") return r.fail(section, "status", "active, blocked or expired");
      config.cards[id] = c;
    } else if (kind == "bill") {
      BillOrganisation b;
      if (id.size() != 1 || !allDigits(id)) return r.fail(section, "", "a bill organisation is a digit 0-9");
      // The section "bill.7" gives digit 7, which is also the key in billOrganisations.
      b.digit = id[0] - '0';
      b.name = r.get(section, "name");
      if (!hostText(r, section, "name", b.name, b.nameHex)) return false;
      if (b.nameHex.empty() || b.nameHex.size() > 99) return r.fail(section, "name", "1 to 49 host characters");
      config.billOrganisations[b.digit] = b;
    } else if (kind == "operator") {
      Operator o;
      o.name = id;
      o.voucherCode = r.get(section, "voucher_code");
      o.topupCode = r.get(section, "topup_code");
      o.voucherText = r.get(section, "voucher_text");
      if (o.voucherText.size() > 99) return r.fail(section, "voucher_text", "at most 99 characters");
      std::stringstream in(r.get(section, "amounts"));
      std::string item;
      // An empty amounts key yields an empty list. An empty item, as in "1000,,2000", fails
      // parseAmount, and a trailing comma adds no item.
      while (std::getline(in, item, ',')) {
        std::int64_t amount;
        if (!parseAmount(item, amount) || amount == 0) return r.fail(section, "amounts", "rials, comma-separated");
        o.amounts.push_back(amount);
      }
      if (o.voucherCode.empty() && o.topupCode.empty())
        return r.fail(section, "voucher_code", "an operator needs a voucher_code or a topup_code");
      config.operators.push_back(o);
    } else if (kind == "tms") {
      std::vector<termsdk::tms::Param> params;
      for (const auto& [label, value] : r.all(section)) {
        if (!termsdk::tms::validLabel(label)) return r.fail(section, label, "a parameter label is eight digits");
        params.push_back({label, value});
      }
      std::string file, why;
      // The file is built only to check the profile; it is thrown away and the parameters are
      // kept.
      if (!termsdk::tms::buildParamFile(params, file, why)) return r.fail(section, "", why);
      config.tmsProfiles[id] = params;
    } else if (kind == "fault") {
      FaultRule rule;
      // parseFaultRule writes its own reason, naming the fault, into error, so fail is not needed
      // here.
      if (!parseFaultRule(id, r.all(section), rule, error)) return false;
      config.faults.push_back(rule);
    } else {
      return r.fail(section, "", "unknown kind of section '" + kind + "'");
    }
  }

  // This runs after every section is read, so a terminal may come before its merchant in the file.
  for (const auto& [number, t] : config.terminals)
    if (!config.merchants.count(t.merchant))
      return r.fail("terminal." + number, "merchant", "no section [merchant." + t.merchant + "]");
  return true;
}

}  // namespace acquirer
