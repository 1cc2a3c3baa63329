// The merchant data of a logon answer: address and name in the host's code page, phone and postal
// code as they are. config is re-read first and saved at once.
#include <sdk.h>

#include <cstring>

#include "host/bounded_text.h"
#include "host/private_data.h"
#include "storage/database.h"
#include "trace/trace.h"


// Reloads config first, so the record saved at the end is the stored one with only the tags found
// here replaced; with no matching elements it is saved unchanged.
int extractLogonBit48(const char* field48) {
  readConfig();
  TaggedElement elements[MAX_TAGGED_ELEMENTS];
  int count = unpackTaggedElements(field48, elements);
  for (int i = 0; i < count; ++i) {
    const TaggedElement& e = elements[i];
    // Tags are compared whole with strcmp because unpacking ends each tag after three characters;
    // a repeated tag overwrites the earlier value.
    if (std::strcmp(e.tag, "ADD") == 0) {
      // Cleared first because convertHostText appends to what is already there; a character that
      // does not fit ends the text and keeps what came before it.
      std::memset(config.MerchantAddress, 0, sizeof config.MerchantAddress);
      convertHostText(e.value, e.length, config.MerchantAddress, sizeof config.MerchantAddress);
      TRACE("config.MerchantAddress: %s", config.MerchantAddress);
    } else if (std::strcmp(e.tag, "MCN") == 0) {
      std::memset(config.MerchantName, 0, sizeof config.MerchantName);
      convertHostText(e.value, e.length, config.MerchantName, sizeof config.MerchantName);
      TRACE("config.MerchantName: %s", config.MerchantName);
    } else if (std::strcmp(e.tag, "MPN") == 0) {
      std::memset(config.MerchantPhone, 0, sizeof config.MerchantPhone);
      host::copyText(config.MerchantPhone, sizeof config.MerchantPhone, e.value);
      TRACE("config.MerchantPhone: %s", config.MerchantPhone);
    } else if (std::strcmp(e.tag, "SH0") == 0) {
      std::memset(config.MerchantPostalCode, 0, sizeof config.MerchantPostalCode);
      host::copyText(config.MerchantPostalCode, sizeof config.MerchantPostalCode, e.value);
      TRACE("config.MerchantPostalCode: %s", config.MerchantPostalCode);
    }
  }
  // The result is that of saving config, not of the conversions.
  return updateConfig();
}
