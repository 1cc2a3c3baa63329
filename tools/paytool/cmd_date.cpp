// Converts dates between the Gregorian and the Solar Hijri calendar with the terminal's own
// calendar, for support engineers checking a receipt against a bank statement.
#include <cctype>
#include <cstdio>
#include <iostream>
#include <string>

#include "calendar/calendar.h"
#include "command.h"

namespace {

// "YYYY<sep>MM<sep>DD" exactly; false for anything else.
bool parseDate(const std::string& text, char separator, int* date) {
  // The size and separator checks come first, so the digit loop and the substr calls below stay
  // inside the string. For example, "2024-03-05" passes with '-', while "2024-3-5" (8 characters)
  // is refused.
  if (text.size() != 10 || text[4] != separator || text[7] != separator) return false;
  // Only the eight digit positions are tested. The cast to unsigned char keeps isdigit defined for
  // bytes above 0x7F, and because every position is a digit, stoi below cannot throw.
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  date[0] = std::stoi(text.substr(0, 4));
  date[1] = std::stoi(text.substr(5, 2));
  date[2] = std::stoi(text.substr(8, 2));
  return true;
}

// One conversion: the answer, or "error: ..." and false.
bool convert(bool toShamsi, const std::string& text, std::string& answer) {
  int date[6] = {0}, out[3] = {0};
  // Gregorian input must use '-' and Solar Hijri input '/', so a date written in the other
  // calendar's style is refused here.
  if (!parseDate(text, toShamsi ? '-' : '/', date)) {
    answer = std::string("error: '") + text + "' is not a date of the form " +
             (toShamsi ? "YYYY-MM-DD" : "YYYY/MM/DD");
    return false;
  }
  bool ok;
  if (toShamsi) {
    date[0] -= 2000;  // the terminal's converter takes the clock's two-digit year
    // "2024-03-05" therefore reaches the converter as {24, 3, 5}.
    ok = gregorianToShamsi(date, out);
  } else {
    ok = shamsiToGregorian(date, out);
  }
  // A refusal from either converter is reported with the range the help text gives for that
  // direction.
  if (!ok) {
    answer = "error: " + text + (toShamsi ? " is not a Gregorian date from 1900 to 2040"
                                          : " is not a Solar Hijri date from 1300 to 1500");
    return false;
  }
  char buffer[CALENDAR_TEXT_SIZE];
  // The answer uses the other calendar's separator, so a to-shamsi answer can be passed to
  // to-gregorian unchanged.
  std::snprintf(buffer, sizeof buffer, toShamsi ? "%04d/%02d/%02d" : "%04d-%02d-%02d", out[0],
                out[1], out[2]);
  answer = buffer;
  return true;
}

const char kUsage[] = "date to-shamsi|to-gregorian [DATE]   (without DATE: one date per line on stdin)";

int runDate(const std::vector<std::string>& args) {
  // Any word starting with "--" is refused before the usage check, so an unknown option gets its
  // own message rather than the usage text.
  for (const auto& a : args)
    if (a.rfind("--", 0) == 0) return paytool::unknownOption("date", a);
  if (args.empty() || args.size() > 2 || (args[0] != "to-shamsi" && args[0] != "to-gregorian")) {
    std::fprintf(stderr, "usage: paytool %s\n", kUsage);
    return 2;
  }
  bool toShamsi = args[0] == "to-shamsi";
  std::string answer;
  // With DATE given, the exit status is that one conversion's; error text goes to stdout like an
  // answer.
  if (args.size() == 2) {
    bool ok = convert(toShamsi, args[1], answer);
    std::printf("%s\n", answer.c_str());
    return ok ? 0 : 1;
  }
  int status = 0;
  std::string line;
  // Every input line gets exactly one output line, bad or empty ones included. One failure sets
  // status to 1, and later good lines do not reset it.
  while (std::getline(std::cin, line)) {
    // Drops the carriage return of CRLF input; "2024-03-05\r" would otherwise be 11 characters and
    // refused.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!convert(toShamsi, line, answer)) status = 1;
    std::printf("%s\n", answer.c_str());
  }
  return status;
}

}  // namespace

PAYTOOL_COMMAND_HELP("date", kUsage,
                     "Converts between Gregorian (YYYY-MM-DD) and Solar Hijri (YYYY/MM/DD) dates with the\n"
                     "terminal's own calendar. Exit status 1 when a date is refused.\n"
                     "  to-shamsi YYYY-MM-DD       Gregorian to Solar Hijri (1900 to 2040)\n"
                     "  to-gregorian YYYY/MM/DD    Solar Hijri to Gregorian (1300 to 1500)\n",
                     runDate);
