// The control socket of the emulated terminal: DIR/control.sock, one command per line, one JSON
// line per answer. Commands: key, type, touch, swipe, screen, wait, snapshot, tickets, events,
// device, clock. screen, wait and tickets give texts as a person reads them; "--drawn" after the
// command gives them in drawn order.
#ifndef TERMSDK_FRONTENDS_CONTROL_H
#define TERMSDK_FRONTENDS_CONTROL_H

#include <string>

namespace termsdk::control {

// Runs one command line and returns its answer (a JSON object, no newline). Every answer has
// "ok"; a refused command has "error" saying why.
std::string execute(const std::string& line);

// The printer answers the "tickets" command: it registers a function that returns the JSON array
// of the tickets printed since start ([{"id":N,"text":"...","png":"printer/NNNN.png"},...]),
// each line as a person reads it (readingOrder) or as drawn. Until one is registered the answer
// is an empty list.
using TicketsSource = std::string (*)(bool readingOrder);
void setTicketsSource(TicketsSource source);

// The longest a "wait" may wait.
inline constexpr int kMaxWaitMs = 600000;

// The socket server, on its own thread. stopServer() answers every client and joins its thread.
bool startServer(const std::string& socketPath);
void stopServer();
// True once stopServer() has begun: a command that waits gives up and answers.
bool serverStopping();

// Client side (paytool): sends one command line to the socket and reads one answer line.
// false with a reason when the socket cannot be reached or gives no answer within timeoutMs
// (0: answerTimeoutMs(line)).
bool sendCommand(const std::string& socketPath, const std::string& line, std::string* answer,
                 std::string* error, int timeoutMs = 0);
// How long a client waits for the answer to a command: the command's own time ("wait"'s MS)
// and a margin for the keys to settle.
int answerTimeoutMs(const std::string& line);

}  // namespace termsdk::control

#endif
