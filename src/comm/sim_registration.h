// The SIM card binding: which SIM is inserted and who operates it, whether the link may be used
// with it, and the registration that binds the terminal to it.
#ifndef PAYTERM_COMM_SIM_REGISTRATION_H
#define PAYTERM_COMM_SIM_REGISTRATION_H

#define SIM_ID_SIZE 64
#define SIM_ID_COUNTED 19          // characters of an identifier that count in comparisons
#define SIM_IMSI_SIZE 32
#define SIM_OPERATOR_NAME_SIZE 128
#define SIM_APN_SIZE 64

// Results of checkSimCardRegistration besides 0.
#define SIM_NOT_REGISTERED (-110)
#define SIM_NO_IDENTIFIER (-111)
#define SIM_OTHER_CARD (-313)

// The identifier of the inserted SIM as the SDK reports it, and how many of its characters count.
extern char currentSimCardId[SIM_ID_SIZE];
extern int currentSimCardIdLen;

// Reads the SIM identifier into simId (SIM_ID_SIZE bytes) and the IMSI (SIM_IMSI_SIZE), and from
// the IMSI's operator digits the operator's name (SIM_OPERATOR_NAME_SIZE) and access point name
// (SIM_APN_SIZE). The operator table's result (1 to 4, or the IMSI's length), the IMSI read's
// result when it was 0 or less, or -1 for an unknown operator or a short IMSI.
int getOperatorType(char* simId, char* imsi, char* operatorName, char* apnName);
// The same into currentSimCardId and setting.Operator.
int getOperatorType();
// Reads the identifier of the SIM inserted now into currentSimCardId (empty when none answers)
// and counts it. The SDK's result.
int readCurrentSimCardId(int timeoutMs);
// 0 when the link may be used with the SIM inserted; SIM_NOT_REGISTERED, SIM_NO_IDENTIFIER or
// SIM_OTHER_CARD otherwise.
int checkSimCardRegistration();
// Binds the terminal to the SIM inserted (GPRS only): the result of the link-kind write, 0 when
// the host link is not GPRS, or the failing result.
int supportMenuRegisterSimCard();

#endif
