// Test fixture support: brings the emulated terminal up once per test program in a fresh
// temporary terminal root, without a front-end, at a high time scale so that time-outs pass fast.
// The root is removed at exit when every test passed.
#ifndef PAYTERM_TEST_TERMINAL_ROOT_H
#define PAYTERM_TEST_TERMINAL_ROOT_H

#include <sdk.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace paytest {

inline const std::string& terminalRoot(const char* timeScale = "100") {
  static const std::string root = [timeScale] {
    std::string dir = programTempDir("payterm-test");
    std::vector<std::string> args = {"payterm-test", "--root", dir, "--no-frontend",
                                     "--time-scale", timeScale};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (sdkSysMain(static_cast<int>(args.size()), argv.data()) != SDK_OK)
      throw std::runtime_error("sdkSysMain failed");
    return dir;
  }();
  return root;
}

// A host path inside the terminal root.
inline std::string rootPath(const std::string& relative) { return terminalRoot() + "/" + relative; }

}  // namespace paytest

#endif
