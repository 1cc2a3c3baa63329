// The printed tickets: each becomes printer/NNNN.png (or NNNN-1.png, NNNN-2.png... when it is cut
// into pages) and printer/NNNN.txt in the terminal root, numbered on from the highest number
// already there, and is listed for the control socket's "tickets" command.
#ifndef TERMSDK_PRINTER_TICKETS_H
#define TERMSDK_PRINTER_TICKETS_H

#include <string>
#include <vector>

#include "printer/paper.h"

namespace termsdk::printer {

// Renders and saves one ticket. false with a reason when a file cannot be written.
bool saveTicket(const std::vector<Line>& lines, std::string* error);

// [{"id":N,"text":"...","png":"printer/NNNN.png","pages":[...]},...]: the tickets printed since
// start, oldest first ("pages" only for a ticket of more than one page), each line of a text as a
// person reads it or as drawn.
std::string ticketsJson(bool readingOrder);

// The pages printed since start, oldest first, from the first'th on (terminal-root relative PNG
// names); the window's roll takes what came out since it last looked. Counting goes on past the
// tickets the list has dropped: an index below them gives the oldest kept.
std::vector<std::string> printedPages(size_t first);
size_t printedPageCount();

}  // namespace termsdk::printer

#endif
