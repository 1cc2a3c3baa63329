// The release this program was built as. Both releases are built from the same sources; only
// version.cpp differs between them.
#ifndef PAYTERM_CORE_VERSION_H
#define PAYTERM_CORE_VERSION_H

// Model, a three-letter tag and the build time yyyymmddhhmm.
extern const char appVersionId[];
// "2.1.9" or "2.1.1".
extern const char appReleaseName[];
// True in the release whose manager password comes from the serial number and the day.
extern const bool appManagerPassFromSerialAndDay;

#endif
