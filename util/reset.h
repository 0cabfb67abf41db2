// One reset per layer. Each gives the module state of its layer the start
// values it has when the program is loaded, after calling the reset of the
// layer below; programs, the library's start calls, the soak and the test
// fixtures start through them, so that one run never leaks into the next.
// The layers' start-ups (ScreenStartup and its kin) run afterwards, as the
// program runs them.
#pragma once

namespace tdms {

// A fresh heap of the default budget and the command key tables' setting.
void ResetUtil();

}  // namespace tdms
