// The text of a right-to-left line as a person reads it.
//
// A line that holds Arabic script is laid out right to left as a whole (text.h), so the
// application hands it numbers and Latin words already reversed: the drawn order of such a line
// is its text order, but a person reads its numbers and Latin words left to right. readingOrder
// turns each of those runs back, so that "terminal 12345678" reads ۱۲۳۴۵۶۷۸ and an amount reads
// ۱۲۰,۰۰۰, as on the glass. A line without Arabic script is returned as it is.
#ifndef TERMSDK_DISPLAY_READING_ORDER_H
#define TERMSDK_DISPLAY_READING_ORDER_H

#include <string>

namespace termsdk::text {

std::string readingOrder(const std::string& utf8);

}  // namespace termsdk::text

#endif
