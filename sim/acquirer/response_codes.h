// The response codes (field 39) this host answers with. One name each, so that the host, the ledger
// and the fault rules agree on what a code means; the README lists them for people.
#ifndef ACQUIRER_RESPONSE_CODES_H
#define ACQUIRER_RESPONSE_CODES_H

namespace acquirer {
namespace rc {

constexpr const char kApproved[] = "00";
constexpr const char kUnknownTerminal[] = "03";         // or a merchant or serial that is not the terminal's
constexpr const char kInvalidTransaction[] = "12";      // unknown service or product, bad bill, advice of a reversal
constexpr const char kInvalidAmount[] = "13";
constexpr const char kUnknownCard[] = "14";
constexpr const char kNoSuchOriginal[] = "25";
constexpr const char kFormatError[] = "30";             // an advice or reversal without OTS/OTD
constexpr const char kInsufficientFunds[] = "51";
constexpr const char kExpiredCard[] = "54";
constexpr const char kWrongPin[] = "55";
constexpr const char kBlockedCard[] = "62";
constexpr const char kMacFailed[] = "63";
constexpr const char kPinTriesExceeded[] = "75";
constexpr const char kDuplicate[] = "94";
constexpr const char kSystemError[] = "96";             // the ledger could not commit, keys could not be made

}  // namespace rc
}  // namespace acquirer

#endif
