// Pieces shared by the builders and parsers of the TELM dialect; not for other subsystems.
#ifndef PAYTERM_HOST_TELM_INTERNAL_H
#define PAYTERM_HOST_TELM_INTERNAL_H

#include <sdk.h>

#include <cstring>

#include "iso8583/iso8583.h"
#include "iso8583/iso_message.h"
#include "trace/trace.h"

namespace telm {

// Writes the message dump (card data already masked by the codec) to the trace.
void traceDump(const IsoDefs& defs, const IsoMsg& msg);

// A message of the dialect's table.
struct Message {
  IsoDefs defs;
  IsoMessage msg;
  Message() { initIsoDefsTELM(&defs); }
};

}  // namespace telm

#endif
