// Steps shared by the parsers of the dialect; not for other subsystems.
#ifndef PAYTERM_HOST_TELM_PARSE_H
#define PAYTERM_HOST_TELM_PARSE_H

#include <cstddef>
#include <cstdint>

#include "host/telm_internal.h"

namespace telm {

// Checks the frame, unpacks it into m (a partial decode is kept) and traces the dump. False for a
// refused frame.
bool unpackAnswer(const unsigned char* answer, int answerLength, Message* m);
// The value and length of a field that is present.
bool fieldText(const Message& m, int field, const char** value, std::uint32_t* length);
// Field 39 with non-digits removed into code (codeSize bytes, "" when absent). Its value, or
// TELM_NO_RESPONSE when the field is absent or holds no digit.
int responseCodeOf(const Message& m, char* code, std::size_t codeSize);
// responseCodeOf into currentTransaction.ResponseCode (cleared first).
int readResponseCode(const Message& m);
// Sets the terminal clock from fields 13 (YYYYMMDD) and 12 (hhmmss) when both are present.
void setClockFromAnswer(const Message& m);

}  // namespace telm

#endif
