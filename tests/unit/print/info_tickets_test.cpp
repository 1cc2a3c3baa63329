// The information tickets in both languages, read back from their transcripts; the hardware
// ticket in English on a Persian terminal, which is Persian again afterwards.
#include <cstring>
#include <string>
#include <vector>

#include "print/reports.h"
#include "print_fixture.h"

namespace {

using namespace printtest;

// Order does not matter: true as soon as any line matches.
bool hasLine(const std::vector<std::string>& lines, const Expect& e) {
  for (const std::string& l : lines)
    if (lineMatches(l, e)) return true;
  return false;
}

int countLines(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  // Adds one for each line exactly equal to the text.
  for (const std::string& l : lines) n += l == text;
  return n;
}

// Adds to the base fixture the settings and keys these tickets print: a link, GPRS address, NII,
// SIM id, SSL type, transaction flags, switch date and four key check values.
class InfoTicketsTest : public PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    setting.HostConnectionType = 0;
    setField(setting.GprsIp, "10.1.2.3");
    setField(setting.GprsPort, "8584");
    setField(setting.DestNii, "0300");
    setField(setting.SimCardId, "8998101234567890123");
    setting.SslType = 2;
    setting.SupportPurchase = 1;
    setting.SupportBalance = 0;
    setField(config.MerchantSwDt, "240315093015");
    // Each array holds four bytes, the last zero, while the KCV ticket is expected to show only
    // the first three.
    const unsigned char master[4] = {0xAB, 0x01, 0xCD, 0}, mac[4] = {1, 2, 3, 0}, pin[4] = {0x10, 0x20, 0x30, 0},
                        data[4] = {0xFF, 0xEE, 0xDD, 0};
    std::memcpy(config.MasterKeyKcv, master, 4);
    std::memcpy(config.MacKeyKcv, mac, 4);
    std::memcpy(config.PinKeyKcv, pin, 4);
    std::memcpy(config.DataKeyKcv, data, 4);
  }
  // Comparing the newest ticket number before and after proves a new ticket was written, so the
  // transcript read is never an older one.
  std::vector<std::string> printed(int (*ticket)()) {
    const int before = newestTicket();
    EXPECT_EQ(ticket(), 0);
    EXPECT_GT(newestTicket(), before);
    return transcript(newestTicket());
  }
};

TEST_F(InfoTicketsTest, SoftwareTicketInBothLanguages) {
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_PERSIAN}) {
    useLanguage(language);
    const bool english = language == LANGUAGE_ENGLISH;
    // In Persian every digit string is expected reversed with Persian digits, by the test's own
    // fa, not by the code under test.
    auto digits = [english](const std::string& s) { return english ? s : fa(s); };
    const std::vector<Expect> expected = {
        text(message(143)), pair(message(132), digits("G3A1234567")),
        pair(message(325), digits("8998101234567890123")), pair(message(272), message(311)),
        pair(message(309), digits("0300")), pair(message(175), digits("10.1.2.3 : 8584")),
        // The SSL name reads right on a Persian line only reversed.
        pair(message(277), english ? "TLSv1p2" : "2p1vSLT"), text("TMS"), pair(message(3), message(166)),
        pair(message(2), message(167))};
    const std::vector<std::string> lines = printed(printPosSoftwareInfoTicket);
    for (const Expect& e : expected) EXPECT_TRUE(hasLine(lines, e)) << language << ": " << e.label << " ... " << e.value;
  }
}

// The TMS lines name the servers the management client calls: those of the section its mode
// (COMMUNICATE mode of mnginit.ini) picks, whatever link the host is reached on.
TEST_F(InfoTicketsTest, SoftwareTicketPrintsTheManagementServersTheClientCalls) {
  // Both mnginit sections get distinct servers, so each case shows which section was read.
  useLanguage(LANGUAGE_ENGLISH);
  const struct {
    const char* section;
    const char* server1, *port1, *server2, *port2;
  } servers[] = {{"GPRS", "10.0.0.1", "1111", "10.0.0.3", "3333"}, {"LAN", "10.0.0.2", "2222", "10.0.0.4", "4444"}};
  for (const auto& s : servers) {
    addIniKeyValue(FILE_MNGINIT, s.section, "server1", s.server1);
    addIniKeyValue(FILE_MNGINIT, s.section, "port1", s.port1);
    addIniKeyValue(FILE_MNGINIT, s.section, "server2", s.server2);
    addIniKeyValue(FILE_MNGINIT, s.section, "port2", s.port2);
  }
  const struct {
    const char* name;
    int link;
    const char* mode;
    const char* first, *second;
  } cases[] = {
      {"GPRS", LINK_GPRS, "0", "10.0.0.1 : 1111", "10.0.0.3 : 3333"},
      {"Wi-Fi", LINK_WIFI, "5", "10.0.0.2 : 2222", "10.0.0.4 : 4444"},
      {"LAN, client still on GPRS", LINK_LAN, "0", "10.0.0.1 : 1111", "10.0.0.3 : 3333"},
      {"LAN, client on the LAN settings", LINK_LAN, "5", "10.0.0.2 : 2222", "10.0.0.4 : 4444"},
  };
  // The cases expect mode "0" to pick the GPRS servers and "5" the LAN ones, whatever the host
  // link is, LAN included.
  for (const auto& c : cases) {
    setting.HostConnectionType = c.link;
    addIniKeyValue(FILE_MNGINIT, "COMMUNICATE", "mode", c.mode);
    const std::vector<std::string> lines = printed(printPosSoftwareInfoTicket);
    EXPECT_TRUE(hasLine(lines, pair(message(274), c.first))) << c.name;
    EXPECT_TRUE(hasLine(lines, pair(message(275), c.second))) << c.name;
  }
}

