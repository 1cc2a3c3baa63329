// Key and PIN work for support engineers and the acquirer simulator's operators: PIN blocks, MACs,
// check values and the default keys of a serial number, computed by the terminal's own code.
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "command.h"
#include "ped/crypto.h"
#include "security/pinpad.h"

namespace crypto = termsdk::crypto;

namespace {

// Whether the usage text names the option: the usage line is the list of options.
bool inUsage(const char* usage, const std::string& option) {
  // The usage is split at whitespace, and an option counts as known when one of its words matches
  // exactly, e.g. "--pan" in kPinblockUsage.
  std::istringstream words(usage);
  for (std::string w; words >> w;)
    if (w == option) return true;
  return false;
}

// Reads "--name value" pairs of the names the usage text shows; false (with a one-line message)
// for an unknown option, a stray word or a missing value.
bool parseOptions(const std::vector<std::string>& args, std::map<std::string, std::string>& out,
                  const char* usage) {
  // The command name is the usage's first word, e.g. "pinblock", used in the unknown-option
  // message.
  const std::string command = std::string(usage).substr(0, std::string(usage).find(' '));
  // Arguments are read in pairs. A word not starting with "--", or a last option with no value,
  // prints the usage. The stored name drops the dashes ("--pan" becomes "pan"), and a repeated
  // option keeps its last value.
  for (size_t i = 0; i < args.size(); i += 2) {
    if (args[i].rfind("--", 0) != 0 || i + 1 >= args.size()) {
      std::fprintf(stderr, "usage: paytool %s\n", usage);
      return false;
    }
    if (!inUsage(usage, args[i])) {
      paytool::unknownOption(command.c_str(), args[i]);
      return false;
    }
    out[args[i].substr(2)] = args[i + 1];
  }
  return true;
}

// Looks the option up by its name without dashes. When it is absent, the message names the option
// and repeats the usage.
bool required(const std::map<std::string, std::string>& opts, const char* name, const char* usage,
              std::string& value) {
  auto it = opts.find(name);
  if (it == opts.end()) {
    std::fprintf(stderr, "paytool: --%s is required\nusage: paytool %s\n", name, usage);
    return false;
  }
  value = it->second;
  return true;
}

// A DES key given as hex: 16 or 32 digits (single or two-key triple DES).
bool parseKey(const std::string& hex, std::string& key) {
  // After parsing, 8 bytes (16 digits) means single DES and 16 bytes (32 digits) two-key triple
  // DES; any other length is refused.
  if (!crypto::parseHex(hex, key) || (key.size() != 8 && key.size() != 16)) {
    std::fprintf(stderr, "paytool: --key must be 16 or 32 hex digits\n");
    return false;
  }
  return true;
}

const uint8_t* u8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Holds a reference and wipes the string's bytes at scope exit, so every return path, early ones
// included, clears the string. Each Wiped is declared after the strings it refers to, so it is
// destroyed first, while they still exist.
struct Wiped {
  std::string& s;
  ~Wiped() { crypto::wipe(s.data(), s.size()); }
};

const char kPinblockUsage[] = "pinblock --pan PAN --pin PIN --key HEX32";
int runPinblock(const std::vector<std::string>& args) {
  std::map<std::string, std::string> opts;
  std::string pan, pin, keyHex, key;
  Wiped wipeKey{key}, wipePin{pin};
  if (!parseOptions(args, opts, kPinblockUsage) || !required(opts, "pan", kPinblockUsage, pan) ||
      !required(opts, "pin", kPinblockUsage, pin) || !required(opts, "key", kPinblockUsage, keyHex) ||
      !parseKey(keyHex, key))
    return 2;
  unsigned char block[8];
  // A nonzero result from formatPinBlock means the PAN or PIN was refused; the message states the
  // limits the help text gives.
  if (formatPinBlock(pan.c_str(), static_cast<int>(pan.size()), pin.c_str(), block) != 0) {
    std::fprintf(stderr, "paytool: the PAN needs at least 13 digits and the PIN 4 to 12 digits\n");
    return 1;
  }
  // Encrypts in place, with the same buffer as input and output. The block is wiped after
  // printing, whether or not encryption succeeded.
  bool ok = crypto::desEcb(u8(key), key.size(), true, block, block, sizeof block);
  if (ok) std::printf("%s\n", crypto::toHex(block, sizeof block).c_str());
  crypto::wipe(block, sizeof block);
  return ok ? 0 : 1;
}

const char kMacUsage[] = "mac --key HEX32 --data HEX";
int runMac(const std::vector<std::string>& args) {
  std::map<std::string, std::string> opts;
  std::string keyHex, dataHex, key, data;
  Wiped wipeKey{key};
  if (!parseOptions(args, opts, kMacUsage) || !required(opts, "key", kMacUsage, keyHex) ||
      !required(opts, "data", kMacUsage, dataHex) || !parseKey(keyHex, key))
    return 2;
  // The data is parsed only after the key has been accepted, so key errors are reported first.
  if (!crypto::parseHex(dataHex, data)) {
    std::fprintf(stderr, "paytool: --data must be an even number of hex digits\n");
    return 2;
  }
  uint8_t mac[8];
  // A failure here returns 1 with no message.
  if (!crypto::retailMac(u8(key), key.size(), u8(data), data.size(), mac)) return 1;
  std::printf("%s\n", crypto::toHex(mac, sizeof mac).c_str());
  return 0;
}

const char kKcvUsage[] = "kcv --key HEX32";
int runKcv(const std::vector<std::string>& args) {
  std::map<std::string, std::string> opts;
  std::string keyHex, key;
  Wiped wipeKey{key};
  if (!parseOptions(args, opts, kKcvUsage) || !required(opts, "key", kKcvUsage, keyHex) ||
      !parseKey(keyHex, key))
    return 2;
  uint8_t kcv[KCV_LENGTH];
  if (!crypto::checkValue(u8(key), key.size(), kcv, sizeof kcv)) return 1;
  std::printf("%s\n", crypto::toHex(kcv, sizeof kcv).c_str());
  return 0;
}

const char kKeysUsage[] = "keys --serial SN";
int runKeys(const std::vector<std::string>& args) {
  std::map<std::string, std::string> opts;
  std::string serial;
  if (!parseOptions(args, opts, kKeysUsage) || !required(opts, "serial", kKeysUsage, serial))
    return 2;
  unsigned char a[16], b[16];
  // Each key is 16 bytes, printed as 32 hex digits and then wiped.
  generateDefaultKeys(serial.c_str(), a, b);
  std::printf("A %s\nB %s\n", crypto::toHex(a, 16).c_str(), crypto::toHex(b, 16).c_str());
  crypto::wipe(a, sizeof a);
  crypto::wipe(b, sizeof b);
  return 0;
}

}  // namespace

PAYTOOL_COMMAND_HELP("pinblock", kPinblockUsage,
                     "The ISO 9564 format-0 PIN block of a PIN and card number, encrypted under a DES key.\n"
                     "  --pan PAN    the card number (at least 13 digits)\n"
                     "  --pin PIN    4 to 12 digits\n"
                     "  --key HEX    the PIN key: 16 or 32 hex digits\n",
                     runPinblock);
PAYTOOL_COMMAND_HELP("mac", kMacUsage,
                     "The retail MAC (ISO 9797-1 algorithm 3, padding method 1) of some bytes.\n"
                     "  --key HEX    the MAC key: 16 or 32 hex digits\n"
                     "  --data HEX   the bytes, an even number of hex digits\n",
                     runMac);
PAYTOOL_COMMAND_HELP("kcv", kKcvUsage,
                     "The check value of a DES key (the first three bytes of eight zero bytes encrypted).\n"
                     "  --key HEX    16 or 32 hex digits\n",
                     runKcv);
PAYTOOL_COMMAND_HELP("keys", kKeysUsage,
                     "The two default keys a terminal derives from its serial number.\n"
                     "  --serial SN  the terminal's serial number\n",
                     runKeys);
