// System and power family: start-up, identity, sound and light, power, sleeps and timers.
#include <sdk.h>

#include <cstring>
#include <string>

#include "core/frontend.h"
#include "core/terminal.h"

namespace {

// Copies at most capacity - 1 bytes and always terminates: with capacity 64, a 70-byte text keeps
// its first 63 bytes and a '\0' at out[63]. capacity must be at least 1.
void copyText(char* out, size_t capacity, const std::string& text) {
  size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

void trace(const char* function, const std::string& message) {
  SdkDebugTrace("SDK", "sdk_system.cpp", function, 0, "%s", message.c_str());
}

}  // namespace

extern "C" {

// Nothing to load on the desktop: the SDK is one shared library, already loaded.
int sdkSysLoadDll(int, int) { return SDK_OK; }
int sdkExtLoadDll(int, int) { return SDK_OK; }
int sdkSysLoad3rdDll(int, int) { return SDK_OK; }
int sdkSysUnLoadDll(void) { return SDK_OK; }
int sdkExtUnLoadDll(void) { return SDK_OK; }
int sdkSysUnLoad3rdDll(void) { return SDK_OK; }

// The bool from startTerminal becomes SDK_OK or SDK_ERR; argc and argv are handed on as given.
int sdkSysMain(int argc, char** argv) { return termsdk::startTerminal(argc, argv) ? SDK_OK : SDK_ERR; }

// Only a null pointer or a negative length is refused; the bytes themselves are never read.
int sdkSysInitParam(const unsigned char* params, int length) {
  if (!params || length < 0) return SDK_PARA_ERR;
  return SDK_OK;
}

int sdkSysAppQuit(void) {
  trace("sdkSysAppQuit", "application quit");
  termsdk::stopFrontEnds();
  return SDK_OK;
}

int sdkSysGetMachineModel(char* out) {
  if (!out) return SDK_PARA_ERR;
  // out is taken to hold 64 bytes; "G3" is answered when device.ini has no model.
  copyText(out, 64, termsdk::deviceValue("DEVICE", "Model", "G3"));
  return SDK_OK;
}

int sdkReadPosSn(char* out) {
  if (!out) return SDK_PARA_ERR;
  std::string serial = termsdk::deviceValue("DEVICE", "SerialNo", "");
  // An absent or empty serial answers SDK_ERR and leaves out untouched.
  if (serial.empty()) return SDK_ERR;
  copyText(out, 64, serial);
  return SDK_OK;
}

int sdkSysGetCurAppDir(char* out) {
  if (!out) return SDK_PARA_ERR;
  // Copied whole with no bound, so out must hold the entire terminal path and its terminator.
  std::strcpy(out, termsdk::appDirTerminalPath());
  return SDK_OK;
}

int sdkSysSetVolume(int target, int level) {
  // Target and level go into the event unchecked.
  termsdk::postDeviceEvent("volume", "\"target\":" + std::to_string(target) + ",\"level\":" + std::to_string(level));
  return SDK_OK;
}

int sdkSysBeep(int kind) {
  termsdk::postDeviceEvent("beep", "\"kind\":" + std::to_string(kind));
  return SDK_OK;
}

int sdkSysEnableBeep(int enable) {
  termsdk::postDeviceEvent("beep-enable", "\"on\":" + std::to_string(enable ? 1 : 0));
  return SDK_OK;
}

int sdkSysPlaySoundFile(const char* path, int volume) {
  if (!path) return SDK_PARA_ERR;
  // The sound must be a regular file under the mapped path; the event carries the terminal path,
  // JSON-escaped, not the host path.
  if (!sdkAccessFile(path)) {
    trace("sdkSysPlaySoundFile", std::string("missing sound file ") + path);
    return SDK_ERR;
  }
  termsdk::postDeviceEvent("sound", "\"file\":\"" + termsdk::jsonEscape(path) + "\",\"volume\":" + std::to_string(volume));
  return SDK_OK;
}

int sdkSysBlackLightOn(void) {
  termsdk::postDeviceEvent("backlight", "\"on\":1");
  return SDK_OK;
}

int sdkSysSetLcdContrast(int level) {
  // Levels 0 to 4 are accepted; 5 or -1 give SDK_PARA_ERR and post nothing.
  if (level < 0 || level > 4) return SDK_PARA_ERR;
  termsdk::postDeviceEvent("contrast", "\"level\":" + std::to_string(level));
  return SDK_OK;
}

int sdkSysEnterIdle(int screenOff, int wakeOnKey) {
  termsdk::postDeviceEvent("idle", "\"screenOff\":" + std::to_string(screenOff) + ",\"wakeOnKey\":" + std::to_string(wakeOnKey));
  return SDK_OK;
}

// On external power a full battery reports 99, as the terminal's charger does.
int sdkSysGetBatteryStateAndControl(void) {
  int level = termsdk::deviceInt("POWER", "Battery", 4);
  bool external = termsdk::deviceInt("POWER", "ExternalPower", 1) != 0;
  // With no POWER section, Battery 4 and external power on give 99; Battery 3 on external power
  // gives 3, and Battery 4 on battery alone gives 4.
  return external && level >= 4 ? 99 : level;
}

int sdkSysIsExPower(void) { return termsdk::deviceInt("POWER", "ExternalPower", 1) ? 1 : 0; }

void sdkmSleep(int ms) { termsdk::sleepTerminalMs(ms); }

// The id is the terminal tick in milliseconds, cut to 32 bits.
unsigned int sdkTimerGetId(void) { return static_cast<unsigned int>(termsdk::terminalTickMs()); }

int sdkTimerIsEnd(unsigned int timerId, unsigned int ms) {
  unsigned int now = static_cast<unsigned int>(termsdk::terminalTickMs());
  // For example, timerId 4294967040 and now 16 differ by 272 in unsigned arithmetic, so a 250 ms
  // timer counts as ended.
  return now - timerId >= ms ? 1 : 0;   // unsigned arithmetic survives the wrap-around
}

}  // extern "C"
