// Terminal parameter download: the management client's settings (mnginit.ini), the decoding of the
// parameter file the client leaves in the application directory, and the supervisor's command that
// runs an exchange and applies its result.
#ifndef PAYTERM_TMS_TMS_H
#define PAYTERM_TMS_TMS_H

struct TmsSetting {
  int Timeout;
  int Mode;
  char TPDU[11];
  char outline[16];
  char TelNumber1[16];
  char TelNumber2[25];
  char LanServer1[32];
  char LanPort1[8];
  char LanLocal1[32];
  char LanMask1[32];
  char LanGate1[32];
  char LanServer2[32];
  char LanPort2[8];
  char LanLocal2[32];
  char LanMask2[32];
  char LanGate2[32];
  char GprsApn1[32];
  char GprsServer1[32];
  char GprsPort1[8];
  char GprsUser1[32];
  char GprsPwd1[32];
  char GprsApn2[32];
  char GprsServer2[32];
  char GprsPort2[8];
  char GprsUser2[32];
  char GprsPwd2[32];
  char PPPtel[16];
  char PPPuser[32];
  char PPPpwd[32];
  char PPPServer[32];
  char PPPPort[8];
};

extern TmsSetting tmsSetting;

#define TMS_PARAM_FILE_NAME "TmsDownAppParam"
#define TMS_PARAM_FILE_MAX_BYTES 2048
#define TMS_PARAM_HEADER_BYTES 34   // 32 bytes not read, then the 16-bit entry count
#define TMS_PARSE_TOO_SHORT (-1)

// Clears tmsSetting and fills it from mnginit.ini. Returns SDK_OK, or SDK_ERR when the file cannot
// be loaded (tmsSetting then stays empty).
int readTmsSettingFile();

// Decodes a parameter file read into memory (at most TMS_PARAM_FILE_MAX_BYTES of it are looked
// at) into setting.ini, mnginit.ini, `setting` and `tmsSetting`. TMS_PARSE_TOO_SHORT when it is
// shorter than its header, else 0: a malformed entry ends decoding with the earlier entries
// applied; a value of the wrong length or an unknown label is skipped.
int ParseTmsParam(const unsigned char* data, int length);

// One exchange with the management server; the time of the attempt is recorded first. Returns the
// SDK's result; message (SDK_TMS_MESSAGE_SIZE bytes) receives the SDK's words about it.
int tmsCircle(char* message = nullptr);

// The pending parameter file, if any: applied, deleted, and followed by a reboot (the call then does
// not return). An applied file that cannot be deleted is set aside as TmsDownAppParam.applied, so
// that no start meets it again. TMS_FILE_NONE when there is no file; TMS_FILE_EMPTY when an empty
// file was deleted and rebootWhenEmpty is false; TMS_FILE_UNREADABLE when the file could not be read
// (nothing applied; it is set aside as TmsDownAppParam.unreadable where it can be, never deleted
// unread); TMS_FILE_STUCK when an applied file could neither be deleted nor set aside: then there
// is no reboot, which would only apply it again, and in a loop.
#define TMS_FILE_NONE 0
#define TMS_FILE_EMPTY 1
#define TMS_FILE_UNREADABLE 2
#define TMS_FILE_STUCK 3
int applyTmsParamFile(bool rebootWhenEmpty);

// Takes an applied parameter file out of the way: deleted, or else moved to path + ".applied".
// False when it is still there.
bool retireTmsParamFile(const char* path);

// The supervisor's command: confirmation, exchange, and the parameter file applied.
int shortcutSupervisorTMSconnect();

#endif
