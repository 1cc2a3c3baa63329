// The device values a client may switch at run time. Each row: the command's word, its place in
// device.ini and the whole numbers the emulated hardware understands there.
#include "headless/device_keys.h"

namespace termsdk::control {
namespace {

// Rows are searched in order and ranges are inclusive, so a second row with the same word or
// section.key would never be found, and each lowest..highest pair must fit the six-character limit
// deviceValueAccepted keeps.
const DeviceKey kDeviceKeys[] = {
    {"paper", "PRINTER", "Paper", 0, 1, "1 paper loaded, 0 out of paper"},
    {"power", "POWER", "ExternalPower", 0, 1, "1 on external power, 0 on battery"},
    {"battery", "POWER", "Battery", -2, 4, "0..4 charge level, -1 low, -2 failing"},
    {"sim", "SIM", "Present", 0, 1, "1 a SIM is inserted, 0 none"},
    {"wifi", "WIFI", "Signal", 0, 100, "Wi-Fi signal 0..100"},
    {"signal", "GPRS", "Signal", 0, 255, "GPRS signal 0..255"},
    // Faults of the link.
    {"gprs-coverage", "GPRS", "Coverage", 0, 1, "1 GPRS coverage, 0 none"},
    {"wifi-module", "WIFI", "Module", 0, 1, "1 a Wi-Fi module is fitted, 0 none"},
    {"sim-swapped", "SIM", "Swapped", 0, 1, "1 another SIM is inserted"},
    {"connect-refused", "LINK", "ConnectRefused", 0, 1, "1 the host refuses every connection"},
    {"connect-delay-ms", "LINK", "ConnectDelayMs", 0, 600000, "connection set-up time in ms"},
    {"send-fails", "LINK", "SendFails", 0, 1, "1 every send fails"},
    {"answer-cut-after", "LINK", "AnswerCutAfter", 0, 100000, "answers cut after N bytes, 0 whole"},
    {"fail-connect-at", "LINK", "FailConnectAt", 0, 999999, "the Nth connection attempt fails, 0 none"},
    {"fail-connect-times", "LINK", "FailConnectTimes", 0, 999999, "connection attempts that fail from the Nth on"},
    {"fail-send-at", "LINK", "FailSendAt", 0, 999999, "the Nth send fails, 0 none"},
    {"fail-send-times", "LINK", "FailSendTimes", 0, 999999, "sends that fail from the Nth on"},
    // Power cuts (core/faults.h).
    {"cut-at-commit", "FAULTS", "CutAtCommit", 0, 999999, "power cut right after the Nth database commit, 0 none"},
    {"cut-at-send", "FAULTS", "CutAtSend", 0, 999999, "power cut at the Nth link send, before it leaves, 0 none"},
    {"cut-after-receive", "FAULTS", "CutAfterReceive", 0, 999999,
     "power cut right after the Nth link answer arrives, 0 none"},
    // Storage faults (core/faults.h): a write refused, no power cut.
    {"fail-db-write", "FAULTS", "FailDbWrite", 0, 999999, "the Nth database write fails, 0 none"},
    {"fail-ini-write", "FAULTS", "FailIniWrite", 0, 999999, "the Nth settings-file write fails, 0 none"},
    {"storage-full-at", "FAULTS", "StorageFullAt", 0, 999999,
     "every write to the terminal's storage fails from the Nth database write on, 0 none"},
    {"fail-file-at", "FAULTS", "FailFileAt", 0, 999999, "the Nth file read, deletion or move fails, 0 none"},
    {"fail-file-times", "FAULTS", "FailFileTimes", 0, 999999, "file reads, deletions and moves that fail from the Nth on"},
};

}  // namespace

// A key is named by its word or by its place in device.ini ("LINK.SendFails").
const DeviceKey* findDeviceKey(const std::string& name) {
  // Each row matches its KEY word or its section and key joined by a dot, so "LINK.SendFails"
  // finds the "send-fails" row; the pointer returned points into the static table and stays valid
  // for the program's life.
  for (const DeviceKey& row : kDeviceKeys)
    if (name == row.name || name == std::string(row.section) + "." + row.key) return &row;
  return nullptr;
}

std::string deviceKeyNames() {
  std::string names;
  // The separator goes in only once names holds a word, so the text reads "paper, power, battery,
  // ..." with no leading comma.
  for (const DeviceKey& row : kDeviceKeys) names += (names.empty() ? "" : ", ") + std::string(row.name);
  return names;
}

bool deviceValueAccepted(const DeviceKey& row, const std::string& value) {
  // i skips a single leading minus so that "-2" can pass the digit loop; a "+" or a second minus
  // fails it.
  size_t i = !value.empty() && value[0] == '-' ? 1 : 0;
  // An empty value or a lone "-" leaves no digits (i equals the size); more than six characters is
  // refused, so "999999" and "-99999" are the widest values accepted.
  if (i == value.size() || value.size() > 6) return false;
  for (size_t j = i; j < value.size(); ++j)
    if (value[j] < '0' || value[j] > '9') return false;
  // Only digits with an optional minus reach here, so stol cannot throw; battery, for example,
  // takes -2 through 4, so "-3" and "5" are refused.
  long v = std::stol(value);
  return v >= row.lowest && v <= row.highest;
}

}  // namespace termsdk::control
