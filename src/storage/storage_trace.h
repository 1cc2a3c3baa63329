// The storage files' trace line: module tag, this file's name, function and line.
#ifndef PAYTERM_STORAGE_STORAGE_TRACE_H
#define PAYTERM_STORAGE_STORAGE_TRACE_H

#include <sdk.h>

#include <cstring>

inline const char* storageFileName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

#define STORAGE_TRACE(...) SdkDebugTrace("Akt", storageFileName(__FILE__), __func__, __LINE__, __VA_ARGS__)

#endif
