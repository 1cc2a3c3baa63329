/*
 * Defines the single shared configuration row and counter row.
 */
#include "record/config_record.h"

ConfigRecord config;
TurnRowRecord turnRow;
