// Printing a purchase receipt on this machine: composing, rendering with the text engine and
// saving the ticket, and, beside it, what the PNG encoding of such a page costs on its own (the
// share of the whole that goes to encoding).
#include <benchmark/benchmark.h>
#include <sdk.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_terminal.h"
#include "core/messages.h"
#include "core/settings.h"
#include "display/png.h"
#include "print/print.h"
#include "record/config_record.h"
#include "record/transaction_record.h"

namespace {

TransactionRecord purchase() {
  TransactionRecord t{};
  setField(t.ProcessCode, "000000");
  setField(t.PAN, "6037991234565678");
  setField(t.Price, "000001500000");
  setField(t.StanNo, "000123");
  setField(t.RRN, "401234567890");
  setField(t.DateTime, "20240315093015");
  setField(t.ResponseCode, "00");
  return t;
}

void BM_PurchaseReceipt(benchmark::State& state) {
  startTerminal();
  setting.Language = static_cast<int>(state.range(0));
  printerInit(&setting);
  const TransactionRecord t = purchase();
  for (auto _ : state) {
    if (printTransactionTicket(&t, 4, PRINT_COPY_CUSTOMER) != SDK_OK) state.SkipWithError("not printed");
  }
  state.SetLabel(state.range(0) == LANGUAGE_ENGLISH ? "English" : "Persian");
}
BENCHMARK(BM_PurchaseReceipt)->Arg(LANGUAGE_PERSIAN)->Arg(LANGUAGE_ENGLISH)->Unit(benchmark::kMillisecond);

// A real purchase receipt, as printed, encoded at one zlib level: the time and the bytes of each
// level choose the ticket's level.
void BM_EncodeReceiptPage(benchmark::State& state) {
  const std::string& root = startTerminal();
  setting.Language = LANGUAGE_PERSIAN;
  printerInit(&setting);
  const TransactionRecord t = purchase();
  if (printTransactionTicket(&t, 4, PRINT_COPY_CUSTOMER) != SDK_OK) state.SkipWithError("not printed");
  std::string newest;
  for (const auto& entry : std::filesystem::directory_iterator(root + "/printer"))
    if (entry.path().extension() == ".png" && entry.path().string() > newest) newest = entry.path().string();
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  if (!termsdk::readRgbPng(newest, &width, &height, &rgb)) {
    state.SkipWithError("no ticket image");
    return;
  }
  std::vector<uint8_t> dots(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < dots.size(); ++i) dots[i] = rgb[i * 3];
  const std::string path = root + "/page.png";
  std::string error;
  for (auto _ : state) {
    if (!termsdk::writeBilevelPng(path, width, height, dots, &error, static_cast<int>(state.range(0))))
      state.SkipWithError(error.c_str());
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(BM_EncodeReceiptPage)->DenseRange(1, 9)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
