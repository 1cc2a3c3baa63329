// Reading a parameter file as the terminal reads it, without applying anything: each entry in file
// order with what the terminal makes of it, and where and why decoding stops. The download applies
// what this reads and the toolbox prints it, so the two cannot disagree.
#ifndef PAYTERM_TMS_PARAM_DECODE_H
#define PAYTERM_TMS_PARAM_DECODE_H

#include <cstddef>

#include "tms/param_table.h"

enum class ParamVerdict {
  Applied,           // written to its settings file and its record
  TracedOnly,        // known and accepted, only traced
  Unknown,           // no row for the label: ignored
  WrongLength,       // a length the row does not accept: skipped
  TooLongForField,   // accepted by the row but longer than its field holds: skipped
  PasswordRefused,   // a staff password the password dialog could never take: the old one stays
};

// Why decoding ended. Every stop leaves the entries before it applied.
enum class ParamStop {
  None,            // every announced entry was read
  EntryPastEnd,    // the entry's own 8 bytes lie past the bytes read
  LabelLength,     // a label length other than 8 (detail: the length)
  ValueLength,     // a value longer than 512 (detail: the length)
  PointsPastEnd,   // the label or the value lies outside the bytes read
  ControlByte,     // the value holds a control byte, below 0x20 or 0x7F (detail: the byte)
};

struct ParamEntry {
  int index;
  char label[9];
  const char* value;     // terminated, valueLength bytes, no control byte
  int valueLength;
  const ParamRow* row;   // nullptr for an unknown label
  ParamVerdict verdict;
};

struct ParamFileSummary {
  int bytesRead;    // at most TMS_PARAM_FILE_MAX_BYTES
  int declared;     // entries the header announces
  int read;         // entries handed to the visitor
  ParamStop stop;
  int stopIndex;    // the entry decoding stopped at
  int stopDetail;
};

using ParamVisitor = void (*)(const ParamEntry& entry, void* context);

// Walks the first TMS_PARAM_FILE_MAX_BYTES of the file, handing each entry to visit in order.
// TMS_PARSE_TOO_SHORT (nothing visited) for fewer bytes than the header, else 0. summary may be
// null.
int decodeTmsParamFile(const unsigned char* data, int length, ParamVisitor visit, void* context,
                       ParamFileSummary* summary);

// Why decoding stopped, in a few words ("entry 2 has a label of length 9"); empty for no stop.
void describeParamStop(const ParamFileSummary& summary, char* out, size_t size);

#endif
