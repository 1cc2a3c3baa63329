// The control socket of the emulated terminal: DIR/control.sock, one command per line, one JSON
// line per answer. Commands: key, type, touch, swipe, screen, wait, snapshot, tickets, events,
// device, clock.
#ifndef TERMSDK_FRONTENDS_CONTROL_H
#define TERMSDK_FRONTENDS_CONTROL_H

#include <string>

namespace termsdk::control {

// Runs one command line and returns its answer (a JSON object, no newline). Every answer has
// "ok"; a refused command has "error" saying why.
std::string execute(const std::string& line);

// The printer answers the "tickets" command: it registers a function that returns the JSON array
// of the tickets printed since start ([{"id":N,"text":"...","png":"printer/NNNN.png"},...]).
// Until one is registered the answer is an empty list.
using TicketsSource = std::string (*)();
void setTicketsSource(TicketsSource source);

// The socket server, on its own thread.
bool startServer(const std::string& socketPath);
void stopServer();

// Client side (paytool): sends one command line to the socket and reads one answer line.
// false with a reason when the socket cannot be reached or gives no answer.
bool sendCommand(const std::string& socketPath, const std::string& line, std::string* answer,
                 std::string* error);

}  // namespace termsdk::control

#endif
