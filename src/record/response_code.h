// Whether a stored answer approved the transaction: the one test the result screen and the
// receipts share, so that a screen and its ticket never disagree.
#ifndef PAYTERM_RECORD_RESPONSE_CODE_H
#define PAYTERM_RECORD_RESPONSE_CODE_H

#include <cstddef>

// True only for a code that is present, all digits and 0. An empty code (no answer, or an answer
// without one) is no approval.
bool isApprovalCode(const char* code, size_t size);

template <size_t N>
bool isApprovalCode(const char (&code)[N]) {
  return isApprovalCode(code, N);
}

#endif
