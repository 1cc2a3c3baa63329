// The link records: what the desktop SDK accepts, and what gprsSetup and wifiSetup hand it.
#include <cstdint>

#include "link_fixture.h"

namespace linktest {
namespace {

// A raw link record of SDK_COMM_CONFIG_SIZE bytes: the link type in the first four bytes, the
// address at SDK_COMM_ADDRESS_OFFSET and the port at SDK_COMM_PORT_OFFSET. The zero fill
// terminates shorter strings.
struct Record {
  unsigned char bytes[SDK_COMM_CONFIG_SIZE] = {0};
  Record(int32_t type, const char* address, const char* port) {
    std::memcpy(bytes, &type, sizeof type);
    // strnlen caps the copy at the slot size, so a 16-character address fills its slot with no
    // terminator, which the "2555" case relies on.
    std::memcpy(bytes + SDK_COMM_ADDRESS_OFFSET, address, strnlen(address, 16));
    std::memcpy(bytes + SDK_COMM_PORT_OFFSET, port, strnlen(port, 6));
  }
};

// Ports are accepted from 1 to 65535. The address must be a dotted numeric one without leading
// zeros, and the link type must be GPRS or Wi-Fi.
TEST_F(LinkTest, ConfigRecordsTheSdkRefuses) {
  const struct {
    int32_t type;
    const char* address;
    const char* port;
    int expected;
  } cases[] = {
      {SDK_COMM_LINK_GPRS, "127.0.0.1", "8583", SDK_OK},
      {SDK_COMM_LINK_WIFI, "10.1.0.25", "1", SDK_OK},
      {SDK_COMM_LINK_WIFI, "10.1.0.25", "65535", SDK_OK},
      {3, "127.0.0.1", "8583", SDK_ERR},                       // a link kind it does not know
      {SDK_COMM_LINK_GPRS, "192.168.000.010", "8583", SDK_ERR}, // leading zeros: not an address
      {SDK_COMM_LINK_GPRS, "host.example", "8583", SDK_ERR},
      {SDK_COMM_LINK_GPRS, "", "8583", SDK_ERR},
      {SDK_COMM_LINK_GPRS, "255.255.255.2555", "8583", SDK_ERR},  // fills the slot, no terminator
      {SDK_COMM_LINK_GPRS, "127.0.0.1", "0", SDK_ERR},
      {SDK_COMM_LINK_GPRS, "127.0.0.1", "65536", SDK_ERR},
      {SDK_COMM_LINK_GPRS, "127.0.0.1", "85a3", SDK_ERR},
      {SDK_COMM_LINK_GPRS, "127.0.0.1", "", SDK_ERR},
      {SDK_COMM_LINK_GPRS, "127.0.0.1", "123456", SDK_ERR},    // fills the slot, no terminator
  };
  // n numbers the cases for the failure message.
  int n = 0;
  for (const auto& c : cases) {
    Record r(c.type, c.address, c.port);
    EXPECT_EQ(sdkCommConfig(r.bytes), c.expected) << "case " << n << ": " << c.address << ":" << c.port;
    ++n;
  }
  EXPECT_EQ(sdkCommConfig(nullptr), SDK_ERR);
}

// The function reads the given length, writes the address without leading zeros to out, returns 0
// and leaves its input unchanged. "000" keeps a single 0, empty groups between dots are dropped
// ("1..02" becomes "1.2"), yet "..." is kept as it is.
TEST_F(LinkTest, AddressWithoutLeadingZeros) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"192.168.000.010", "192.168.0.10"}, {"010.001.000.025", "10.1.0.25"}, {"127.0.0.1", "127.0.0.1"},
      {"000", "0"},                        {"1..02", "1.2"},                 {"", ""},
      {"...", "..."},
  };
  for (const auto& c : cases) {
    char input[32], out[32];
    // The input is copied into a writable buffer so that its contents can be compared afterwards.
    std::snprintf(input, sizeof input, "%s", c.in);
    ASSERT_EQ(removeIpAddressLeadingZero(input, static_cast<int>(std::strlen(input)), out), 0);
    EXPECT_STREQ(out, c.out) << c.in;
    EXPECT_STREQ(input, c.in) << "the input is left as it was";
  }
  // Only the given length is read.
  char out[32];
  // The first seven characters are "010.020", which gives "10.20".
  removeIpAddressLeadingZero("010.020.030.040", 7, out);
  EXPECT_STREQ(out, "10.20");
}

