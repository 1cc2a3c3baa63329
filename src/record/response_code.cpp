/*
 * Approval means a present code made only of '0' characters, read within size.
 */
#include "record/response_code.h"

#include <cstring>

bool isApprovalCode(const char* code, size_t size) {
  if (!code) return false;
  const size_t n = strnlen(code, size);
  if (n == 0) return false;
  for (size_t i = 0; i < n; ++i)
    if (code[i] != '0') return false;
  return true;
}
