// The SIM binding: may the link be used with the SIM inserted, the operator of an IMSI, and the
// registration that binds the terminal to its SIM.
#include "link_fixture.h"

namespace linktest {
namespace {

const char* const kIccid = "8998235000123456789";

TEST_F(LinkTest, SimCheck) {
  const struct {
    const char* name;
    int link;
    int registerOn;
    const char* registered;
    const char* current;      // currentSimCardId before the check
    const char* present;      // device SIM.Present
    const char* swapped;      // device SIM.Swapped
    int expected;
  } cases[] = {
      {"Wi-Fi link, nothing registered", LINK_WIFI, 1, "", "", "1", "0", 0},
      {"Wi-Fi link, another SIM", LINK_WIFI, 1, kIccid, "8998111111111111111", "1", "0", 0},
      {"registration off", LINK_GPRS, 0, "", "", "1", "0", 0},
      {"nothing registered", LINK_GPRS, 1, "", kIccid, "1", "0", SIM_NOT_REGISTERED},
      {"the registered SIM", LINK_GPRS, 1, kIccid, kIccid, "1", "0", 0},
      {"19 characters decide", LINK_GPRS, 1, kIccid, "89982350001234567890", "1", "0", 0},
      {"trimmed spaces", LINK_GPRS, 1, "  8998235000123456789 ", " 8998235000123456789", "1", "0", 0},
      {"another SIM", LINK_GPRS, 1, kIccid, "8998235000123456780", "1", "0", SIM_OTHER_CARD},
      {"a shorter identifier", LINK_GPRS, 1, kIccid, "899823500012", "1", "0", SIM_OTHER_CARD},
      {"no identifier readable", LINK_GPRS, 1, kIccid, "", "0", "0", SIM_NO_IDENTIFIER},
      {"read now, the registered SIM", LINK_GPRS, 1, kIccid, "", "1", "0", 0},
      {"read now, another SIM", LINK_GPRS, 1, kIccid, "", "1", "1", SIM_OTHER_CARD},
  };
  for (const auto& c : cases) {
    termsdk::setDeviceValue("SIM", "Present", c.present);
    termsdk::setDeviceValue("SIM", "Swapped", c.swapped);
    setting.HostConnectionType = c.link;
    setting.SupportSimCardRegister = c.registerOn;
    std::snprintf(setting.SimCardId, sizeof setting.SimCardId, "%s", c.registered);
    std::snprintf(currentSimCardId, sizeof currentSimCardId, "%s", c.current);
    EXPECT_EQ(checkSimCardRegistration(), c.expected) << c.name;
    // Every connect asks first and is refused without touching the link state.
    connectionStatus = CONNECTION_FAILED;
    if (c.expected != 0) {
      EXPECT_EQ(remoteConnectX(), RESULT_SIM_REFUSED) << c.name;
      EXPECT_EQ(remoteConnectXSmax(70, 204), RESULT_SIM_REFUSED) << c.name;
      EXPECT_EQ(connectionStatus, CONNECTION_FAILED) << c.name;
    }
  }
}

TEST_F(LinkTest, OperatorOfTheImsi) {
  auto message = [](int n) {
    char text[MESSAGE_TEXT_SIZE];
    getUiMessage(n, text);
    return std::string(text);
  };
  const struct {
    const char* imsi;
    std::string name;
    const char* apn;
    int result;
  } cases[] = {
      {"432110123456789", message(75), "mcinet", 1},
      {"432350123456789", message(76), "mtnirancell", 2},
      {"432200123456789", message(77), "rightel", 3},
      {"432320123456789", "Taliya", "", 4},
      {"432120123456789", "Avacell", "", 15},   // the IMSI's length
      {"43214012345", "TKC", "", 11},
      {"432190123456789", "MTCE", "", 15},
      {"432700123456789", "TCI", "", 15},
      {"432930123456789", "Iraphon", "", 15},
      {"432990123456789", "", "", -1},
      {"4321", "", "", -1},
  };
  for (const auto& c : cases) {
    termsdk::setDeviceValue("SIM", "IMSI", c.imsi);
    char sim[SIM_ID_SIZE], imsi[SIM_IMSI_SIZE], name[SIM_OPERATOR_NAME_SIZE], apn[SIM_APN_SIZE];
    EXPECT_EQ(getOperatorType(sim, imsi, name, apn), c.result) << c.imsi;
    EXPECT_EQ(name, c.name) << c.imsi;
    EXPECT_STREQ(apn, c.apn) << c.imsi;
    EXPECT_STREQ(sim, kIccid);
  }
  // No SIM: the IMSI read's own result.
  termsdk::setDeviceValue("SIM", "Present", "0");
  char sim[SIM_ID_SIZE], imsi[SIM_IMSI_SIZE], name[SIM_OPERATOR_NAME_SIZE], apn[SIM_APN_SIZE];
  EXPECT_LE(getOperatorType(sim, imsi, name, apn), 0);
  EXPECT_STREQ(sim, "");
}

TEST_F(LinkTest, RegistrationBindsTheSimInserted) {
  LoopbackHost host([&](int fd) { untilClosed(fd); });
  gprsTo(host);
  termsdk::setDeviceValue("SIM", "ICCID", "89982350001234567891");   // 20 characters
  termsdk::setDeviceValue("SIM", "IMSI", "432120123456789");          // Avacell
  addIniKeyValue(FILE_SETTING, "MenuControl", "SupportSimCardRegister", "1");
  addIniKeyValue(FILE_SETTING, "GPRS", "SimCardId", "");
  readSettingFile();
  setting.HostConnectionType = LINK_GPRS;
  // The management client's copy still names another link: registration puts it on GPRS too.
  addIniKeyValue(FILE_MNGLOCAL, "COMMUNICATE", "mode", "5");
  EXPECT_GT(supportMenuRegisterSimCard(), 0);
  char mode[8] = "";
  getIniKeyValue(FILE_MNGLOCAL, "COMMUNICATE", "mode", mode, sizeof mode);
  EXPECT_STREQ(mode, "0");
  char stored[80] = "";
  getIniKeyValue(FILE_SETTING, "GPRS", "SimCardId", stored, sizeof stored);
  EXPECT_STREQ(stored, "8998235000123456789");
  EXPECT_STREQ(setting.SimCardId, "8998235000123456789");
  EXPECT_EQ(setting.SupportSimCardRegister, 1);
  EXPECT_EQ(checkSimCardRegistration(), 0);
  EXPECT_EQ(remoteConnectX(), SDK_OK);
  remoteDisconnectX();
  // Another card: no link.
  termsdk::setDeviceValue("SIM", "Swapped", "1");
  currentSimCardId[0] = '\0';
  EXPECT_EQ(remoteConnectX(), RESULT_SIM_REFUSED);
  termsdk::setDeviceValue("SIM", "Swapped", "0");

  // An operator not in the table: nothing is stored but the operator.
  termsdk::setDeviceValue("SIM", "IMSI", "432990123456789");
  EXPECT_LT(supportMenuRegisterSimCard(), 0);
  getIniKeyValue(FILE_SETTING, "GPRS", "SimCardId", stored, sizeof stored);
  EXPECT_STREQ(stored, "8998235000123456789");
  // Broke: an unreadable identifier with a readable IMSI was "registered" as empty, after which
  // every connect was refused. It is a failure and the binding stays, on file and in memory.
  termsdk::setDeviceValue("SIM", "IMSI", "432120123456789");
  termsdk::setDeviceValue("SIM", "ICCID", "");
  EXPECT_LT(supportMenuRegisterSimCard(), 0);
  getIniKeyValue(FILE_SETTING, "GPRS", "SimCardId", stored, sizeof stored);
  EXPECT_STREQ(stored, "8998235000123456789");
  EXPECT_STREQ(setting.SimCardId, "8998235000123456789");
  termsdk::setDeviceValue("SIM", "ICCID", "89982350001234567891");
  currentSimCardId[0] = '\0';
  EXPECT_EQ(checkSimCardRegistration(), 0);
  // A Wi-Fi terminal registers nothing.
  setting.HostConnectionType = LINK_WIFI;
  EXPECT_EQ(supportMenuRegisterSimCard(), 0);
  addIniKeyValue(FILE_SETTING, "MenuControl", "SupportSimCardRegister", "0");
  addIniKeyValue(FILE_SETTING, "GPRS", "SimCardId", "");
}

}  // namespace
}  // namespace linktest
