// The SDK's INI service on terminal paths, over IniFile.
#include <sdk.h>

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "core/faults.h"
#include "core/terminal.h"
#include "ini/ini_file.h"

struct SdkIni {
  termsdk::IniFile ini;
  std::string loadedFrom;   // host path
  std::string loadedText;   // the text as loaded, to tell a save that changes nothing
  bool loadedFile = false;  // the file existed
  struct stat loadedStat {};  // which version of the file was loaded
};

namespace {

// True when the file is still the version the handle loaded.
bool unchangedSinceLoad(const SdkIni& h) {
  struct stat now;
  if (::lstat(h.loadedFrom.c_str(), &now) != 0) return false;
  const struct stat& was = h.loadedStat;
  return S_ISREG(was.st_mode) && now.st_dev == was.st_dev && now.st_ino == was.st_ino && now.st_size == was.st_size &&
         now.st_mtim.tv_sec == was.st_mtim.tv_sec && now.st_mtim.tv_nsec == was.st_mtim.tv_nsec;
}

}  // namespace

namespace {

// Copies a name or value into a caller's buffer of the documented size, always terminated.
void copyOut(char* out, size_t capacity, const std::string& text) {
  size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

bool valid(const char* s) { return s != nullptr; }

bool writable(const char* s) { return termsdk::IniFile::isWritableText(s); }

}  // namespace

extern "C" {

SdkIni* sdkIniLoad(const char* path) {
  if (!valid(path)) return nullptr;
  std::string host = termsdk::mapPath(path);
  if (host.empty()) return nullptr;
  auto handle = std::make_unique<SdkIni>();
  struct stat st;
  const bool exists = ::lstat(host.c_str(), &st) == 0;
  std::optional<std::string> text = termsdk::IniFile::readText(host);
  if (text) handle->ini = termsdk::IniFile::parse(*text);
  // A damaged file is refused rather than read as an empty one: whoever saved that empty one back
  // would destroy the original for good.
  if (exists && (!text || termsdk::IniFile::isDamagedText(*text, handle->ini))) {
    SdkDebugTrace("SDK", "sdk_ini.cpp", "sdkIniLoad", __LINE__, "%s is damaged (%s); not loaded", path,
                  text ? "not an INI text" : "cannot be read");
    return nullptr;
  }
  if (text) {
    handle->loadedText = std::move(*text);
    handle->loadedFile = true;
    handle->loadedStat = st;
  }
  handle->loadedFrom = host;
  for (int line : handle->ini.malformedLines()) {
    SdkDebugTrace("SDK", "sdk_ini.cpp", "sdkIniLoad", __LINE__, "%s: line %d is not a section, key or comment; ignored",
                  path, line);
  }
  return handle.release();
}

int sdkIniSave(SdkIni* handle, const char* path) {
  if (!handle || !valid(path)) return SDK_PARA_ERR;
  std::string host = termsdk::mapPath(path);
  if (host.empty()) return SDK_PARA_ERR;
  if (termsdk::faults::writeRefused(termsdk::faults::Storage::Settings)) {
    SdkDebugTrace("SDK", "sdk_ini.cpp", "sdkIniSave", __LINE__, "fault: save of %s refused", path);
    return SDK_ERR;
  }
  // Saving the text the file already holds would cost two syncs and a new file for nothing.
  const bool sameFile = handle->loadedFile && host == handle->loadedFrom;
  const std::string text = handle->ini.serialize();
  if (sameFile && text == handle->loadedText) return SDK_OK;
  // One value changed for another of the same length: written over the old bytes when that is
  // as safe as the rewrite (see IniFile::inPlaceChange).
  if (sameFile && unchangedSinceLoad(*handle)) {
    auto change = termsdk::IniFile::inPlaceChange(handle->loadedText, text);
    if (change && termsdk::IniFile::writeInPlace(host, *change)) {
      handle->loadedText = text;
      ::lstat(host.c_str(), &handle->loadedStat);
      return SDK_OK;
    }
  }
  if (!handle->ini.saveAtomically(host)) {
    SdkDebugTrace("SDK", "sdk_ini.cpp", "sdkIniSave", __LINE__, "cannot save %s", path);
    return SDK_ERR;
  }
  return SDK_OK;
}

int sdkIniClose(SdkIni* handle) {
  if (!handle) return SDK_PARA_ERR;
  delete handle;
  return SDK_OK;
}

int sdkIniGetSectionNum(SdkIni* handle) { return handle ? handle->ini.sectionCount() : SDK_PARA_ERR; }

int sdkIniGetSectionName(SdkIni* handle, int index, char* out) {
  if (!handle || !out) return SDK_PARA_ERR;
  const std::string* name = handle->ini.sectionName(index);
  if (!name) return SDK_PARA_ERR;
  copyOut(out, SDK_INI_NAME_MAX, *name);
  return SDK_OK;
}

int sdkIniGetKeyNum(SdkIni* handle, const char* section) {
  if (!handle || !valid(section)) return SDK_PARA_ERR;
  return handle->ini.keyCount(section);
}

int sdkIniGetKeyName(SdkIni* handle, const char* section, int index, char* out) {
  if (!handle || !valid(section) || !out) return SDK_PARA_ERR;
  const std::string* name = handle->ini.keyName(section, index);
  if (!name) return SDK_PARA_ERR;
  copyOut(out, SDK_INI_NAME_MAX, *name);
  return SDK_OK;
}

int sdkIniGetKeyValue(SdkIni* handle, const char* section, const char* key, char* out) {
  if (!handle || !valid(section) || !valid(key) || !out) return SDK_PARA_ERR;
  auto value = handle->ini.value(section, key);
  if (!value) return SDK_ERR;
  copyOut(out, SDK_INI_VALUE_MAX, *value);
  return static_cast<int>(std::strlen(out));
}

int sdkIniAddKeyValue(SdkIni* handle, const char* section, const char* key, const char* value,
                      const char* /*comment*/) {
  if (!handle || !valid(section) || !valid(key) || !valid(value)) return SDK_PARA_ERR;
  if (!writable(section) || !writable(key) || !writable(value)) return SDK_INI_TEXT_REFUSED;
  if (!handle->ini.hasSection(section)) return -1;
  if (!handle->ini.hasKey(section, key)) {
    handle->ini.put(section, key, value);
    return -2;
  }
  handle->ini.setValue(section, key, value);
  return SDK_OK;
}

int sdkIniAddSection(SdkIni* handle, const char* section, const char* /*comment*/) {
  if (!handle || !valid(section) || !*section) return SDK_PARA_ERR;
  if (!writable(section)) return SDK_INI_TEXT_REFUSED;
  return handle->ini.addSection(section) ? SDK_OK : SDK_ERR;
}

int sdkIniAddKey(SdkIni* handle, const char* section, const char* key, const char* /*comment*/) {
  if (!handle || !valid(section) || !valid(key) || !*key) return SDK_PARA_ERR;
  if (!writable(key)) return SDK_INI_TEXT_REFUSED;
  return handle->ini.addKey(section, key) ? SDK_OK : -1;
}

int sdkIniRemoveSectionKey(SdkIni* handle, const char* section, const char* key) {
  if (!handle || !valid(section) || !valid(key)) return SDK_PARA_ERR;
  return handle->ini.removeKey(section, key) ? SDK_OK : SDK_ERR;
}

int sdkIniRemoveSection(SdkIni* handle, const char* section) {
  if (!handle || !valid(section)) return SDK_PARA_ERR;
  return handle->ini.removeSection(section) ? SDK_OK : SDK_ERR;
}

}  // extern "C"
