// The magnetic-stripe reader.
#ifndef PAYTERM_SDK_CARD_H
#define PAYTERM_SDK_CARD_H

#include "base.h"

SDK_EXTERN_C_BEGIN

#define SDK_ICC_MAG_CARD 2       // card mode for a stripe read
#define SDK_ICC_NOCARD (-101)    // nothing swiped
#define SDK_ICC_READ_ERR (-103)  // the stripe could not be read

// What the caller asks for. Only cardMode is used by the stripe reader.
typedef struct {
  unsigned char cardMode;
  unsigned char contactlessType;
  unsigned char slot;
  unsigned int cardType;
} SdkIccParam;

// What a read returns: for each track a length byte and its characters, and the card number.
typedef struct {
  unsigned char track1Len;
  char track1[80];
  unsigned char track2Len;
  char track2[41];
  unsigned char track3Len;
  char track3[108];
  unsigned char panLen;
  char pan[20];
  unsigned char reserved[438];
} SdkMagData;

int sdkIccOpenMag(void);
int sdkIccCloseMag(void);
// Takes the oldest swipe: SDK_OK with the tracks filled, SDK_ICC_NOCARD when there is none,
// SDK_ICC_READ_ERR for an unreadable swipe, SDK_ERR when the reader is closed, SDK_PARA_ERR for a
// null argument or a card mode other than SDK_ICC_MAG_CARD.
int sdkIccGetMagData(const SdkIccParam* param, SdkMagData* data);

SDK_EXTERN_C_END

#endif
