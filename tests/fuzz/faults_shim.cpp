// The fuzz builds write no terminal storage that a fault could refuse: the settings writer's
// storage check, without the device's fault table behind it.
#include "core/faults.h"

namespace termsdk::faults {

bool writeRefused(Storage) { return false; }

}  // namespace termsdk::faults
