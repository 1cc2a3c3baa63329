// The simulator's configuration: where it listens, the terminals it knows (with their merchants),
// the cards, the bill organisations, the mobile operators, the parameter profiles of the management
// server and the fault rules. An INI file; sample.ini documents every section.
#ifndef ACQUIRER_CONFIG_H
#define ACQUIRER_CONFIG_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "faults.h"
#include "tms/tms_wire.h"

namespace acquirer {

struct Card {
  std::string pan;
  std::string pin;
  std::int64_t balance = 0;  // opening balance in rials
  std::string expiry;        // YYMM, informational
  bool blocked = false;
  bool expired = false;
};

struct Merchant {
  std::string number;
  std::string name, address, phone, postalCode;
  // The name and address in the host code page, hex, ready for field 48.
  std::string nameHex, addressHex;
};

struct Terminal {
  std::string number;
  std::string serial;
  std::string merchant;
  std::string tmsProfile = "default";
};

struct BillOrganisation {
  int digit = 0;  // the bill identifier's second-last digit
  std::string name;
  std::string nameHex;
};

struct Operator {
  std::string name;
  std::string voucherCode;  // EOC of a voucher request
  std::string topupCode;    // EOC of a top-up request
  std::vector<std::int64_t> amounts;
  std::string voucherText;  // ERA of a voucher answer
};

struct Endpoint {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: not served
};

struct Config {
  std::string path;          // the file read, for relative paths
  Endpoint listen{"127.0.0.1", 8583};
  Endpoint tms{"127.0.0.1", 0};
  Endpoint admin{"127.0.0.1", 0};
  std::string ledgerPath;    // absolute
  std::map<std::string, Terminal> terminals;      // by terminal number
  std::map<std::string, Merchant> merchants;      // by merchant number
  std::map<std::string, Card> cards;              // by PAN
  std::map<int, BillOrganisation> billOrganisations;
  std::vector<Operator> operators;
  std::map<std::string, std::vector<termsdk::tms::Param>> tmsProfiles;
  std::vector<FaultRule> faults;
};

// "HOST:PORT" (PORT 0 to 65535); false for anything else.
bool parseEndpoint(const std::string& text, Endpoint& endpoint);
std::string endpointText(const Endpoint& endpoint);

// Loads and checks the file. False with a reason naming the section and key at fault.
bool loadConfig(const std::string& path, Config& config, std::string& error);

}  // namespace acquirer

#endif
