// The terminal check that gates every customer service: the database, the keys, the SIM on a GPRS
// link, the set-up, a follow-up still owed, the printer and the battery.
#ifndef PAYTERM_TRANSACTION_TERMINAL_CHECK_H
#define PAYTERM_TRANSACTION_TERMINAL_CHECK_H

#include "record/result_codes.h"

// 0 when a customer transaction may start; otherwise one of the POS_ refusals of
// record/result_codes.h, after its screen. level leaves the later checks out: 1 stops before the
// owed follow-up, 2 before the printer, 3 before the battery, and a negative level before the
// set-up; 0 (and any level above 3) runs them all.
int isPOSstateOK(int level);

#endif