TEST_F(LinkTest, StoredAddressWithLeadingZerosIsConfiguredWithout) {
  LoopbackHost host([](int fd) { untilClosed(fd); });
  // The SDK refuses 127.000.000.001 as it stands: a connection proves the record held 127.0.0.1.
  gprsTo("127.000.000.001", host.port());
  EXPECT_EQ(remoteConnectXS(70), SDK_OK);
  EXPECT_EQ(connectionStatus, CONNECTION_UP);
  remoteDisconnectX();
  EXPECT_EQ(connectionStatus, CONNECTION_NONE);
  // The settings file keeps what the person typed.
  char stored[32] = "";
  getIniKeyValue(FILE_SETTING, "GPRS", "GprsIp", stored, sizeof stored);
  EXPECT_STREQ(stored, "127.000.000.001");
}

TEST_F(LinkTest, ValuesTooLongForTheRecordAreRefused) {
  const char* longApn = "an-access-point-name-of-fifty-one-characters-long-x";
  ASSERT_EQ(std::strlen(longApn), 51u);
  struct Case {
    const char* apn;
    const char* port;
    const char* wifiIp;
    int gprs, wifi;
  } cases[] = {
      {"mtnirancell", "8583", "127.0.0.1", 1, 0},
      {longApn, "8583", "127.0.0.1", -1, 0},
      {"mtnirancell", "123456", "127.0.0.1", -1, -1},
      {"mtnirancell", "8583", "0127.000.000.0001", 1, 0},     // fits once normalised
      {"mtnirancell", "8583", "1270.1000.1000.1000", 1, -1},
  };
  for (const Case& c : cases) {
    // The settings are reloaded before each case, so the fields one case wrote do not carry into
    // the next.
    readSettingFile();
    std::snprintf(setting.ApnName, sizeof setting.ApnName, "%s", c.apn);
    std::snprintf(setting.GprsPort, sizeof setting.GprsPort, "%s", c.port);
    std::snprintf(setting.WiFiPort, sizeof setting.WiFiPort, "%s", c.port);
    std::snprintf(setting.WiFiIp, sizeof setting.WiFiIp, "%s", c.wifiIp);
    EXPECT_EQ(gprsSetup(), c.gprs) << c.apn << " " << c.port;
    EXPECT_EQ(wifiSetup(), c.wifi) << c.wifiIp << " " << c.port;
  }
}

TEST_F(LinkTest, StartUpConfiguresGprsAndReadsTheOperator) {
  LoopbackHost host([](int fd) { untilClosed(fd); });
  gprsTo(host);
  setting.Operator[0] = '\0';
  // With 1, connectionSetup configures GPRS and fills the operator name and the SIM card id, 19
  // characters here, from the device.
  EXPECT_EQ(connectionSetup(1), 1);
  EXPECT_STREQ(setting.Operator, "mtnirancell");
  EXPECT_STREQ(currentSimCardId, "8998235000123456789");
  EXPECT_EQ(currentSimCardIdLen, 19);
  // Wi-Fi as the host link: its set-up decides the result (the module opens: 0).
  setting.HostConnectionType = LINK_WIFI;
  EXPECT_EQ(connectionSetup(0), 0);
  // With the device's Wi-Fi module reported as 0, the Wi-Fi set-up and so connectionSetup return
  // SDK_ERR.
  termsdk::setDeviceValue("WIFI", "Module", "0");
  EXPECT_EQ(connectionSetup(0), SDK_ERR);
}

}  // namespace
}  // namespace linktest
