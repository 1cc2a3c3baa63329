// The QR and bar code bitmaps of the desktop SDK, read back by a real decoder (zbar): the symbol
// carries exactly the text asked for, and a text no symbol can hold writes nothing.
#include <gtest/gtest.h>
#include <sdk.h>
#include <zbar.h>

#include <filesystem>
#include <string>
#include <vector>

#include "display/bmp.h"
#include "terminal_root.h"

namespace {

using namespace zbar;

// Every symbol zbar finds in the bitmap, as "TYPE:text".
std::vector<std::string> decode(const std::string& hostPath) {
  termsdk::Rgb565Image image;
  if (!termsdk::readBmpFile(hostPath, &image)) return {"not a bitmap"};
  std::vector<uint8_t> gray(image.pixels.size());
  for (size_t i = 0; i < gray.size(); ++i) gray[i] = (image.pixels[i] >> 11) ? 255 : 0;  // white or black
  zbar_image_scanner_t* scanner = zbar_image_scanner_create();
  zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
  zbar_image_t* z = zbar_image_create();
  zbar_image_set_format(z, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(z, image.width, image.height);
  zbar_image_set_data(z, gray.data(), gray.size(), nullptr);
  zbar_scan_image(scanner, z);
  std::vector<std::string> found;
  for (const zbar_symbol_t* s = zbar_image_first_symbol(z); s; s = zbar_symbol_next(s))
    found.push_back(std::string(zbar_get_symbol_name(zbar_symbol_get_type(s))) + ":" + zbar_symbol_get_data(s));
  zbar_image_destroy(z);
  zbar_image_scanner_destroy(scanner);
  return found;
}

TEST(CodeBitmaps, DecodeBackToTheirText) {
  paytest::terminalRoot();
  const struct {
    bool qr;
    std::string text;
    int scale;
    std::string expected;
  } cases[] = {
      {true, "https://reports.example/merchant/123456789012345/12345678", 3,
       "QR-Code:https://reports.example/merchant/123456789012345/12345678"},
      {true, std::string(900, 'a'), 2, "QR-Code:" + std::string(900, 'a')},
      {false, "12345678", 5, "CODE-128:12345678"},
      // Wider than the paper at scale 5: drawn with narrower bars, still whole and readable.
      {false, "8998101234567890123", 5, "CODE-128:8998101234567890123"},
  };
  for (const auto& c : cases) {
    const char* path = "/mtd0/res/code_test.bmp";
    std::filesystem::remove(paytest::rootPath("mtd0/res/code_test.bmp"));
    const int made = c.qr ? sdkExtQRcodeCreateBmp(c.text.c_str(), c.scale, path)
                          : sdkExtBarcodeCreateBmp(c.text.c_str(), c.scale, path);
    ASSERT_EQ(made, SDK_OK) << c.expected;
    termsdk::Rgb565Image image;
    ASSERT_TRUE(termsdk::readBmpFile(paytest::rootPath("mtd0/res/code_test.bmp"), &image));
    if (!c.qr) {
      EXPECT_LE(image.width, 384) << "a bar code fits the paper";
    }
    EXPECT_EQ(decode(paytest::rootPath("mtd0/res/code_test.bmp")), std::vector<std::string>{c.expected});
  }
}

TEST(CodeBitmaps, TextNoSymbolHoldsWritesNothing) {
  paytest::terminalRoot();
  const std::string tooLong(3000, 'a');   // past a QR symbol's 2953 bytes
  const std::string host = paytest::rootPath("mtd0/res/code_refused.bmp");
  const struct {
    bool qr;
    const char* text;
    int expected;
  } cases[] = {
      {true, tooLong.c_str(), SDK_ERR}, {true, "", SDK_PARA_ERR}, {true, nullptr, SDK_PARA_ERR},
      {false, tooLong.c_str(), SDK_ERR},   // too wide for the paper even at one dot a module
      {false, "", SDK_PARA_ERR},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(host);
    const int made = c.qr ? sdkExtQRcodeCreateBmp(c.text, 3, "/mtd0/res/code_refused.bmp")
                          : sdkExtBarcodeCreateBmp(c.text, 3, "/mtd0/res/code_refused.bmp");
    EXPECT_EQ(made, c.expected) << (c.text ? std::string(c.text).substr(0, 10) : "null");
    EXPECT_FALSE(std::filesystem::exists(host));
  }
}

}  // namespace
