// The configuration records of the GPRS and Wi-Fi links, the LAN address of setting.ini, and the
// device faults of the link.
#include <arpa/inet.h>

#include <cstring>

#include "comm/link.h"
#include "core/terminal.h"
#include "ini/ini_file.h"
#include <sdk.h>

namespace termsdk::comm {
namespace {

// Connect time-outs used when the record's two-byte time-out field is zero, in terminal
// milliseconds.
constexpr int kGprsDefaultTimeoutMs = 30000;
constexpr int kWifiDefaultTimeoutMs = 15000;

// A text slot of the record: at most the slot's bytes, and it must end inside the slot.
bool slotText(const unsigned char* record, int from, int to, std::string* out) {
  // The slot spans the bytes from `from` up to but not including `to`. The terminating NUL must
  // fall inside it, so a 16-byte slot holds at most 15 characters, and text that fills the slot
  // fails.
  const char* start = reinterpret_cast<const char*>(record + from);
  size_t n = strnlen(start, static_cast<size_t>(to - from));
  if (n == static_cast<size_t>(to - from)) return false;
  out->assign(start, n);
  return true;
}

bool isIpv4(const std::string& text) {
  in_addr a{};
  return !text.empty() && inet_pton(AF_INET, text.c_str(), &a) == 1;
}

bool toPort(const std::string& text, int* port) {
  // Refusing more than five characters keeps `v` below 100000, so it cannot overflow. Leading
  // zeros pass: "00080" gives 80, while "0" and "65536" fail the range check.
  if (text.empty() || text.size() > 5) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < 1 || v > 65535) return false;
  *port = v;
  return true;
}

// Any nonzero value in device.ini counts as switched on.
bool flag(const char* section, const char* key, int fallback) {
  return deviceInt(section, key, fallback) != 0;
}

}  // namespace

bool parseConfigRecord(const unsigned char* record, LinkConfig* out, std::string* why) {
  if (!record) return *why = "no record", false;
  int32_t type = 0;
  // The four type bytes are copied rather than read through a cast, so the record needs no
  // alignment. They are taken in host byte order.
  std::memcpy(&type, record, sizeof type);
  if (type != SDK_COMM_LINK_GPRS && type != SDK_COMM_LINK_WIFI)
    return *why = "unknown link type " + std::to_string(type), false;
  LinkConfig c;
  c.type = type;
  if (!slotText(record, SDK_COMM_ADDRESS_OFFSET, SDK_COMM_PORT_OFFSET, &c.address) || !isIpv4(c.address))
    return *why = "host address is not an IPv4 text", false;
  std::string port;
  if (!slotText(record, SDK_COMM_PORT_OFFSET, SDK_COMM_CONFIG_SIZE, &port) || !toPort(port, &c.port))
    return *why = "port '" + port + "' is not 1 to 65535", false;
  // The APN slot's end offset is inclusive, hence the +1. Only a GPRS record reads it; a Wi-Fi
  // record leaves `apn` empty.
  if (type == SDK_COMM_LINK_GPRS && !slotText(record, SDK_COMM_APN_OFFSET, SDK_COMM_APN_END + 1, &c.apn))
    return *why = "access point name runs past its slot", false;
  // Two bytes, low byte first: 0x10 then 0x27 gives 10000 ms. The value is never negative, so only
  // zero falls back to the default for the link type.
  int timeout = record[SDK_COMM_TIMEOUT_OFFSET] | (record[SDK_COMM_TIMEOUT_OFFSET + 1] << 8);
  c.connectTimeoutMs = timeout > 0 ? timeout : (type == SDK_COMM_LINK_GPRS ? kGprsDefaultTimeoutMs : kWifiDefaultTimeoutMs);
  *out = c;
  return true;
}

int settingsLinkKind() {
  IniFile ini = IniFile::load(mapPath("/mtd0/res/setting.ini"));
  auto v = ini.value("MISC", "HostConnectionType");
  // A missing or empty value gives kGprs. Non-numeric text also ends up as kGprs, since atoi
  // returns 0.
  return v && !v->empty() ? std::atoi(v->c_str()) : kGprs;
}

bool settingsLanHost(std::string* address, int* port) {
  IniFile ini = IniFile::load(mapPath("/mtd0/res/setting.ini"));
  auto ip = ini.value("LAN", "LanIp");
  auto p = ini.value("LAN", "LanPort");
  // `address` is written only when both values are usable; `port` is written only by a successful
  // toPort.
  if (!ip || !p || !isIpv4(*ip) || !toPort(*p, port)) return false;
  *address = *ip;
  return true;
}

bool gprsCoverage() { return flag("GPRS", "Coverage", 1); }
bool wifiModulePresent() { return flag("WIFI", "Module", 1); }
// Unlike `flag`, only the exact value 1 counts, and an absent key means no SIM.
bool simPresent() { return deviceInt("SIM", "Present", 0) == 1; }
bool connectRefused() { return flag("LINK", "ConnectRefused", 0); }
int connectDelayMs() {
  // Negative delays and cut counts are treated as 0, which switches the fault off.
  int n = deviceInt("LINK", "ConnectDelayMs", 0);
  return n > 0 ? n : 0;
}
bool sendFails() { return flag("LINK", "SendFails", 0); }
int answerCutAfter() {
  int n = deviceInt("LINK", "AnswerCutAfter", 0);
  return n > 0 ? n : 0;
}

}  // namespace termsdk::comm
