// The settings files of the parameter decoder's fuzz build, kept in memory (settings_shim.cpp).
#ifndef PAYTERM_FUZZ_SETTINGS_SHIM_H
#define PAYTERM_FUZZ_SETTINGS_SHIM_H

#include <cstddef>
#include <string>

#include "ini/ini_file.h"

struct ShimFile {
  const char* path;      // terminal path
  const char* name;      // under res/ of the source tree
  std::string factory;   // the factory file's text (empty without PAYTERM_SOURCE_DIR)
  std::string text;      // the file as the download left it
};

// Every file back to its factory text.
void resetShimFiles();
const ShimFile* shimFiles(size_t* count);

#endif
