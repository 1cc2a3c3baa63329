#include "transaction/card_reader.h"

#include <sdk.h>

#include <cstring>
#include "trace/trace.h"


namespace {
constexpr size_t kCardDigits = 16;
// What a stripe's track 2 can hold between its sentinels. A longer text is no track 2 (the
// record keeps 37 characters, so a cut would store a number the card does not carry).
constexpr size_t kTrack2MaxLength = 37;
// What may end a track's card number: a stripe encodes the separator as "=", some readers hand
// it over as "D".
constexpr char kTrack2Separators[] = {'=', 'D'};
// Bounds the flush should the reader keep answering.
constexpr int kMaxStaleSwipes = 64;

// The card number runs up to the first character that is not a digit, which must be a separator
// of track 2: a track without one, or with another character there, is no track 2.
bool hasTrack2Separator(const char* track2, size_t length) {
  size_t at = 0;
  while (at < length && track2[at] >= '0' && track2[at] <= '9') ++at;
  if (at == length) return false;
  for (char separator : kTrack2Separators)
    if (track2[at] == separator) return true;
  return false;
}
}  // namespace

int openMagnetCard() {
  int r = sdkIccOpenMag();
  TRACE("openMagnetCard::sdkIccOpenMag[%d]", r);
  return r;
}

int stopMagnetCard() { return sdkIccCloseMag(); }

int expiryFromTrack2(const char* track2, char* out) {
  constexpr size_t kExpiryAt = kCardDigits + 1;
  constexpr size_t kExpiryLength = 4;
  out[0] = '\0';
  if (!track2 || strnlen(track2, kExpiryAt + kExpiryLength) < kExpiryAt + kExpiryLength) return 0;
  for (size_t i = kExpiryAt; i < kExpiryAt + kExpiryLength; ++i)
    if (track2[i] < '0' || track2[i] > '9') return 0;
  std::memcpy(out, track2 + kExpiryAt, kExpiryLength);
  out[kExpiryLength] = '\0';
  return 1;
}

int checkLuhnAlgorithm(const char* number) {
  if (!number || std::strlen(number) < kCardDigits) return 0;
  int sum = 0;
  for (size_t i = 0; i < kCardDigits; ++i) {
    if (number[i] < '0' || number[i] > '9') return 0;
  }
  for (size_t i = 0; i + 1 < kCardDigits; ++i) {
    int d = number[i] - '0';
    if (i % 2 == 0) {
      d *= 2;
      if (d > 8) d -= 9;
    }
    sum += d;
  }
  if (sum == 0) return 0;
  int check = (10 - sum % 10) % 10;
  return number[kCardDigits - 1] - '0' == check ? 1 : 0;
}

int startsWith(const char* prefix, const char* text) {
  if (!prefix || !text) return -1000;
  size_t n = std::strlen(prefix);
  if (std::strlen(text) < n) return -1000;
  return std::memcmp(prefix, text, n);
}

int readMagnetCard(char* out) {
  SdkIccParam param;
  std::memset(&param, 0, sizeof param);
  param.cardMode = SDK_ICC_MAG_CARD;
  SdkMagData data;
  std::memset(&data, 0, sizeof data);
  int r = sdkIccGetMagData(&param, &data);
  if (r == SDK_ICC_NOCARD) return CARD_NONE;
  if (r == SDK_ICC_READ_ERR) {
    sdkSysBeep(1);
    return CARD_REFUSED;
  }
  if (r != SDK_OK) return CARD_REFUSED;

  size_t length = data.track2Len < sizeof data.track2 ? data.track2Len : sizeof data.track2;
  char track2[sizeof data.track2 + 1] = {0};
  std::memcpy(track2, data.track2, length);
  length = strnlen(track2, length);
  auto copyOut = [&] {
    size_t n = length < TRACK2_BUFFER_SIZE - 1 ? length : TRACK2_BUFFER_SIZE - 1;
    std::memcpy(out, track2, n);
    out[n] = '\0';
  };
  bool accepted = length > kCardDigits && length <= kTrack2MaxLength && checkLuhnAlgorithm(track2) &&
                  track2[0] != '0' && hasTrack2Separator(track2, length);
  if (accepted) {
    sdkSysBeep(0);
    copyOut();
    sdkSysBeep(0);
    return CARD_READ_OK;
  }
  sdkSysBeep(1);
  if (length > 0) {
    copyOut();
    sdkSysBeep(0);
  } else {
    sdkSysBeep(1);
  }
  TRACE("readMagnetCard::card refused, track 2 of %zu characters", length);
  return CARD_REFUSED;
}

int flushMagnetCard() {
  SdkIccParam param;
  std::memset(&param, 0, sizeof param);
  param.cardMode = SDK_ICC_MAG_CARD;
  SdkMagData data;
  int dropped = 0;
  while (dropped < kMaxStaleSwipes) {
    int r = sdkIccGetMagData(&param, &data);
    if (r != SDK_OK && r != SDK_ICC_READ_ERR) break;
    sdkSysBeep(1);
    ++dropped;
  }
  std::memset(&data, 0, sizeof data);
  if (dropped > 0) TRACE("flushMagnetCard::%d swipe(s) made while the reader was closed refused", dropped);
  return dropped;
}
