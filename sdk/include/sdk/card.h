// Family header: filled in by the owner of this family.
#ifndef PAYTERM_SDK_CARD_H
#define PAYTERM_SDK_CARD_H

#include "base.h"

SDK_EXTERN_C_BEGIN

SDK_EXTERN_C_END

#endif
