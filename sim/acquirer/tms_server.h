// The management server: answers a terminal's FETCH with the parameter profile of the terminal
// that has its serial number. The profiles and which terminal gets which start from the
// configuration and can be changed at run time from the admin port.
#ifndef ACQUIRER_TMS_SERVER_H
#define ACQUIRER_TMS_SERVER_H

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "config.h"
#include "log.h"

namespace acquirer {

class TmsBook {
 public:
  explicit TmsBook(const Config& config);
  // The parameters served to a terminal number; false (with a reason) when it has no profile.
  bool profileOf(const std::string& terminal, std::string& name, std::vector<termsdk::tms::Param>& params,
                 std::string& reason) const;
  // Adds or replaces parameters of a profile (created when new). False, with nothing changed, when
  // a label is not eight digits or the profile would no longer fit the terminal's parameter file.
  bool set(const std::string& profile, const std::vector<termsdk::tms::Param>& params, std::string& reason);
  // The terminal is served this profile from now on. False for an unknown terminal or profile.
  bool assign(const std::string& terminal, const std::string& profile, std::string& reason);

 private:
  const Config& config_;
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<termsdk::tms::Param>> profiles_;
  std::map<std::string, std::string> assigned_;   // terminal number -> profile
};

std::string tmsAnswer(const Config& config, const TmsBook& book, Log& log, const std::string& line);

// The admin port's commands for the management server (see admin.h); "" when the line is none of
// them.
std::string tmsAdminCommand(TmsBook& book, Log& log, const std::vector<std::string>& words);

}  // namespace acquirer

#endif
