// The customer menu: the terminal check, the link brought up on a worker thread while the
// customer chooses and types, the chosen service, and the link taken down again.
#include "transaction/customer.h"

#include <pthread.h>
#include <sdk.h>

#include "comm/comm.h"
#include "record/transaction_record.h"
#include "transaction/card_reader.h"
#include "transaction/terminal_check.h"
#include "ui/menu.h"
#include "trace/trace.h"

namespace {

struct CustomerService {
  int choice;
  int (*run)();
  const char* name;
};
const CustomerService kServices[] = {
    {1, customerPurchase, "customerPurchase"},   {2, customerPurchaseId, "customerPurchaseId"},
    {3, customerPurchaseSubsidy, "customerPurchaseSubsidy"}, {4, customerMobileCharge, "customerMobileCharge"},
    {5, customerBalance, "customerBalance"},     {6, customerBillPayment, "customerBillPayment"},
};

}  // namespace

int customerMenuAction(int choice) {
  for (const CustomerService& s : kServices) {
    if (s.choice != choice) continue;
    int r = s.run();
    TRACE("customerMenuAction[%d]::%s[%d]", choice, s.name, r);
    return r;
  }
  return 0;
}

int customerMenu() {
  // The request's expiry field carries the card's, which the stripe holds after the number (the
  // terminal check keeps it with the card).
  expiryFromTrack2(currentTransaction.Track2, currentTransaction.ExpireDate);
  sdkDispClearScreen();
  sdkDispSetFontSize(24);
  int r = isPOSstateOK(0);
  if (r != 0) {
    TRACE("customerMenu::isPOSstateOK[%d]", r);
    return r;
  }
  pthread_t worker;
  int started = startLinkThread(&worker);
  if (started != 0 && started != RESULT_SIM_REFUSED) {
    TRACE("customerMenu::link thread not started");
    return started;
  }
  int result = showMenu(CUSTOMER_MENU_COUNT, customerMenuItems, CUSTOMER_MENU_TITLE);
  if (result > 0) result = customerMenuAction(result);
  connectionWanted = 0;
  remoteDisconnectX();
  // A refused SIM started no thread: a service chosen finds no link.
  int joined = started == 0 ? pthread_join(worker, nullptr) : 0;
  // The worker may have brought the link up after the first disconnect.
  remoteDisconnectX();
  TRACE("customerMenu::result[%d] join[%d]", result, joined);
  return joined != 0 ? -3 : result;
}
