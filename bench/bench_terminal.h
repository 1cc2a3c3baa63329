// The desktop terminal a printing benchmark runs in: started once, headless, on a root of its own
// that is removed at exit, with the messages read and a merchant set up for the tickets. Returns
// the root.
#ifndef PAYTERM_BENCH_BENCH_TERMINAL_H
#define PAYTERM_BENCH_BENCH_TERMINAL_H

#include <sdk.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/settings.h"
#include "record/config_record.h"
#include "record/transaction_record.h"

inline const std::string& startTerminal() {
  static std::string root;
  static bool started = [] {
    char pattern[] = "/var/tmp/payterm-bench-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    root = pattern;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(root, ec);
    });
    std::vector<std::string> args = {"bench", "--root", pattern, "--no-frontend", "--time-scale", "100"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (sdkSysMain(static_cast<int>(args.size()), argv.data()) != SDK_OK) return false;
    readUiMsgFile();
    readRcMsgFile();
    setField(config.TerminalNo, "12345678");
    setField(config.MerchantNo, "87654321");
    setField(config.MerchantName, "فروشگاه نمونه");
    setField(config.MerchantNameEn, "Sample Store");
    setField(config.MerchantPhone, "02188776655");
    return true;
  }();
  if (!started) throw std::runtime_error("sdkSysMain failed");
  return root;
}

#endif
