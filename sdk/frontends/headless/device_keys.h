// The device.ini values the control socket's "device KEY VALUE" may change, with the values each
// takes. A value not in the table is refused: the socket never writes a section or key it does
// not know. A new fault or device state is one more row in device_keys.cpp.
#ifndef TERMSDK_FRONTENDS_DEVICE_KEYS_H
#define TERMSDK_FRONTENDS_DEVICE_KEYS_H

#include <string>

namespace termsdk::control {

struct DeviceKey {
  const char* name;      // the KEY word of the command
  const char* section;   // where device.ini keeps it
  const char* key;
  long lowest;           // the whole numbers it takes, lowest..highest
  long highest;
  const char* meaning;   // for the refusal: what the numbers mean
};

// The row named name, or nullptr.
const DeviceKey* findDeviceKey(const std::string& name);
// Every KEY word, comma-separated, for the usage text.
std::string deviceKeyNames();
// Whether value is one the row takes.
bool deviceValueAccepted(const DeviceKey& row, const std::string& value);

}  // namespace termsdk::control

#endif
