// The INI service. Keeps the order of sections and keys, answers by index, and saves atomically
// (a temporary file, synced, then renamed over the old one).
#ifndef PAYTERM_SDK_INI_H
#define PAYTERM_SDK_INI_H

#include "base.h"

SDK_EXTERN_C_BEGIN

#define SDK_INI_NAME_MAX 128    // section and key names, terminator included
#define SDK_INI_VALUE_MAX 512   // values, terminator included
// A section name, key or value holding a line break or another control byte (tab apart) that a
// settings file cannot hold: refused by every writer, the file unchanged.
#define SDK_INI_TEXT_REFUSED (-11)

typedef struct SdkIni SdkIni;   // an open file; a missing file opens as an empty one

// NULL for a file that exists but is damaged (not an INI text, or unreadable): it is never read
// as an empty file, so it cannot be saved over by mistake.
SdkIni* sdkIniLoad(const char* path);
// Puts a damaged file of /mtd0/res/ aside as NAME.damaged (NAME.damaged.N when that exists) and the
// factory copy of the file in its place. SDK_OK when the factory copy is in place.
int sdkIniRestoreFactory(const char* path);
int sdkIniSave(SdkIni* handle, const char* path);
int sdkIniClose(SdkIni* handle);

int sdkIniGetSectionNum(SdkIni* handle);
int sdkIniGetSectionName(SdkIni* handle, int index, char* out);
int sdkIniGetKeyNum(SdkIni* handle, const char* section);
int sdkIniGetKeyName(SdkIni* handle, const char* section, int index, char* out);
// Copies the value (at most SDK_INI_VALUE_MAX bytes with the terminator); out is left unchanged
// when the key is missing. Returns the value's length, or a negative code.
int sdkIniGetKeyValue(SdkIni* handle, const char* section, const char* key, char* out);

// Sets a value: a positive result on success; -1 when the section is missing (nothing changes);
// -2 when the key was missing: it has been added with the value, and a second call succeeds;
// SDK_INI_TEXT_REFUSED (nothing changes). sdkIniAddSection and sdkIniAddKey refuse the same texts.
int sdkIniAddKeyValue(SdkIni* handle, const char* section, const char* key, const char* value,
                      const char* comment);
int sdkIniAddSection(SdkIni* handle, const char* section, const char* comment);
int sdkIniAddKey(SdkIni* handle, const char* section, const char* key, const char* comment);
int sdkIniRemoveSectionKey(SdkIni* handle, const char* section, const char* key);
int sdkIniRemoveSection(SdkIni* handle, const char* section);

SDK_EXTERN_C_END

#endif
