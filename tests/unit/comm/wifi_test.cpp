// Wi-Fi: the networks offered, joining one with its pass phrase, and the link change that writes
// the settings of the chosen link.
#include <fstream>
#include <iterator>
#include <vector>

#include "link_fixture.h"

namespace linktest {
namespace {

namespace in = termsdk::input;

std::vector<in::Event> keys(const std::string& k) {
  std::vector<in::Event> out;
  for (char c : k)
    out.push_back(in::Event::key(c == 'E' ? SDK_KEY_ENTER : c == 'C' ? SDK_KEY_ESC : c == 'U' ? SDK_KEY_UP : c));
  return out;
}

std::string message(int n) {
  char text[MESSAGE_TEXT_SIZE];
  getUiMessage(n, text);
  return text;
}

std::string rowText(int row) {
  std::string last;
  for (const auto& item : termsdk::display::model().items)
    if (item.row == row) last = item.text;
  return last;
}

std::string iniValue(const char* file, const char* section, const char* key) {
  char value[128] = "";
  getIniKeyValue(file, section, key, value, sizeof value);
  return value;
}

std::string traceText() {
  std::ifstream in(paytest::rootPath("trace.log"));
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class WifiTest : public LinkTest {
 protected:
  // The networks around the terminal, as device.ini lists them.
  void networks(const std::vector<std::pair<std::string, std::string>>& list) {
    termsdk::setDeviceValue("WIFI", "Count", std::to_string(list.size()));
    for (size_t i = 0; i < list.size(); ++i) {
      std::string n = std::to_string(i + 1);
      termsdk::setDeviceValue("WIFI", "Ssid" + n, list[i].first);
      termsdk::setDeviceValue("WIFI", "SecMode" + n, list[i].second.empty() ? "0" : "2");
      termsdk::setDeviceValue("WIFI", "Pass" + n, list[i].second);
    }
  }
  void TearDown() override {
    networks({{"payterm-shop", "shop-pass-2024"}, {"payterm-guest", ""}});
    addIniKeyValue(FILE_SETTING, "MISC", "HostConnectionType", "0");
    addIniKeyValue(FILE_SETTING, "WIFI", "WiFiSsid", "");
    addIniKeyValue(FILE_SETTING, "WIFI", "WiFiPass", "");
    LinkTest::TearDown();
  }
};

TEST_F(WifiTest, ScanOfTwentyNetworksOffersFifteen) {
  std::vector<std::pair<std::string, std::string>> list;
  for (int i = 1; i <= 20; ++i) list.push_back({"net" + std::to_string(i), ""});
  networks(list);
  setting.WiFiSsid[0] = '\0';
  // Up from the first row reaches the last one offered; its name heads the pass phrase dialog.
  in::setScript(keys("UEC"));
  EXPECT_EQ(connectWiFi(), -2);
  EXPECT_EQ(rowText(1), "net15");
  // The scan itself reports all it found.
  SdkWifiNetwork found[WIFI_LIST_SIZE];
  int count = WIFI_LIST_SIZE;
  EXPECT_EQ(wifiScan(found, &count), 0);
  EXPECT_EQ(count, 20);
  EXPECT_STREQ(found[14].ssid, "net15");
}

TEST_F(WifiTest, NoNetworkAndNoModule) {
  networks({});
  EXPECT_EQ(connectWiFi(), -2);
  networks({{"shop", "adgjmp"}});
  termsdk::setDeviceValue("WIFI", "Module", "0");
  EXPECT_EQ(connectWiFi(), -1);
}

// The menu of the link change as it stands when the person first sees it: once its first row is
// drawn and the menu waits for a key, so that a row still being drawn is not missed.
std::vector<std::string> linkChangeRows(bool* cancelled) {
  std::vector<std::string> rows;
  std::thread person([&rows] {
    const std::string title = message(48);
    uint64_t keyWaitsAtFirstRow = 0;
    bool firstRowSeen = false;
    for (int i = 0; i < 400; ++i) {
      termsdk::display::Model m = termsdk::display::model();
      bool menu = false;
      for (const auto& item : m.items) menu = menu || item.text.find(" 1. ") == 0;
      if (m.title.find(title) != std::string::npos && menu) {
        if (!firstRowSeen) {
          firstRowSeen = true;
          keyWaitsAtFirstRow = in::keyWaitCount();
        } else if (in::keyWaitCount() != keyWaitsAtFirstRow) {
          for (const auto& item : termsdk::display::model().items)
            if (item.row >= 1 && item.row <= 6) rows.push_back(item.text);
          break;
        }
      }
      pause(5);
    }
    in::push(in::Event::key(SDK_KEY_ESC));
  });
  int r = changeConnectionType(0);
  person.join();
  *cancelled = r == -1;
  return rows;
}

TEST_F(WifiTest, LinkChangeOffersWifiOnlyWithAModule) {
  setting.Language = LANGUAGE_ENGLISH;
  bool cancelled = false;
  std::vector<std::string> rows = linkChangeRows(&cancelled);
  EXPECT_TRUE(cancelled);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], " 1. " + message(200) + " * ");
  EXPECT_EQ(rows[1], " 2. " + message(178));

