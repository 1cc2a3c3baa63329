// A parameter file read by the terminal's own decoder, nothing applied: for tests that check what
// the management server, the client or paytool leave behind.
#ifndef PAYTEST_PARAM_FILE_H
#define PAYTEST_PARAM_FILE_H

#include <string>
#include <vector>

#include "tms/param_decode.h"
#include "tms/tms.h"

namespace paytest {

struct ParamFileEntry {
  int index;
  std::string label;
  std::string value;
  ParamVerdict verdict;
};

// False for a file shorter than its header. stop says why decoding ended early (empty when every
// announced entry was read).
inline bool decodeParamFile(const std::string& file, int& declared, std::vector<ParamFileEntry>& entries,
                            std::string& stop) {
  entries.clear();
  auto keep = [](const ParamEntry& e, void* context) {
    static_cast<std::vector<ParamFileEntry>*>(context)->push_back(
        {e.index, e.label, std::string(e.value, static_cast<size_t>(e.valueLength)), e.verdict});
  };
  ParamFileSummary summary;
  int length = file.size() > TMS_PARAM_FILE_MAX_BYTES ? TMS_PARAM_FILE_MAX_BYTES : static_cast<int>(file.size());
  int result = decodeTmsParamFile(reinterpret_cast<const unsigned char*>(file.data()), length, keep, &entries, &summary);
  declared = summary.declared;
  char why[96];
  describeParamStop(summary, why, sizeof why);
  stop = why;
  return result != TMS_PARSE_TOO_SHORT;
}

}  // namespace paytest

#endif
