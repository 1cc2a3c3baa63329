// The results the money path hands up besides the host's response codes (0 to 99): the link,
// the exchange, the driver, the stored row. Each negative value is known to the callers that
// decide what a customer sees, so each has one name here.
#ifndef PAYTERM_RECORD_RESULT_CODES_H
#define PAYTERM_RECORD_RESULT_CODES_H

// Nothing was sent: the link is not up, or the request or its row could not be made or stored.
#define RESULT_NO_LINK (-2000)
// The exchange: sending failed, nothing (usable) came back.
#define RESULT_SEND_FAILED (-2200)
#define RESULT_NOTHING_RECEIVED (-2300)
// The exchange refused to send: the row's step "being sent" could not be stored.
#define RESULT_SEND_NOT_STORED (-2400)
// A failed exchange's result minus this is the driver's result (-4300 not sent, -4400 no answer).
#define RESULT_EXCHANGE_OFFSET 2100
// The answer carries no usable response code.
#define RESULT_NO_RESPONSE_CODE (-2500)
// The PIN block could not be computed, or the keys need a logon, or the SIM has no identifier.
#define RESULT_PIN_FAILED (-2600)
// An outcome that came back could not be stored: it was not acted on (nothing shown or printed
// for it, no advice) and what it may have charged is reversed.
#define RESULT_NOT_STORED (-2700)
// The SIM is not the one this terminal registered.
#define RESULT_SIM_REFUSED (-2800)

#endif
