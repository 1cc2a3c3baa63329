// Bytes and hex for tests, written apart from the code under test so that an expectation is never
// computed with the function it checks. Hex output is upper case, as the terminal and paytool
// print it.
#ifndef PAYTERM_TEST_BYTES_H
#define PAYTERM_TEST_BYTES_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace paytest {

// The bytes of a hex text ("0123AB", either case); a test fails on text that is not hex.
inline std::string bytes(const std::string& hex) {
  auto nibble = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  if (hex.size() % 2 != 0) {
    ADD_FAILURE() << "odd hex text: " << hex;
    return out;
  }
  for (size_t i = 0; i < hex.size(); i += 2) {
    int high = nibble(hex[i]), low = nibble(hex[i + 1]);
    if (high < 0 || low < 0) {
      ADD_FAILURE() << "not hex: " << hex;
      return std::string();
    }
    out.push_back(static_cast<char>(high << 4 | low));
  }
  return out;
}

// The bytes of a list of values 0-255: bytes({0x20, 0, 0x01}).
inline std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out.push_back(static_cast<char>(b));
  return out;
}

inline std::string hex(const unsigned char* data, size_t length) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 0x0F]);
  }
  return out;
}

inline std::string hex(const std::string& s) {
  return hex(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

// A byte string as the unsigned buffer the terminal's interfaces take.
inline const unsigned char* u8(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace paytest

#endif
