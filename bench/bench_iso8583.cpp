// Pack plus unpack of a typical purchase request and its response, in heap mode (what the dialect
// uses) and arena mode. The allocations counter is the number of heap allocations per message.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "iso8583/iso8583.h"
#include "iso8583/iso_message.h"

namespace {
// Plain, not atomic: the benchmarks run on one thread, and a locked add per allocation would
// weigh on the figures measured.
long allocations = 0;
}

// Counts every heap allocation of the process; the codec's own go through here too.
void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using Fields = std::vector<std::pair<int, const char*>>;

const Fields PURCHASE_REQUEST = {
    {0, "0200"},           {2, "6037991234567890"},         {3, "000000"},
    {4, "000000150000"},   {8, "000122"},                   {11, "000123"},
    {12, "101530"},        {13, "20261212"},                {14, "2812"},
    {34, "G3000012345"},   {35, "6037991234567890=2812101"}, {41, "12345678"},
    {42, "000000012345678"}, {48, "PAV00417.1"},             {52, "0123456789ABCDEF"},
    {64, "1A2B3C4D5E6F7081"}};

const Fields PURCHASE_RESPONSE = {
    {0, "0210"},         {2, "6037991234567890"}, {3, "000000"},   {4, "000000150000"},
    {11, "000123"},      {12, "101531"},          {13, "20261212"}, {37, "123456789012"},
    {38, "654321"},      {39, "00"},              {41, "12345678"}, {42, "000000012345678"},
    {48, "ERA012Ref 0012345"}, {64, "1A2B3C4D5E6F7081"}};

void packUnpack(benchmark::State& state, const Fields& fields, bool arenaMode) {
  IsoDefs defs;
  initIsoDefsTELM(&defs);
  IsoMessage out;
  for (const auto& [index, value] : fields) isoMsgSetString(index, value, out.get());
  unsigned char buffer[2048];
  static unsigned char arena[2048];
  long before = allocations;
  for (auto _ : state) {
    std::uint32_t length = 0;
    if (isoMsgPack(&defs, out.get(), buffer, sizeof(buffer), &length) != ISO_OK) {
      state.SkipWithError("pack failed");
      break;
    }
    IsoMessage in(arenaMode ? arena : nullptr, sizeof(arena));
    if (isoMsgUnpack(&defs, buffer, length, in.get()) != ISO_OK) {
      state.SkipWithError("unpack failed");
      break;
    }
    benchmark::DoNotOptimize(in->slots[39].value);
  }
  state.counters["allocations"] = benchmark::Counter(
      static_cast<double>(allocations - before), benchmark::Counter::kAvgIterations);
}

void BM_PurchaseRequest_Heap(benchmark::State& s) { packUnpack(s, PURCHASE_REQUEST, false); }
void BM_PurchaseResponse_Heap(benchmark::State& s) { packUnpack(s, PURCHASE_RESPONSE, false); }
void BM_PurchaseRequest_Arena(benchmark::State& s) { packUnpack(s, PURCHASE_REQUEST, true); }
void BM_PurchaseResponse_Arena(benchmark::State& s) { packUnpack(s, PURCHASE_RESPONSE, true); }

BENCHMARK(BM_PurchaseRequest_Heap);
BENCHMARK(BM_PurchaseResponse_Heap);
BENCHMARK(BM_PurchaseRequest_Arena);
BENCHMARK(BM_PurchaseResponse_Arena);

}  // namespace

BENCHMARK_MAIN();
