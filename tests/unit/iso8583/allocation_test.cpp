// Heap exhaustion: a value that cannot be allocated gives 1000 and leaves the message as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "iso_test_util.h"

namespace {
// Counts down the codec's allocations (it allocates values with nothrow new[]) and fails the one
// that reaches zero; -1 never fails.
int allocationsBeforeFailure = -1;
}  // namespace

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (allocationsBeforeFailure == 0) return nullptr;
  if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
  return std::malloc(size == 0 ? 1 : size);
}
// The other array forms use malloc and free too, so that every new[] meets its own delete[].
void* operator new[](std::size_t size) {
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {
using namespace isotest;

TEST(IsoCodec, AllocationFailureGives1000) {
  IsoMessage msg;
  ASSERT_EQ(isoMsgSetString(39, "00", msg.get()), ISO_OK);
  allocationsBeforeFailure = 0;
  EXPECT_EQ(isoMsgSetString(39, "05", msg.get()), ISO_NO_MEMORY);
  allocationsBeforeFailure = -1;
  const char* value = nullptr;
  ASSERT_EQ(isoMsgGetField(39, msg.get(), &value), ISO_OK);
  EXPECT_STREQ(value, "00");

  // Every allocation point of an unpack in turn.
  const std::string response = "0210" + bytes({0x20, 0, 0, 0, 0, 0, 0, 0}) + "000000";
  for (int failAt = 0; failAt < 3; ++failAt) {
    IsoMessage in;
    allocationsBeforeFailure = failAt;
    EXPECT_EQ(unpack(response, *in), ISO_NO_MEMORY) << failAt;
    allocationsBeforeFailure = -1;
  }
}
}  // namespace
