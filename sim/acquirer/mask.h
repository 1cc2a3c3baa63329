// Card numbers in logs and listings: first six, "***", last four, as on the receipt.
#ifndef ACQUIRER_MASK_H
#define ACQUIRER_MASK_H

#include <string>

namespace acquirer {

inline std::string maskPan(const std::string& pan) {
  if (pan.size() < 10) return std::string(pan.size(), '*');
  return pan.substr(0, 6) + "***" + pan.substr(pan.size() - 4);
}

}  // namespace acquirer

#endif