  termsdk::setDeviceValue("WIFI", "Module", "0");
  termsdk::display::reset();
  rows = linkChangeRows(&cancelled);
  EXPECT_TRUE(cancelled);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], " 1. " + message(200) + " * ");
}

TEST_F(WifiTest, LinkChangeToWifiAndBack) {
  LoopbackHost host([&](int fd) { untilClosed(fd); });
  gprsTo(host);
  addIniKeyValue(FILE_SETTING, "WIFI", "WiFiIp", "127.0.0.1");
  addIniKeyValue(FILE_SETTING, "WIFI", "WiFiPort", std::to_string(host.port()).c_str());
  networks({{"guest", ""}, {"shop", "adgjmp"}});
  addIniKeyValue(FILE_MNGINIT, "COMMUNICATE", "mode", "0");
  sdkSysCmd("cp " FILE_MNGINIT " " FILE_MNGLOCAL, nullptr);

  // A wrong pass phrase ("adgjmpt": one key too many) changes nothing.
  in::setScript(keys("2" "2" "2345678E"));
  EXPECT_LT(changeConnectionType(0), 0);
  EXPECT_EQ(iniValue(FILE_SETTING, "MISC", "HostConnectionType"), "0");
  EXPECT_EQ(iniValue(FILE_SETTING, "WIFI", "WiFiSsid"), "");
  EXPECT_EQ(iniValue(FILE_MNGINIT, "COMMUNICATE", "mode"), "0");
  EXPECT_EQ(iniValue(FILE_MNGLOCAL, "COMMUNICATE", "mode"), "0");
  EXPECT_EQ(setting.HostConnectionType, LINK_GPRS);

  // The right one joins and writes the Wi-Fi link down.
  in::setScript(keys("2" "2" "234567E"));
  EXPECT_GT(changeConnectionType(0), 0);
  EXPECT_EQ(iniValue(FILE_SETTING, "MISC", "HostConnectionType"), "1");
  EXPECT_EQ(iniValue(FILE_SETTING, "WIFI", "WiFiSsid"), "shop");
  EXPECT_EQ(iniValue(FILE_SETTING, "WIFI", "WiFiPass"), "adgjmp");
  EXPECT_EQ(iniValue(FILE_SETTING, "WIFI", "WiFiSecMode"), "2");
  EXPECT_EQ(iniValue(FILE_MNGINIT, "COMMUNICATE", "mode"), "5");
  EXPECT_EQ(iniValue(FILE_MNGLOCAL, "COMMUNICATE", "mode"), "5");
  EXPECT_EQ(setting.HostConnectionType, LINK_WIFI);
  // The link now goes over Wi-Fi to the host.
  EXPECT_EQ(remoteConnectX(), SDK_OK);
  remoteDisconnectX();

  // Choosing the stored network again starts the dialog with its stored pass phrase.
  in::setScript(keys("2" "2" "E"));
  EXPECT_GT(changeConnectionType(0), 0);

  // Back to GPRS.
  in::setScript(keys("1"));
  EXPECT_GT(changeConnectionType(0), 0);
  EXPECT_EQ(iniValue(FILE_SETTING, "MISC", "HostConnectionType"), "0");
  EXPECT_EQ(iniValue(FILE_MNGINIT, "COMMUNICATE", "mode"), "0");
  EXPECT_EQ(iniValue(FILE_MNGLOCAL, "COMMUNICATE", "mode"), "0");
  EXPECT_EQ(setting.HostConnectionType, LINK_GPRS);

  // The pass phrase never reached the trace.
  EXPECT_EQ(traceText().find("adgjmp"), std::string::npos);
}

}  // namespace
}  // namespace linktest
