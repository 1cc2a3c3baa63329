// The magnetic-stripe reader: a swipe from a front-end carries the track-2 text. Swipes wait in
// the input queue until the application reads the reader, so one made while the idle screen
// reopens the reader is not lost.
#include <sdk/card.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "input/events.h"

static_assert(sizeof(SdkMagData) == 691, "the reader's data block is 691 bytes");

namespace {
std::atomic<bool> readerOpen{false};
}

extern "C" {

int sdkIccOpenMag(void) {
  readerOpen = true;
  return SDK_OK;
}

int sdkIccCloseMag(void) {
  readerOpen = false;
  return SDK_OK;
}

int sdkIccGetMagData(const SdkIccParam* param, SdkMagData* data) {
  if (!param || !data || param->cardMode != SDK_ICC_MAG_CARD) return SDK_PARA_ERR;
  if (!readerOpen) return SDK_ERR;
  termsdk::input::Event swipe;
  if (!termsdk::input::takeSwipe(&swipe)) return SDK_ICC_NOCARD;
  std::memset(data, 0, sizeof *data);
  if (!swipe.readable) return SDK_ICC_READ_ERR;
  const std::string& t2 = swipe.track2;
  data->track2Len = static_cast<unsigned char>(std::min(t2.size(), sizeof data->track2 - 1));
  std::memcpy(data->track2, t2.data(), data->track2Len);
  size_t pan = 0;
  while (pan < t2.size() && pan < sizeof data->pan - 1 && t2[pan] >= '0' && t2[pan] <= '9') ++pan;
  data->panLen = static_cast<unsigned char>(pan);
  std::memcpy(data->pan, t2.data(), pan);
  return SDK_OK;
}

}  // extern "C"
