// Links to the host: configuration records, link up and down, one framed exchange; Wi-Fi and SIM.
#ifndef PAYTERM_SDK_COMM_H
#define PAYTERM_SDK_COMM_H

#include "base.h"

SDK_EXTERN_C_BEGIN

// The configuration record: a 32-bit link kind at 0, the connect time-out in ms (16 bits) at
// SDK_COMM_TIMEOUT_OFFSET, the GPRS APN from SDK_COMM_APN_OFFSET (its slot ends with a zero byte at
// SDK_COMM_APN_END), the host address and port as texts, each ending with a zero byte in its slot.
#define SDK_COMM_CONFIG_SIZE 360
#define SDK_COMM_TIMEOUT_OFFSET 5
#define SDK_COMM_APN_OFFSET 113
#define SDK_COMM_APN_END 164
#define SDK_COMM_ADDRESS_OFFSET 338
#define SDK_COMM_PORT_OFFSET 354
#define SDK_COMM_LINK_GPRS 2
#define SDK_COMM_LINK_WIFI 5

int sdkCommConfig(const unsigned char* record);        // record of SDK_COMM_CONFIG_SIZE bytes
int sdkCommCreateLink(void);
int sdkCommDestoryLink(void);
int sdkCommSendData(const unsigned char* data, int length, int mode);
// Waits up to timeoutMs for one whole frame; returns its length, or 0 / negative when none came.
int sdkCommRecvData(unsigned char* out, int capacity, int timeoutMs, int reserved);
int sdkCommGetSignalLevel(void);                          // 0..255
int sdkCommGetSimID(char* out, int timeoutMs);            // ICCID length, or <= 0
int sdkCommGetSimIMSI(char* out, int timeoutMs);          // IMSI length, or <= 0
int sdkSimGetStatus(void);                                // 1 a SIM is present, else <= 0

#define SDK_WIFI_SSID_LEN 64
#define SDK_WIFI_JOIN_SIZE 220
typedef struct SdkWifiNetwork {
  char ssid[SDK_WIFI_SSID_LEN];
  int32_t securityMode;
} SdkWifiNetwork;

int sdkWIFIOpen(void);                                    // 0 when usable
int sdkWIFIClose(void);
int sdkWIFICheck(SdkWifiNetwork* list, int* count);
int sdkWIFIGetSSIDList(SdkWifiNetwork* list, int* count); // 0, and *count networks
int sdkWIFIConnect(const unsigned char* joinRecord);     // 0 when joined
int sdkWIFISignal(void);                                  // 0..100

SDK_EXTERN_C_END

#endif
