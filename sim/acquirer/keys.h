// The keys the host shares with each terminal. A terminal starts with the keys its key injection
// derives from its serial number; every logon gives it fresh random working keys, sent as
// cryptograms under its master key. A request is checked against the keys the terminal should hold
// now and, failing that, the keys it held before its last logon (it may not have accepted the
// answer) and its injected keys (it may have been re-injected); the set that verifies is then used
// for its PIN block and for the answer.
#ifndef ACQUIRER_KEYS_H
#define ACQUIRER_KEYS_H

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace acquirer {

struct KeySet {
  std::uint8_t mac[16] = {0};
  std::uint8_t pin[16] = {0};
  std::uint8_t data[16] = {0};
};

struct TerminalKeys {
  std::string serial;
  KeySet current;
  KeySet previous;
  bool hasPrevious = false;
};

// What the terminal's injection leaves in its PIN pad for this serial number: the master key, and
// the working keys as the PIN pad decrypts their cryptograms under it.
void injectedKeys(const std::string& serial, std::uint8_t master[16], KeySet& keys);

// Fresh random working keys and their cryptograms under the master key. False when the random
// source fails.
bool newWorkingKeys(const std::uint8_t master[16], KeySet& clear, KeySet& cryptograms);

// The retail MAC of data under a MAC key.
bool macOf(const std::uint8_t key[16], const std::uint8_t* data, size_t length, std::uint8_t mac[8]);
// True when the encrypted PIN block, decrypted under the PIN key, is the format-0 block of this PAN
// and PIN.
bool pinMatches(const std::uint8_t pinKey[16], const std::uint8_t block[8], const std::string& pan,
                const std::string& pin);

// Keys in hex, for the ledger that keeps them across restarts.
std::string keysToText(const TerminalKeys& keys);
bool keysFromText(const std::string& text, TerminalKeys& keys);

class KeyBook {
 public:
  void load(const std::string& terminal, const TerminalKeys& keys);
  // The key sets to try for a request of this terminal and serial, in order (at most three).
  int candidates(const std::string& terminal, const std::string& serial, KeySet out[3]);
  // Records the keys of a logon answer (heldNow: the set that verified the logon); returns the new
  // record to persist.
  TerminalKeys rotate(const std::string& terminal, const std::string& serial, const KeySet& heldNow,
                      const KeySet& fresh);

 private:
  static constexpr size_t kInjectedCacheLimit = 4096;
  std::mutex mutex_;
  std::map<std::string, TerminalKeys> keys_;
  std::map<std::string, KeySet> injected_;  // by serial number
};

}  // namespace acquirer

#endif
