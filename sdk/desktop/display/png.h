// PNG files for screen snapshots and printed tickets.
#ifndef TERMSDK_DISPLAY_PNG_H
#define TERMSDK_DISPLAY_PNG_H

#include <cstdint>
#include <string>
#include <vector>

namespace termsdk {

// Writes 8-bit RGB rows (width * 3 bytes each) to hostPath through a temporary file renamed into
// place, so a reader never sees half an image. false with a reason on failure.
bool writeRgbPng(const std::string& hostPath, int width, int height,
                 const std::vector<uint8_t>& rgb, std::string* error);

// Writes a two-level grey image (one byte per pixel, 0 black, anything else white) as a 1-bit grey
// PNG through a temporary file renamed into place. Printed tickets are such images: a thermal dot
// is either burnt or not. Not synced to disk: a ticket is a record of what was printed, not data
// the terminal relies on after a power cut.
// The zlib level of tickets, chosen with bench_print's encoding benchmark: level 1 costs two thirds
// of the CPU of the default level for 15% more bytes on a 3 KB receipt (see the README).
constexpr int kTicketZlibLevel = 1;
bool writeBilevelPng(const std::string& hostPath, int width, int height,
                     const std::vector<uint8_t>& grey, std::string* error, int zlibLevel = kTicketZlibLevel);

// Reads a PNG into 8-bit RGB rows; false when it is missing or not a PNG.
bool readRgbPng(const std::string& hostPath, int* width, int* height, std::vector<uint8_t>* rgb);

}  // namespace termsdk

#endif
