// Terminal parameters from the management server: fetch a parameter set into the file the terminal
// reads, and decode such a file the way the terminal will.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "command.h"
#include "tms/tms_wire.h"

namespace tms = termsdk::tms;

namespace {

const char kUsage[] =
    "tms fetch --server HOST:PORT --out FILE [--serial SN] [--terminal T] [--merchant M] | tms decode FILE";

// Passwords are shown as "****" unless asked for.
const std::set<std::string> kSecretLabels = {"03000015", "03000017", "03000036", "05000001", "05000004", "06000026"};

int fetchCommand(const std::vector<std::string>& args) {
  std::map<std::string, std::string> opts = {{"serial", "G3D000000001"}};
  for (size_t i = 1; i < args.size(); i += 2) {
    if (args[i].rfind("--", 0) != 0 || i + 1 >= args.size()) {
      std::fprintf(stderr, "usage: paytool %s\n", kUsage);
      return 2;
    }
    static const std::set<std::string> kKnown = {"--server", "--out", "--serial", "--terminal", "--merchant"};
    if (!kKnown.count(args[i])) return paytool::unknownOption("tms fetch", args[i]);
    opts[args[i].substr(2)] = args[i + 1];
  }
  std::string server = opts["server"], out = opts["out"];
  size_t colon = server.rfind(':');
  if (server.empty() || out.empty() || colon == std::string::npos) {
    std::fprintf(stderr, "usage: paytool %s\n", kUsage);
    return 2;
  }
  int port = std::atoi(server.substr(colon + 1).c_str());
  tms::FetchRequest request{opts["serial"], opts["terminal"], opts["merchant"]};
  std::vector<tms::Param> params;
  std::string reason, file;
  if (!tms::fetch(server.substr(0, colon), port, request, 10000, params, reason)) {
    std::fprintf(stderr, "paytool: %s\n", reason.c_str());
    return 1;
  }
  if (!tms::buildParamFile(params, file, reason)) {
    std::fprintf(stderr, "paytool: %s\n", reason.c_str());
    return 1;
  }
  // Written beside the target and renamed over it, so a reader never sees half a file.
  std::string temporary = out + ".part";
  {
    std::ofstream f(temporary, std::ios::binary | std::ios::trunc);
    f.write(file.data(), static_cast<std::streamsize>(file.size()));
    if (!f.flush()) {
      std::fprintf(stderr, "paytool: cannot write %s\n", temporary.c_str());
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), out.c_str()) != 0) {
    std::fprintf(stderr, "paytool: cannot write %s\n", out.c_str());
    std::remove(temporary.c_str());
    return 1;
  }
  std::printf("%zu parameters, %zu bytes written to %s\n", params.size(), file.size(), out.c_str());
  return 0;
}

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
  int declared = 0;
  std::vector<tms::FileEntry> entries;
  std::string stop;
  if (!tms::readParamFile(file, declared, entries, stop)) {
    std::printf("%s: %zu bytes, shorter than the %zu the terminal needs: refused\n", path.c_str(), file.size(),
                tms::kTableOffset);
    return 1;
  }
  std::printf("%s: %zu bytes, %d entries declared", path.c_str(), file.size(), declared);
  if (file.size() > tms::kParamFileLimit) std::printf(" (the terminal reads only the first %zu bytes)", tms::kParamFileLimit);
  std::printf("\n");
  for (const auto& e : entries) {
    const tms::ParamRule* rule = tms::findParamRule(e.label);
    std::string value = !secrets && kSecretLabels.count(e.label) ? "****" : e.value;
    std::string note;
    if (!rule) {
      note = " (unknown label: ignored)";
    } else {
      int n = static_cast<int>(e.value.size());
      if (n < rule->minLength || n > rule->maxLength)
        note = " (skipped: " + std::string(rule->name) + " takes " + std::to_string(rule->minLength) +
               (rule->minLength == rule->maxLength ? "" : " to " + std::to_string(rule->maxLength)) + " characters)";
      else if (!rule->applied)
        note = " (traced only)";
    }
    std::printf("%3d %s %-30s \"%s\"%s\n", e.index, e.label.c_str(), rule ? rule->name : "?", value.c_str(),
                note.c_str());
  }
  if (!stop.empty()) std::printf("decoding stops: %s\n", stop.c_str());
  return 0;
}

int runTms(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "fetch") return fetchCommand(args);
  if (!args.empty() && args[0] == "decode") return decodeCommand(args);
  std::fprintf(stderr, "usage: paytool %s\n", kUsage);
  return 2;
}

}  // namespace

PAYTOOL_COMMAND_HELP("tms", kUsage,
                     "fetch: asks the management server for the terminal's parameters and writes the file\n"
                     "the terminal reads (TmsDownAppParam).\n"
                     "  --server HOST:PORT   the management server\n"
                     "  --out FILE           the parameter file to write\n"
                     "  --serial SN          the terminal's serial number (default G3D000000001)\n"
                     "  --terminal T, --merchant M   the terminal and merchant numbers to send\n"
                     "decode: prints a parameter file entry by entry as the terminal reads it.\n"
                     "  --show-secrets       print passwords instead of ****\n",
                     runTms);
