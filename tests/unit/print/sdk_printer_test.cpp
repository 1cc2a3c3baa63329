// The emulated printer itself: font words, the roll's width, images, paper, pages and the ticket
// list of the control socket.
#include <fstream>
#include <string>
#include <thread>

#include "display/png.h"
#include "display/text.h"
#include "headless/control.h"

namespace control = termsdk::control;
#include "print_fixture.h"

namespace {

using namespace printtest;

constexpr unsigned int kPersianBody = 0x00031700, kEnglishBody = 0x00030500, kEnglishTitle = 0x01030500;

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool ink(int x, int y) const { return rgb[(static_cast<size_t>(y) * width + x) * 3] < 128; }
  // The leftmost and rightmost inked columns of rows [top, bottom).
  std::pair<int, int> inkColumns(int top, int bottom) const {
    int left = width, right = -1;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < width; ++x)
        if (ink(x, y)) left = std::min(left, x), right = std::max(right, x);
    return {left, right};
  }
};

Image readTicket(const std::string& relative) {
  Image image;
  EXPECT_TRUE(termsdk::readRgbPng(paytest::rootPath(relative), &image.width, &image.height, &image.rgb)) << relative;
  return image;
}

std::string traceLog() {
  std::ifstream in(paytest::rootPath("trace.log"));
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool validUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

TEST_F(PrintTest, FontWordsLookLikeAReceipt) {
  const std::string sample = "Amount 1,500,000";
  // Titles and amounts are larger than the body; an unknown word prints in the body face and
  // says so in the trace.
  EXPECT_GT(sdkMultiGetPntStrDotLen(sample.c_str(), kEnglishTitle), sdkMultiGetPntStrDotLen(sample.c_str(), kEnglishBody));
  EXPECT_GT(sdkMultiGetPntStrDotLen("مبلغ", 0x01251800), sdkMultiGetPntStrDotLen("مبلغ", kPersianBody));
  EXPECT_EQ(sdkMultiGetPntStrDotLen(sample.c_str(), 0x00ABCDEF), sdkMultiGetPntStrDotLen(sample.c_str(), 0x00212300));
  EXPECT_NE(traceLog().find("unknown font word 0x00ABCDEF"), std::string::npos);
  for (unsigned int word : {0x00041400u, kPersianBody, kEnglishBody, 0x00610400u, 0x00647400u, 0x00251800u, 0x00212300u})
    EXPECT_GT(sdkMultiGetPntStrDotLen(" ", word), 0) << std::hex << word;
  EXPECT_EQ(sdkMultiGetPntStrDotLen("", kEnglishBody), 0);
  EXPECT_EQ(sdkMultiGetPntStrDotLen(nullptr, kEnglishBody), 0);
}

TEST_F(PrintTest, LinesAreAlignedAndPersianRunsRightToLeft) {
  const int before = newestTicket();
  ASSERT_EQ(sdkPrintStr("Left", kEnglishBody, 0, 0, 4), SDK_OK);
  ASSERT_EQ(sdkPrintStr("Right", kEnglishBody, 2, 0, 4), SDK_OK);
  ASSERT_EQ(sdkPrintStr("Centre", kEnglishBody, 1, 0, 4), SDK_OK);
  ASSERT_EQ(sdkPrintStr("Offset", kEnglishBody, 0, 100, 4), SDK_OK);
  ASSERT_EQ(sdkPrintStartNoRollBack(), SDK_OK);
  const int id = newestTicket();
  ASSERT_EQ(id, before + 1);
  Image image = readTicket(ticketName(id, ".png"));
  ASSERT_EQ(image.width, 384);
  const int rows = (image.height - 16) / 4;  // four lines of equal height between the margins
  auto left = image.inkColumns(8, 8 + rows);
  auto right = image.inkColumns(8 + rows, 8 + 2 * rows);
  auto centre = image.inkColumns(8 + 2 * rows, 8 + 3 * rows);
  auto offset = image.inkColumns(8 + 3 * rows, 8 + 4 * rows);
  EXPECT_LT(left.first, 4);
  EXPECT_GT(right.second, 378);
  EXPECT_NEAR((centre.first + centre.second) / 2, 192, 4);
  EXPECT_NEAR(offset.first, 100, 4);
  // Every dot is burnt or blank.
  for (size_t i = 0; i < image.rgb.size(); ++i) ASSERT_TRUE(image.rgb[i] == 0 || image.rgb[i] == 255);

  // A Persian line: its first letter (text order) stands at the right end.
  const std::string beh = "ب";
  ASSERT_EQ(sdkPrintStr((beh + "          1").c_str(), kPersianBody, 1, 0, 0), SDK_OK);
  ASSERT_EQ(sdkPrintStartNoRollBack(), SDK_OK);
  Image rtl = readTicket(ticketName(newestTicket(), ".png"));
  const int behWidth = termsdk::text::measure(beh, 20).width;
  auto inkLeftHalf = rtl.inkColumns(8, rtl.height - 8);
  const int total = sdkMultiGetPntStrDotLen((beh + "          1").c_str(), kPersianBody);
  const int start = (384 - total) / 2;
  // The digit is at the left end, the letter at the right end.
  EXPECT_LT(inkLeftHalf.first, start + total / 4);
  EXPECT_GT(inkLeftHalf.second, start + total - behWidth - 2);
}

// A line wider than the roll used to be cut, so a long merchant name lost its end and its phone:
// it is fed on over the next lines, broken at a blank where there is one, nothing lost.
TEST_F(PrintTest, TextWiderThanTheRollIsFedOnToTheNextLines) {
  std::string persian;
  for (int i = 0; i < 20; ++i) persian += "پرداخت ";
  persian += "پایان";
  const std::string name = "The Grand Northern Avenue Household and Garden Supplies";  // 55 characters
  const std::string merchant = name + " 02188776655";
  const std::string word(300, 'M');
  const struct {
    const char* why;
    std::string text;
    unsigned int font;
    size_t lines;        // at least this many lines
    bool brokenAtBlanks;
  } cases[] = {
      {"persian words", persian, kPersianBody, 2, true},
      {"a long merchant name and its phone", merchant, kEnglishBody, 2, true},
      {"one word with no blank", word, kEnglishBody, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const int before = newestTicket();
    ASSERT_EQ(sdkPrintStr(c.text.c_str(), c.font, 2, 0, 1), SDK_OK);
    ASSERT_EQ(sdkPrintStartNoRollBack(), SDK_OK);
    ASSERT_EQ(newestTicket(), before + 1);
    const auto lines = transcript(newestTicket());
    ASSERT_GE(lines.size(), c.lines);
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_TRUE(validUtf8(line));
      EXPECT_FALSE(line.empty());
      EXPECT_LE(sdkMultiGetPntStrDotLen(line.c_str(), c.font), 384) << line;
      if (c.brokenAtBlanks) EXPECT_TRUE(line.front() != ' ' && line.back() != ' ') << "[" << line << "]";
      joined += (joined.empty() || !c.brokenAtBlanks ? "" : " ") + line;
    }
    EXPECT_EQ(joined, c.text);
  }
  // The phone stays whole on the last line, after the end of the name.
  const std::string last = transcript(newestTicket() - 1).back();
  EXPECT_EQ(last.substr(last.size() - 20), "Supplies 02188776655") << last;
  EXPECT_NE(traceLog().find("line wider than the roll"), std::string::npos);
}

// A queued line is drawn as it was measured when queued, however many texts were shaped before
// the ticket printed, and a line cut to the roll is drawn as its cut text: the same pixels as the
// lines printed at once, and as the transcript's lines queued again.
TEST_F(PrintTest, QueuedLinesPrintAsMeasuredWhateverWasShapedSince) {
  std::string widePersian;
  for (int i = 0; i < 40; ++i) widePersian += "پرداخت ";
  const std::vector<std::pair<std::string, unsigned int>> queued = {
      {"Amount 1,500,000", kEnglishTitle}, {"مبلغ ۱۵۰۰۰۰۰ ریال", kPersianBody}, {widePersian, kPersianBody}};
  // Each line with its spacing under it: the pieces of a wrapped line stand on each other.
  struct Queued {
    std::string text;
    unsigned int font;
    int spacing;
  };
  auto print = [](const std::vector<Queued>& lines, int shapedBetween) {
    for (const Queued& l : lines) EXPECT_EQ(sdkPrintStr(l.text.c_str(), l.font, 2, 0, l.spacing), SDK_OK);
    for (int i = 0; i < shapedBetween; ++i) sdkMultiGetPntStrDotLen(std::to_string(7919L * i).c_str(), kEnglishBody);
    EXPECT_EQ(sdkPrintStartNoRollBack(), SDK_OK);
    return newestTicket();
  };
  std::vector<Queued> lines;
  for (const auto& [text, font] : queued) lines.push_back({text, font, 1});
  const int atOnce = print(lines, 0);
  const int behind = print(lines, 3000);
  // The wide line is fed on over several lines; printed one by one, its pieces look the same.
  const std::vector<std::string> printed = transcript(atOnce);
  ASSERT_GT(printed.size(), queued.size());
  std::vector<Queued> pieces = {{printed[0], kEnglishTitle, 1}, {printed[1], kPersianBody, 1}};
  for (size_t i = 2; i < printed.size(); ++i)
    pieces.push_back({printed[i], kPersianBody, i + 1 < printed.size() ? 0 : 1});
  const int again = print(pieces, 0);
  const Image first = readTicket(ticketName(atOnce, ".png"));
  EXPECT_EQ(readTicket(ticketName(behind, ".png")).rgb, first.rgb);
  EXPECT_EQ(readTicket(ticketName(again, ".png")).rgb, first.rgb);
}

TEST_F(PrintTest, BitmapsArePrintedOrTraced) {
  const int before = newestTicket();
  EXPECT_EQ(sdkPrintBitMap("/mtd0/res/printLogo.bmp", 2, 0), SDK_OK);
  EXPECT_EQ(sdkPrintBitMap("/mtd0/res/missing.bmp", 2, 0), SDK_ERR);
  EXPECT_EQ(sdkPrintBitMap("/mtd0/res/../../../etc/passwd", 2, 0), SDK_ERR);
  EXPECT_EQ(sdkPrintBitMap(nullptr, 2, 0), SDK_PARA_ERR);
  ASSERT_EQ(sdkPrintStartNoRollBack(), SDK_OK);
  ASSERT_EQ(newestTicket(), before + 1);
  EXPECT_EQ(transcript(newestTicket()), std::vector<std::string>{"[image printLogo.bmp]"});
  Image image = readTicket(ticketName(newestTicket(), ".png"));
  EXPECT_EQ(image.height, 64 + 16);  // the logo between the two margins
  EXPECT_NE(traceLog().find("no bitmap at /mtd0/res/missing.bmp"), std::string::npos);
}

TEST_F(PrintTest, PaperOutReturnsTheCodeAndWritesNoTicket) {
  ASSERT_NE(control::execute("device paper 0").find("\"ok\":true"), std::string::npos);
  EXPECT_EQ(sdkPrintGetState(1000), SDK_PRINT_OUT_OF_PAPER);
  const int before = newestTicket();
  sdkPrintStr("lost line", kEnglishBody, 0, 0, 1);
  EXPECT_EQ(sdkPrintStartNoRollBack(), SDK_PRINT_OUT_OF_PAPER);
  EXPECT_EQ(newestTicket(), before);
  ASSERT_NE(control::execute("device paper 1").find("\"ok\":true"), std::string::npos);
  EXPECT_EQ(sdkPrintGetState(1000), SDK_OK);
  // The failed ticket is gone: the next one holds only its own lines.
  sdkPrintStr("next line", kEnglishBody, 0, 0, 1);
  EXPECT_EQ(sdkPrintStartNoRollBack(), SDK_OK);
  EXPECT_EQ(transcript(newestTicket()), std::vector<std::string>{"next line"});
  // An empty buffer prints no ticket.
  const int last = newestTicket();
  EXPECT_EQ(sdkPrintStartNoRollBack(), SDK_OK);
  EXPECT_EQ(newestTicket(), last);
}

TEST_F(PrintTest, LongTicketIsCutIntoPagesAndListed) {
  const int before = newestTicket();
  for (int i = 0; i < 400; ++i) sdkPrintStr(("line " + std::to_string(i)).c_str(), kEnglishBody, 0, 0, 1);
  ASSERT_EQ(sdkPrintStartNoRollBack(), SDK_OK);
  const int id = newestTicket();
  ASSERT_EQ(id, before + 1);
  EXPECT_EQ(transcript(id).size(), 400u);
  EXPECT_EQ(transcript(id).back(), "line 399");
  int pages = 0, total = 0;
  for (int p = 1;; ++p) {
    const std::string name = ticketName(id, ("-" + std::to_string(p) + ".png").c_str());
    if (!std::filesystem::exists(paytest::rootPath(name))) break;
    Image page = readTicket(name);
    EXPECT_LE(page.height, 4000);
    total += page.height;
    ++pages;
  }
  EXPECT_GE(pages, 2);
  EXPECT_GT(total, 4000);
  EXPECT_FALSE(std::filesystem::exists(paytest::rootPath(ticketName(id, ".png"))));

  const std::string answer = control::execute("tickets");
  EXPECT_NE(answer.find("\"id\":" + std::to_string(id) + ",\"text\":\"line 0\\nline 1\\n"), std::string::npos);
  // A Persian line is listed as read, and as printed on asking.
  ASSERT_EQ(sdkPrintStr("پایانه ۸۷۶۵۴۳۲۱", kPersianBody, 2, 0, 1), SDK_OK);
  ASSERT_EQ(sdkPrintStartNoRollBack(), SDK_OK);
  EXPECT_NE(control::execute("tickets").find("\"text\":\"پایانه ۱۲۳۴۵۶۷۸\\n\""), std::string::npos);
  EXPECT_NE(control::execute("tickets --drawn").find("\"text\":\"پایانه ۸۷۶۵۴۳۲۱\\n\""), std::string::npos);
  EXPECT_NE(answer.find("\"png\":\"" + ticketName(id, "-1.png") + "\",\"pages\":[\"" + ticketName(id, "-1.png")),
            std::string::npos);
}

}  // namespace
