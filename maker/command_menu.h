// The maker's own command menu: a bar of four pull-downs (Global, Submenu,
// Item, File) with their nested submenus, built with the engine's
// construction calls, and the display hook that shows the current setting
// values at the right end of the command texts.
#pragma once

#include <string>

#include "util/types.h"

namespace tdms {

// Builds CommandMenu in the colours and help row InitMaker chose, starts
// every submenu on its first item, gives it its window modes and delay and
// puts it in the empty and written states. False, with CommandMenu nil and
// nothing left allocated, when the engine ran out of memory on the way (the
// engine's status is read and cleared then).
bool BuildCommandMenu();

// The command menu's display hook: by the low byte of key, the value of the
// setting that item shows is copied over the last characters of text, so
// that it ends where text ends; text keeps its length. A value longer than
// text is cut to its first characters, as many as text has. Other items'
// texts come back unchanged.
std::string CommandDisplay(const std::string& text, LongInt key);

}  // namespace tdms
