/*
 * Resets the screen first, then the line editor's module state.
 */
#include "editor/reset.h"

#include "editor/line_editor.h"

namespace tdms {

void ResetEditor(PcMachine machine, Byte rows, bool mouse) {
  ResetScreen(machine, rows, mouse);
  InitLineEditor();
}

}  // namespace tdms
