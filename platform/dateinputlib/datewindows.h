#pragma once

// The windows of the date-input library, one file each, for its entry points and its tests. The
// keyboard-entry windows carry a keypad so that they can be used with the mouse alone.
#include "platform/dateinputlib/calendarwindow.h"
#include "platform/dateinputlib/datewindow.h"
#include "platform/dateinputlib/eraentrywindow.h"
#include "platform/dateinputlib/monthwindow.h"
#include "platform/dateinputlib/westernentrywindow.h"
