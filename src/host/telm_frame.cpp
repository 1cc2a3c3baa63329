// The frame around every message of the dialect, and the dump written to the trace.
#include <cstdio>

#include "host/telm.h"
#include "host/telm_internal.h"
#include "trace/trace.h"

int telmWriteFrame(const unsigned char* message, std::uint32_t length, unsigned char* frame,
                   std::size_t frameSize) {
  // Four header digits cap the length at 9999, and the frame needs room for both header and
  // message.
  if (length > 9999 || frameSize < length + TELM_FRAME_HEADER) {
    TRACE("frame of %u bytes does not fit %zu\r\n", length, frameSize);
    return 0;
  }
  char header[TELM_FRAME_HEADER + 1];
  char digits[8];
  int n = std::snprintf(digits, sizeof digits, "%u", length);
  // E.g. length 123 becomes the header "0123".
  padLeft(digits, n, TELM_FRAME_HEADER, header, '0');
  // memmove, with the header written last, lets message overlap frame, e.g. a message already in
  // the same buffer, without the header overwriting unread bytes.
  std::memmove(frame + TELM_FRAME_HEADER, message, length);
  std::memcpy(frame, header, TELM_FRAME_HEADER);
  return static_cast<int>(length) + TELM_FRAME_HEADER;
}

int telmReadFrame(const unsigned char* frame, int receivedLength, const unsigned char** message) {
  *message = nullptr;
  if (!frame || receivedLength < TELM_FRAME_HEADER) {
    TRACE("frame refused: %d bytes received\r\n", receivedLength);
    return -1;
  }
  int length = 0;
  for (int i = 0; i < TELM_FRAME_HEADER; ++i) {
    if (frame[i] < '0' || frame[i] > '9') {
      TRACE("frame refused: length header is not four digits\r\n");
      return -1;
    }
    length = length * 10 + (frame[i] - '0');
  }
  // Bytes beyond the announced length are accepted and ignored; e.g. header "0012" with 20 bytes
  // received returns 12.
  if (length > TELM_MAX_MESSAGE || length > receivedLength - TELM_FRAME_HEADER) {
    TRACE("frame refused: header says %d bytes, %d arrived, at most %d accepted\r\n", length,
               receivedLength - TELM_FRAME_HEADER, TELM_MAX_MESSAGE);
    return -1;
  }
  *message = frame + TELM_FRAME_HEADER;
  return length;
}

void telmNormaliseTrack2(char* track2) {
  // Index 16 is the 17th character; shorter text has no separator there.
  if (track2 && std::strlen(track2) >= 17) track2[16] = '=';
}

namespace telm {

void traceDump(const IsoDefs& defs, const IsoMsg& msg) {
  // isoMsgDump is given this 4096-byte buffer's size.
  char dump[4096];
  isoMsgDump(&defs, &msg, dump, sizeof dump);
  TRACE("%s", dump);
}

}  // namespace telm
