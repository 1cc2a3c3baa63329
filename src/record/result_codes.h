// The results the money path hands up besides the host's response codes (0 to 99): the link, the
// exchange, the driver, recovery and the terminal check. Callers decide on these what a customer
// sees, so each value has one name here, with the reason beside it.
#ifndef PAYTERM_RECORD_RESULT_CODES_H
#define PAYTERM_RECORD_RESULT_CODES_H

// Nothing was sent: the link is not up, or the request or its row could not be made or stored.
#define RESULT_NO_LINK (-2000)
// The exchange: sending failed; nothing (usable) came back.
#define RESULT_SEND_FAILED (-2200)
#define RESULT_NOTHING_RECEIVED (-2300)
// The exchange refused to send: the row's step to "sending" could not be stored.
#define RESULT_SEND_NOT_STORED (-2400)
// A failed exchange's result minus this is the driver's result (-4300 not sent, -4400 no answer).
#define RESULT_EXCHANGE_OFFSET 2100
// The answer carries no usable response code: a financial request is reversed.
#define RESULT_NO_RESPONSE_CODE (-2500)
// The PIN block could not be computed, or the keys need a logon, or the SIM gives no identifier.
#define RESULT_PIN_FAILED (-2600)
// An outcome that came back could not be stored: nothing was shown, printed or advised for it,
// and what it may have charged was reversed; or a settling answer could not be stored and the
// row stays due.
#define RESULT_NOT_STORED (-2700)
// The SIM is not the one this terminal is registered with.
#define RESULT_SIM_REFUSED (-2800)

// Recovery: the last row needs nothing (no row, a final row, or a request that never left).
#define RECOVERY_NOTHING_TO_DO 100

// Refusals of the terminal check before a customer service, each with its reason.
#define POS_KEYS_NEED_LOGON RESULT_PIN_FAILED   // the PIN pad's keys are not usable until a logon
#define POS_NO_SIM_ID RESULT_PIN_FAILED         // on GPRS, the SIM gives no identifier
#define POS_SIM_ID_UNREADABLE (-111)            // the registration check could not read the SIM
#define POS_SIM_REFUSED RESULT_SIM_REFUSED      // the SIM is not registered with this terminal
#define POS_NOT_CONFIGURED (-1)                 // the terminal has not been set up
#define POS_EXCHANGE_DUE (-2)                   // an advice or reversal is still owed and failed
#define POS_PRINTER_NOT_READY (-3)              // no paper, or the printer does not answer
#define POS_BATTERY_LOW (-4)                    // on battery, and the battery is low or failing
#define POS_DATABASE_UNUSABLE (-5)              // nothing could be stored: the database cannot be used

#endif
