// Configuring the links from the settings: the GPRS and Wi-Fi records handed to the SDK, the host
// address without leading zeros, and the start-up set-up.
#include <sdk.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "comm/comm.h"
#include "comm/sim_registration.h"
#include "core/settings.h"
#include "trace/trace.h"

namespace {

// The longest values the record's slots take.
constexpr size_t kAddressMax = 15;
// Five characters, enough for the largest port, 65535.
constexpr size_t kPortMax = 5;
// One byte less than the span between the two offsets, so the zero-filled record keeps a
// terminator after the longest APN.
constexpr size_t kApnMax = SDK_COMM_APN_END - SDK_COMM_APN_OFFSET - 1;
constexpr int kGprsTimeoutMs = 30000;
constexpr int kWifiTimeoutMs = 15000;

// Little-endian: 0x01020304 is stored as 04 03 02 01.
void put32(unsigned char* record, int offset, int32_t value) {
  for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<unsigned char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
}

// Low byte first: 30000 (0x7530) is stored as 0x30, then 0x75.
void put16(unsigned char* record, int offset, int value) {
  record[offset] = static_cast<unsigned char>(value & 0xFF);
  record[offset + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

// Copies text into its slot; false when it is longer than the slot takes.
bool putText(unsigned char* record, int offset, const char* text, size_t max) {
  // Scanning at most max + 1 characters tells "fits" from "too long" without reading the whole
  // text. No terminator is copied; the zero-filled record supplies it.
  size_t n = strnlen(text, max + 1);
  if (n > max) return false;
  std::memcpy(record + offset, text, n);
  return true;
}

// The host address (normalised) and port of a record; false when either does not fit.
bool putHost(unsigned char* record, const char* address, const char* port) {
  // The input is capped at sizeof - 1 characters and normalising never lengthens it, so the result
  // and its terminator fit. The same cap also applies to Wi-Fi addresses.
  char normalised[sizeof setting.GprsIp];
  removeIpAddressLeadingZero(address, static_cast<int>(strnlen(address, sizeof normalised - 1)), normalised);
  return putText(record, SDK_COMM_ADDRESS_OFFSET, normalised, kAddressMax) &&
         putText(record, SDK_COMM_PORT_OFFSET, port, kPortMax);
}

}  // namespace

// Returns -1 for a null pointer or a negative length, and 0 otherwise.
int removeIpAddressLeadingZero(const char* address, int length, char* out) {
  if (!address || !out || length < 0) return -1;
  const std::string text(address, strnlen(address, static_cast<size_t>(length)));
  std::vector<std::string> parts;
  for (size_t at = 0; at <= text.size();) {
    size_t dot = text.find('.', at);
    if (dot == std::string::npos) dot = text.size();
    if (dot > at) parts.push_back(text.substr(at, dot - at));
    at = dot + 1;
  }
  std::string joined;
  for (const std::string& part : parts) {
    size_t first = part.find_first_not_of('0');
    if (!joined.empty()) joined += '.';
    // A part made only of zeros becomes a single "0".
    joined += first == std::string::npos ? "0" : part.substr(first);
  }
  // Never longer than the text it came from.
  const std::string& result = parts.empty() ? text : joined;
  // out must hold at least length + 1 bytes.
  std::memcpy(out, result.data(), result.size());
  out[result.size()] = '\0';
  return 0;
}

int gprsSetup() {
  // The address is read again from the file, while the port and APN are used as memory holds them.
  getIniKeyValue(FILE_SETTING, "GPRS", "GprsIp", setting.GprsIp, sizeof setting.GprsIp);
  unsigned char record[SDK_COMM_CONFIG_SIZE] = {0};
  put32(record, 0, SDK_COMM_LINK_GPRS);
  record[4] = 0;
  put16(record, SDK_COMM_TIMEOUT_OFFSET, kGprsTimeoutMs);
  record[7] = 0;
  record[8] = 0;
  record[9] = 1;
  record[10] = 0;
  // The APN, address and port are all checked before anything is configured; if any is too long,
  // -1 is returned and the SDK is left untouched.
  if (!putText(record, SDK_COMM_APN_OFFSET, setting.ApnName, kApnMax) || !putHost(record, setting.GprsIp, setting.GprsPort)) {
    TRACE("gprsSetup: address[%s] port[%s] or APN[%s] too long for the link record", setting.GprsIp,
          setting.GprsPort, setting.ApnName);
    return -1;
  }
  record[SDK_COMM_APN_END] = 0;
  int r = sdkCommConfig(record);
  // A failed configuration is tried once more.
  if (r != SDK_OK) r = sdkCommConfig(record);
  TRACE("gprsSetup[%s:%s] APN[%s] sdkCommConfig[%d]", reinterpret_cast<char*>(record + SDK_COMM_ADDRESS_OFFSET),
        setting.GprsPort, setting.ApnName, r);
  // Success is reported as 1, which changeConnectionType and supportMenuRegisterSimCard test for.
  return r == SDK_OK ? 1 : -1;
}

int wifiSetup() {
  unsigned char record[SDK_COMM_CONFIG_SIZE] = {0};
  put32(record, 0, SDK_COMM_LINK_WIFI);
  record[4] = 0;
  put16(record, SDK_COMM_TIMEOUT_OFFSET, kWifiTimeoutMs);
  record[8] = 0;
  record[74] = 1;
  if (!putHost(record, setting.WiFiIp, setting.WiFiPort)) {
    TRACE("wifiSetup: address[%s] or port[%s] too long for the link record", setting.WiFiIp, setting.WiFiPort);
    return -1;
  }
  int r = sdkCommConfig(record);
  TRACE("wifiSetup[%s:%s] sdkCommConfig[%d]", reinterpret_cast<char*>(record + SDK_COMM_ADDRESS_OFFSET),
        setting.WiFiPort, r);
  if (r != SDK_OK) return -1;
  // When configuration succeeds, the result is sdkWIFIOpen's own value, not 1; connectWiFi treats
  // only negative values as failure.
  r = sdkWIFIOpen();
  TRACE("wifiSetup::sdkWIFIOpen[%d]", r);
  return r;
}

// gprsFirst == 1 configures GPRS even when the link is Wi-Fi. For a Wi-Fi link, wifiSetup's result
// replaces GPRS's. The result is 0 when neither kind applies.
int connectionSetup(int gprsFirst) {
  int result = 0, gprs = 0;
  if (gprsFirst == 1 || setting.HostConnectionType == LINK_GPRS) {
    result = gprs = gprsSetup();
    TRACE("connectionSetup::gprsSetup[%d]", result);
  }
  if (gprsFirst == 1) {
    // Fills currentSimCardId and setting.Operator; the operator result is only traced.
    int op = getOperatorType();
    TRACE("-----------------------gprsSetup(1)[%d]getOperatorType[%d]---------------------------connectionSetup[%d]",
          gprs, op, gprsFirst);
  }
  if (setting.HostConnectionType == LINK_WIFI) {
    result = wifiSetup();
    TRACE("connectionSetup::wifiSetup[%d]", result);
  }
  return result;
}
