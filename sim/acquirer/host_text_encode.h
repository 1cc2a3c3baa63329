// Persian text in the host's single-byte code page, hex-encoded, as the terminal expects it in the
// merchant name and address of the logon answer and the bill text of a bill payment.
#ifndef ACQUIRER_HOST_TEXT_ENCODE_H
#define ACQUIRER_HOST_TEXT_ENCODE_H

#include <string>

namespace acquirer {

// UTF-8 text to upper-case hex of host code-page bytes. Latin digits travel as Persian digits (the
// code page has no others); a zero-width non-joiner is dropped. False (unmapped names the first
// character with no code) when the text holds a character the code page cannot carry.
bool encodeHostText(const std::string& utf8, std::string& hex, std::string& unmapped);

}  // namespace acquirer

#endif
