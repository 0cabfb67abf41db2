/*
 * Puts the program back to its start state, lowest layer first, maker last.
 */
#include "maker/reset.h"

#include "editor/line_editor.h"
#include "maker/maker_state.h"

namespace tdms {

void ResetMaker(PcMachine machine, Byte rows, bool mouse) {
  ResetEngine(machine, rows, mouse);
  InitLineEditor();
  ResetMakerState();
}

}  // namespace tdms
