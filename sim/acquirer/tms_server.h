// The management server: answers a terminal's FETCH with the parameter profile of the terminal
// that has its serial number.
#ifndef ACQUIRER_TMS_SERVER_H
#define ACQUIRER_TMS_SERVER_H

#include <string>

#include "config.h"
#include "log.h"

namespace acquirer {

std::string tmsAnswer(const Config& config, Log& log, const std::string& line);

}  // namespace acquirer

#endif
