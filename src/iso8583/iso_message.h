// The owner of one ISO message: its values are freed when the owner goes out of scope, on every
// way out of the code that built or read it. The terminal, the acquirer simulator, paytool and the
// tests all hold their messages in it; nobody calls isoMsgFree by hand.
#ifndef PAYTERM_ISO8583_ISO_MESSAGE_H
#define PAYTERM_ISO8583_ISO_MESSAGE_H

#include <cstddef>

#include "iso8583/iso8583.h"

class IsoMessage {
 public:
  // Heap mode: every value is its own allocation.
  IsoMessage() { isoMsgInit(nullptr, 0, &msg_); }
  // Arena mode: values are carved out of the caller's arena, which must outlive the message.
  IsoMessage(void* arena, std::size_t arenaSize) { isoMsgInit(arena, arenaSize, &msg_); }
  ~IsoMessage() { isoMsgFree(&msg_); }
  IsoMessage(const IsoMessage&) = delete;
  IsoMessage& operator=(const IsoMessage&) = delete;

  IsoMsg* get() { return &msg_; }
  const IsoMsg* get() const { return &msg_; }
  IsoMsg& operator*() { return msg_; }
  const IsoMsg& operator*() const { return msg_; }
  IsoMsg* operator->() { return &msg_; }
  const IsoMsg* operator->() const { return &msg_; }

 private:
  IsoMsg msg_;
};

#endif
