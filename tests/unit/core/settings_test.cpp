// The settings files: conversions, bounded copies, the key writers' contracts, the account and
// subsidy tables.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "core/settings.h"
#include "terminal_root.h"

namespace {

void writeResFile(const std::string& name, const std::string& text) {
  std::ofstream(paytest::rootPath("mtd0/res/" + name), std::ios::trunc) << text;
}

std::string readResFile(const std::string& name) {
  std::ifstream in(paytest::rootPath("mtd0/res/" + name));
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string traceText() {
  std::ifstream in(paytest::rootPath("trace.log"));
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ReadSettingFile, ConvertsIntegersAndBoundsTexts) {
  paytest::terminalRoot();
  const std::string longName(100, 'n');
  writeResFile("setting.ini",
               "[MISC]\nLanguage=1\nTurnoffTimeout=abc\nStandbyTimeout=-3\nBalanceWage=12x\n"
               "MerchantPass=30716\nDestNii=" + std::string(20, '9') + "\nSerialNo=" + longName + "\n"
               "[MenuControl]\nSupportPurchase=1\nSupportBalance=\n"
               "[WIFI]\nWiFiPass=secret-pass\nWiFiSsid=شبکه فروشگاه\n"
               "[PSTN]\nPhoneNumber2=0215555\nOutLineNo3=9\n"
               "[RECEIT]\nSupportMerchantAutoPrint=1\n");
  setting.Language = 7;   // every field is cleared before the read
  readSettingFile();
  struct IntCase { const char* name; int actual; int expected; };
  for (const IntCase& c : {IntCase{"Language", setting.Language, 1},
                           IntCase{"TurnoffTimeout (not a number)", setting.TurnoffTimeout, 0},
                           IntCase{"StandbyTimeout", setting.StandbyTimeout, -3},
                           IntCase{"BalanceWage (leading digits)", setting.BalanceWage, 12},
                           IntCase{"SupportPurchase", setting.SupportPurchase, 1},
                           IntCase{"SupportBalance (empty)", setting.SupportBalance, 0},
                           IntCase{"SupportTopupCharge (missing)", setting.SupportTopupCharge, 0},
                           IntCase{"SupportMerchantAutoPrint", setting.SupportMerchantAutoPrint, 1}}) {
    EXPECT_EQ(c.actual, c.expected) << c.name;
  }
  EXPECT_STREQ(setting.MerchantPass, "30716");
  EXPECT_EQ(std::string(setting.DestNii), std::string(7, '9'));          // cut to its 8 bytes
  EXPECT_EQ(std::string(setting.SerialNo), std::string(63, 'n'));
  EXPECT_STREQ(setting.WiFiSsid, "شبکه فروشگاه");
  EXPECT_STREQ(setting.Pstn[1].PhoneNumber, "0215555");
  EXPECT_STREQ(setting.Pstn[2].OutLineNo, "9");
  // Passwords reach the trace masked, never in clear.
  std::string trace = traceText();
  EXPECT_EQ(trace.find("secret-pass"), std::string::npos);
  EXPECT_EQ(trace.find("[MISC][MerchantPass][30716]"), std::string::npos);
  EXPECT_NE(trace.find("+++++ [MISC][MerchantPass][****] +++++"), std::string::npos);
  EXPECT_NE(trace.find("+++++ [MISC][Language][1] +++++"), std::string::npos);
}

TEST(ReadSettingFile, CutsPersianTextOnACharacterBoundary) {
  paytest::terminalRoot();
  // 5 Persian letters of two bytes each into an 8-byte field: three letters fit, never half a letter.
  writeResFile("setting.ini", "[MISC]\nDestNii=ابپتث\n");
  readSettingFile();
  EXPECT_STREQ(setting.DestNii, "ابپ");
}

TEST(ReadSettingFile, MissingFileLeavesTheRecordCleared) {
  paytest::terminalRoot();
  std::remove(paytest::rootPath("mtd0/res/setting.ini").c_str());
  setting.HostConnectionType = 3;
  readSettingFile();
  EXPECT_EQ(setting.HostConnectionType, 0);
  EXPECT_STREQ(setting.GprsIp, "");
}

TEST(AddIniKeyValue, CreatesSectionAndKeyOrReplacesInPlace) {
  paytest::terminalRoot();
  writeResFile("setting.ini", "[MISC]\nLanguage=0\nSerialNo=x\n");
  updateSettingKeyValue("MISC", "Language", "1");        // existing key: replaced where it stands
  updateSettingKeyValue("DATABASE", "MaxTransactions", "10000");   // new section and key
  updateSettingKeyValue("MISC", "StandbyTimeout", "7");  // new key in an existing section
  EXPECT_EQ(readResFile("setting.ini"),
            "[MISC]\nLanguage=1\nSerialNo=x\nStandbyTimeout=7\n[DATABASE]\nMaxTransactions=10000\n");
  char out[8] = "keep";
  EXPECT_EQ(getIniKeyValue(FILE_SETTING, "MISC", "Nothing", out, sizeof out), SDK_ERR);
  EXPECT_STREQ(out, "keep");
  EXPECT_EQ(getIniKeyValue(FILE_SETTING, "DATABASE", "MaxTransactions", out, 4), SDK_OK);
  EXPECT_STREQ(out, "100");   // bounded by the caller's buffer
}

TEST(ReplaceIniKeyValue, RewritesTheKeyAtTheEndOfItsSection) {
  paytest::terminalRoot();
  writeResFile("setting.ini", "[MISC]\nMerchantPass=1111\nLanguage=0\n");
  EXPECT_GT(replaceIniKeyValue(FILE_SETTING, "MISC", "MerchantPass", "30716"), 0);
  EXPECT_EQ(readResFile("setting.ini"), "[MISC]\nLanguage=0\nMerchantPass=30716\n");
  EXPECT_EQ(replaceIniKeyValue(FILE_SETTING, "NOSECTION", "K", "v"), -1);
}

// A line break handed to a key writer is a clear failure and leaves the file as it was; before,
// it was reported as written and added a section of its own to setting.ini.
TEST(KeyWriters, RefuseALineBreakAndLeaveTheFile) {
  paytest::terminalRoot();
  const std::string before = "[MISC]\nMerchantPass=1111\nLanguage=0\n";
  using Writer = int (*)(const char*, const char*, const char*, const char*);
  for (Writer write : {addIniKeyValue, replaceIniKeyValue}) {
    writeResFile("setting.ini", before);
    EXPECT_EQ(write(FILE_SETTING, "MISC", "MerchantPass", "2222\n[GPRS]\nGprsIp=6.6.6.6"), SDK_INI_TEXT_REFUSED);
    EXPECT_EQ(write(FILE_SETTING, "MISC", "New\rKey", "1"), SDK_INI_TEXT_REFUSED);
    EXPECT_EQ(write(FILE_SETTING, "NEW\nSECTION", "Key", "1"), SDK_INI_TEXT_REFUSED);
    EXPECT_EQ(readResFile("setting.ini"), before);
  }
}

TEST(Ibans, MainSectionFillsEntryZeroWhereverItStands) {
  paytest::terminalRoot();
  std::string text = "[Sub A]\nIBAN=IR02\nSharePercent=20\nIbanType=2\n"
                     "[Main IBAN]\nIBAN=IR01\nBankNameEn=Main bank\nSharePercent=70\nIbanType=1\n"
                     "[Sub B]\nIBAN=IR03\nSharePercent=10\nIbanType=2\n";
  for (int i = 0; i < 10; ++i) text += "[Extra " + std::to_string(i) + "]\nIBAN=IRX" + std::to_string(i) + "\n";
  writeResFile("ibans.ini", text);
  EXPECT_EQ(readIbans(), 13);
  EXPECT_STREQ(ibanInfo[0].iban, "IR01");
  EXPECT_STREQ(ibanInfo[0].bankNameEn, "Main bank");
  EXPECT_EQ(ibanInfo[0].sharePercent, 70);
  EXPECT_STREQ(ibanInfo[1].iban, "IR02");
  EXPECT_STREQ(ibanInfo[2].iban, "IR03");
  EXPECT_STREQ(ibanInfo[9].iban, "IRX6");   // entries 3..9 take the first seven extras; the rest is ignored

  // Written back and read again, the accounts come out as they went in.
  EXPECT_EQ(writeIbans(3), SDK_OK);
  EXPECT_EQ(readIbans(), 3);
  EXPECT_STREQ(ibanInfo[0].iban, "IR01");
  EXPECT_EQ(ibanInfo[1].sharePercent, 20);
  EXPECT_STREQ(ibanInfo[2].iban, "IR03");
  EXPECT_NE(readResFile("ibans.ini").find("[Sub IBAN 1]\nIBAN=IR02\nBankNameFa=\nBankNameEn=\nSharePercent=20\nIbanType=2\n"),
            std::string::npos);
}

// Runs fn in a child process whose disk takes no more than limit bytes per file: a save that
// writes more fails there, as a save cut by a power loss leaves nothing of itself. Returns fn's
// result as the child's exit status (0 for SDK_OK, 1 otherwise).
int withDiskLimit(rlim_t limit, const std::function<int()>& fn) {
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);   // an over-long write fails with EFBIG instead of ending the process
    struct rlimit rl = {limit, limit};
    setrlimit(RLIMIT_FSIZE, &rl);
    _exit(fn() == SDK_OK ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// writeIbans emptied ibans.ini and then saved it once per key: a cut after the first save left
// the merchant without accounts. The cut is swept over every point of the write; each time the
// file must hold the old accounts or the new ones, whole, and the result must say which.
TEST(Ibans, AccountsSurviveACutAtAnyPointOfTheWrite) {
  paytest::terminalRoot();
  const std::string before = "[Main IBAN]\nIBAN=IR01\nBankNameFa=\nBankNameEn=Old\nSharePercent=60\nIbanType=1\n"
                             "[Sub IBAN 1]\nIBAN=IR02\nBankNameFa=\nBankNameEn=Old\nSharePercent=40\nIbanType=2\n";
  auto changeShares = [] {
    readIbans();
    ibanInfo[0].sharePercent = 30;
    ibanInfo[1].sharePercent = 70;
    return writeIbans(2);
  };
  std::size_t fullSize = 0;
  for (rlim_t limit = 0;; limit += 9) {
    SCOPED_TRACE("disk limit " + std::to_string(limit));
    writeResFile("ibans.ini", before);
    int status = withDiskLimit(limit, changeShares);
    ASSERT_EQ(readIbans(), 2);
    EXPECT_STREQ(ibanInfo[0].iban, "IR01");
    EXPECT_STREQ(ibanInfo[1].iban, "IR02");
    if (status == 0) {
      EXPECT_EQ(ibanInfo[0].sharePercent, 30);
      EXPECT_EQ(ibanInfo[1].sharePercent, 70);
      // A one-value change of the same length is written in place: it needs no room beyond
      // the bytes it changes, so success may come before the whole file would fit.
      fullSize = readResFile("ibans.ini").size();
      break;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(readResFile("ibans.ini"), before);
    ASSERT_LT(limit, 4096u) << "writeIbans never succeeded";
  }
  EXPECT_GT(fullSize, 0u);
}

// A setting written to a disk that refuses the save: the writer says so and the file is as it was.
TEST(AddIniKeyValue, AFailedSaveIsTheResultAndLeavesTheFile) {
  paytest::terminalRoot();
  const std::string before = "[MISC]\nLanguage=0\n";
  const std::function<int()> writers[] = {
      [] { return addIniKeyValue(FILE_SETTING, "MISC", "Language", "1") > 0 ? SDK_OK : SDK_ERR; },
      [] { return replaceIniKeyValue(FILE_SETTING, "MISC", "Language", "1") > 0 ? SDK_OK : SDK_ERR; },
  };
  for (std::size_t i = 0; i < sizeof writers / sizeof writers[0]; ++i) {
    SCOPED_TRACE("writer " + std::to_string(i));
    writeResFile("setting.ini", before);
    EXPECT_EQ(withDiskLimit(4, writers[i]), 1);
    EXPECT_EQ(readResFile("setting.ini"), before);
    EXPECT_EQ(withDiskLimit(RLIM_INFINITY, writers[i]), 0);
    EXPECT_NE(readResFile("setting.ini"), before);
  }
}

TEST(Subsidies, OnlyBreadSectionsAreItemsAtTheirFilePosition) {
  paytest::terminalRoot();
  std::string text = "[bread1]\nEn=Barbari\nFa=بربری\nPrice=50000\nColor=gold\n"
                     "[Bread2]\nEn=Capital\nPrice=1\n"
                     "[brea]\nEn=Short\n"
                     "[bread-lavash]\nEn=Lavash\nPrice=abc\n";
  for (int i = 0; i < 14; ++i) text += "[bread" + std::to_string(10 + i) + "]\nEn=x\n";
  writeResFile("subsidies.ini", text);
  EXPECT_EQ(readSubsidies(), 0);
  EXPECT_EQ(subsidyItems[0].subsidyType, 1);
  EXPECT_STREQ(subsidyItems[0].sbNameFa, "بربری");
  EXPECT_EQ(subsidyItems[0].price, 50000);
  EXPECT_EQ(subsidyItems[1].subsidyType, 0);   // capital B is not bread
  EXPECT_EQ(subsidyItems[2].subsidyType, 0);   // shorter than the prefix
  EXPECT_EQ(subsidyItems[3].subsidyType, 1);
  EXPECT_EQ(subsidyItems[3].price, 0);
  EXPECT_EQ(subsidyItems[15].subsidyType, 1);  // the 16th section is the last one taken
}

}  // namespace
