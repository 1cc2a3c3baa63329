// Terminal parameters from the management server: fetch a parameter set into the file the terminal
// reads, and decode such a file with the terminal's own decoder and parameter table.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "command.h"
#include "core/atomic_file.h"
#include "security/passwords.h"
#include "tms/param_decode.h"
#include "tms/tms.h"
#include "tms/tms_wire.h"

namespace tms = termsdk::tms;

namespace {

// One usage line serves both the usage errors printed here and the registration at the end of the
// file.
const char kUsage[] =
    "tms fetch --server HOST:PORT --out FILE [--serial SN] [--terminal T] [--merchant M] | tms decode FILE";

// The options start at args[1], since args[0] is "fetch". They are read as "--name value" pairs. A
// word that does not start with "--", or one with no value after it, gives the usage text and exit
// 2.
int fetchCommand(const std::vector<std::string>& args) {
  std::map<std::string, std::string> opts = {{"serial", "G3D000000001"}};
  for (size_t i = 1; i < args.size(); i += 2) {
    if (args[i].rfind("--", 0) != 0 || i + 1 >= args.size()) {
      std::fprintf(stderr, "usage: paytool %s\n", kUsage);
      return 2;
    }
    static const std::set<std::string> kKnown = {"--server", "--out", "--serial", "--terminal", "--merchant"};
    if (!kKnown.count(args[i])) return paytool::unknownOption("tms fetch", args[i]);
    // Drops the "--", so "--out f.bin" stores opts["out"] = "f.bin". If an option is given twice,
    // the last value wins.
    opts[args[i].substr(2)] = args[i + 1];
  }
  std::string server = opts["server"], out = opts["out"];
  size_t colon = server.rfind(':');
  if (server.empty() || out.empty() || colon == std::string::npos) {
    std::fprintf(stderr, "usage: paytool %s\n", kUsage);
    return 2;
  }
  int port = std::atoi(server.substr(colon + 1).c_str());
  // Reading opts with [] adds an empty string for --terminal or --merchant when they are not
  // given, so the request sends empty numbers.
  tms::FetchRequest request{opts["serial"], opts["terminal"], opts["merchant"]};
  std::vector<tms::Param> params;
  std::string reason, file;
  // If the fetch fails, reason holds the message and the command exits 1 before any file is built
  // or written.
  if (!tms::fetch(server.substr(0, colon), port, request, 10000, params, reason)) {
    std::fprintf(stderr, "paytool: %s\n", reason.c_str());
    return 1;
  }
  if (!tms::buildParamFile(params, file, reason)) {
    std::fprintf(stderr, "paytool: %s\n", reason.c_str());
    return 1;
  }
  // Whole or not at all, as the terminal writes it; the toolbox's file is no terminal storage.
  termsdk::FileWrite how;
  how.home = termsdk::FileHome::Bench;
  how.durable = false;
  if (!termsdk::writeFileAtomically(out, file, how, &reason)) {
    std::fprintf(stderr, "paytool: %s\n", reason.c_str());
    return 1;
  }
  std::printf("%zu parameters, %zu bytes written to %s\n", params.size(), file.size(), out.c_str());
  return 0;
}

// The name of a parameter: its trace text without the arrow and the value ("/> Dest Nii[%s]").
std::string paramName(const ParamRow& row) {
  // For "/> Dest Nii[%s]": drop "/> " to get "Dest Nii[%s]", cut at "%s" to get "Dest Nii[", then
  // trim to "Dest Nii". When there is no "%s", find returns npos and std::min clamps it to size,
  // so nothing is cut.
  std::string text = row.traceText;
  if (text.rfind("/> ", 0) == 0) text.erase(0, 3);
  text.erase(std::min(text.find("%s"), text.size()));
  while (!text.empty() && (text.back() == '[' || text.back() == ' ')) text.pop_back();
  return text;
}

// Gives "8" when the minimum and maximum are equal, and "4 to 8" otherwise.
std::string lengths(const ParamRow& row) {
  return std::to_string(row.minLength) +
         (row.minLength == row.maxLength ? "" : " to " + std::to_string(row.maxLength));
}

// What the terminal does with the entry, after its value.
std::string verdictNote(const ParamEntry& e) {
  // The WrongLength and TooLongForField cases dereference e.row, so those verdicts need a known
  // row.
  switch (e.verdict) {
    case ParamVerdict::Applied: return "";
    case ParamVerdict::TracedOnly: return " (traced only)";
    case ParamVerdict::Unknown: return " (unknown label: ignored)";
    case ParamVerdict::WrongLength:
      return " (skipped: " + paramName(*e.row) + " takes " + lengths(*e.row) + " characters)";
    case ParamVerdict::TooLongForField:
      return " (skipped: longer than the " + std::to_string(e.row->capacity - 1) + " characters its setting holds)";
    case ParamVerdict::PasswordRefused:
      return " (refused: a password must be " + std::to_string(PASSWORD_MIN_LENGTH) + " to " +
             std::to_string(PASSWORD_MAX_LENGTH) + " digits; the old one stays)";
  }
  return "";
}

// Passed to printEntry through its void* context. The lines are collected while decoding so the
// header, which needs summary.declared, can be printed first.
struct Listing {
  bool secrets;
  std::string lines;
};

// Called by decodeTmsParamFile once for each entry. The context must point to a Listing.
void printEntry(const ParamEntry& e, void* context) {
  Listing& listing = *static_cast<Listing*>(context);
  char label[sizeof e.label];
  for (size_t i = 0; i < sizeof label; ++i)   // a label is not checked: nothing of it may steer the screen
    label[i] = e.label[i] == '\0' || (e.label[i] >= 0x20 && e.label[i] != 0x7F) ? e.label[i] : '?';
  // A value is masked only when its row is known and marked secret and --show-secrets was not
  // given. Entries with no row print their value.
  const bool hidden = !listing.secrets && e.row && e.row->secret;
  // snprintf cuts a line longer than 1023 characters instead of overrunning the buffer.
  char line[1024];
  std::snprintf(line, sizeof line, "%3d %s %-30s \"%s\"%s\n", e.index, label, e.row ? paramName(*e.row).c_str() : "?",
                hidden ? "****" : e.value, verdictNote(e).c_str());
  listing.lines += line;
}

// --show-secrets may appear anywhere. A second path clears path and ends the loop, which leads to
// the usage message and exit 2.
int decodeCommand(const std::vector<std::string>& args) {
  bool secrets = false;
  std::string path;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--show-secrets") secrets = true;
    else if (args[i].rfind("--", 0) == 0) return paytool::unknownOption("tms decode", args[i]);
    else if (path.empty()) path = args[i];
    else path.clear(), i = args.size();
  }
  if (path.empty()) {
    std::fprintf(stderr, "usage: paytool tms decode FILE [--show-secrets]\n");
    return 2;
  }
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "paytool: cannot read %s\n", path.c_str());
    return 1;
  }
  std::string file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  Listing listing{secrets, {}};
  ParamFileSummary summary;
  const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
  // Clamping to the terminal's maximum gives the decoder only the bytes the terminal reads. It
  // also keeps the int cast in range.
  int length = file.size() > TMS_PARAM_FILE_MAX_BYTES ? TMS_PARAM_FILE_MAX_BYTES : static_cast<int>(file.size());
  // Only a too-short file stops the command. Every other outcome is listed, and any stop is
  // reported from summary.stop.
  if (decodeTmsParamFile(bytes, length, printEntry, &listing, &summary) == TMS_PARSE_TOO_SHORT) {
    std::printf("%s: %zu bytes, shorter than the %d the terminal needs: refused\n", path.c_str(), file.size(),
                TMS_PARAM_HEADER_BYTES);
    return 1;
  }
  std::printf("%s: %zu bytes, %d entries declared", path.c_str(), file.size(), summary.declared);
  if (file.size() > TMS_PARAM_FILE_MAX_BYTES)
    std::printf(" (the terminal reads only the first %d bytes)", TMS_PARAM_FILE_MAX_BYTES);
  // The entry lines were collected during decoding but are printed after the header line.
  std::printf("\n%s", listing.lines.c_str());
  if (summary.stop != ParamStop::None) {
    char why[96];
    describeParamStop(summary, why, sizeof why);
    std::printf("decoding stops: %s\n", why);
  }
  return 0;
}

// The whole args vector is passed on, so each subcommand reads its options from index 1.
int runTms(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "fetch") return fetchCommand(args);
  if (!args.empty() && args[0] == "decode") return decodeCommand(args);
  std::fprintf(stderr, "usage: paytool %s\n", kUsage);
  return 2;
}

}  // namespace

// The static Registrar adds "tms" to paytool::commands() before main runs. main prints this help
// text when --help or -h comes before any "--".
PAYTOOL_COMMAND_HELP("tms", kUsage,
                     "fetch: asks the management server for the terminal's parameters and writes the file\n"
                     "the terminal reads (TmsDownAppParam).\n"
                     "  --server HOST:PORT   the management server\n"
                     "  --out FILE           the parameter file to write\n"
                     "  --serial SN          the terminal's serial number (default G3D000000001)\n"
                     "  --terminal T, --merchant M   the terminal and merchant numbers to send\n"
                     "decode: prints a parameter file entry by entry as the terminal reads it, with the\n"
                     "terminal's own decoder: what it applies, skips or refuses, and where it stops.\n"
                     "  --show-secrets       print passwords instead of ****\n",
                     runTms);
