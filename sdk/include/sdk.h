// The terminal SDK interface: everything the application may ask of the terminal.
//
// The application includes this header and nothing else from the platform. On the terminal it is
// served by the maker's libraries; on a desktop by termsdk (sdk/desktop). Each family of operations
// has its own header under sdk/; this one gathers them.
#ifndef PAYTERM_SDK_H
#define PAYTERM_SDK_H

#include "sdk/base.h"
#include "sdk/system.h"
#include "sdk/clock.h"
#include "sdk/debug.h"
#include "sdk/ini.h"
#include "sdk/file.h"
#include "sdk/display.h"
#include "sdk/keyboard.h"
#include "sdk/card.h"
#include "sdk/printer.h"
#include "sdk/ped.h"
#include "sdk/comm.h"
#include "sdk/db.h"
#include "sdk/tms.h"
#include "sdk/ext.h"

#endif