TEST_F(InfoTicketsTest, HardwareTicketIsEnglishOnAPersianTerminalWhichStaysPersian) {
  // No language is chosen, so the terminal is still Persian from the fixture; the ticket is
  // expected in English anyway.
  const std::vector<std::string> lines = printed(printPosHardwareInfoTicket);
  EXPECT_EQ(lines.front(), "Hardware information");
  for (const char* line : {"Name: G3", "SN: G3A1234567", "OS Info: Linux 2.6.31", "Reference:"})
    EXPECT_TRUE(hasLine(lines, pair(line, ""))) << line;
  // Exactly one English logo image is expected.
  EXPECT_EQ(countLines(lines, "[image printLogoEn.bmp]"), 1);
  EXPECT_EQ(setting.Language, LANGUAGE_PERSIAN);
  // printFontWord(1, 0) is the Persian body font, so the English ticket must put the font back as
  // well as the language.
  EXPECT_EQ(bodyFont, printFontWord(1, 0)) << "the Persian body font is back";
  // The next ticket is Persian again.
  EXPECT_TRUE(lineMatches(printed(printKCVinfoTicket).back(), pair("فروشگاه نمونه", fa("02188776655"))));
}

// Each key check value prints as its first three bytes in hex joined by dashes, for example 0xAB,
// 0x01, 0xCD as "AB-01-CD".
TEST_F(InfoTicketsTest, KcvTicketShowsThreeBytesOfEachKey) {
  useLanguage(LANGUAGE_ENGLISH);
  const std::vector<std::string> lines = printed(printKCVinfoTicket);
  EXPECT_EQ(lines.front(), "KCV INFO");
  for (const Expect& e : {pair("MASTER", "AB-01-CD"), pair("MAC", "01-02-03"), pair("PIN", "10-20-30"),
                          pair("DATA", "FF-EE-DD")})
    EXPECT_TRUE(hasLine(lines, e)) << e.label;
}

TEST_F(InfoTicketsTest, ConfigTicketCarriesBothBarCodesAndTheAccounts) {
  useLanguage(LANGUAGE_ENGLISH);
  const std::vector<std::string> lines = printed(printConfigTicket);
  EXPECT_EQ(countLines(lines, "[image termSim.bmp]"), 2);
  // The switch date "240315093015" is expected split as yy/mm/dd-hh:mm:ss next to the terminal
  // number.
  EXPECT_TRUE(hasLine(lines, pair(message(33) + ": 12345678", "24/03/15-09:30:15")));
  EXPECT_TRUE(hasLine(lines, pair(message(146), "Sample Bank")));
  EXPECT_EQ(countLines(lines, "IR820540102680020817909002"), 1);
  // Without a SIM card its bar code is left out and the ticket goes on.
  setField(setting.SimCardId, "");
  // With an empty SIM id only one of the two termSim.bmp images is expected, and the ticket still
  // prints.
  EXPECT_EQ(countLines(printed(printConfigTicket), "[image termSim.bmp]"), 1);
}

TEST_F(InfoTicketsTest, ConnectionTypeLine) {
  useLanguage(LANGUAGE_ENGLISH);
  const struct {
    int type;
    std::string value;
  } cases[] = {{0, message(311)}, {1, message(178)}, {2, message(310)}, {3, message(312)}, {7, ""}};
  for (const auto& c : cases) {
    // The printer check runs first on each pass, then the line is queued and
    // sdkPrintStartNoRollBack writes the ticket, whose first line is checked.
    ASSERT_EQ(isPrinterOk(), 0);
    printConnectionType(c.type);
    const int before = newestTicket();
    sdkPrintStartNoRollBack();
    ASSERT_GT(newestTicket(), before);
    EXPECT_TRUE(lineMatches(transcript(newestTicket()).front(), pair(message(272), c.value))) << c.type;
  }
}

}  // namespace
