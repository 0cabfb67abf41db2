/*
 * Puts the engine's modules at their start values, then starts them from the screen upward;
 * PrepareMenuScreen calls ResetEngine before StartEngine, so InitMenuEngine runs in both.
 */
#include "engine/reset.h"

#include "effects/window_effects.h"
#include "engine/library_io.h"
#include "engine/menu_choice.h"
#include "engine/menu_model.h"
#include "engine/replace_file.h"

namespace tdms {

void ResetEngine(PcMachine machine, Byte rows, bool mouse) {
  ResetEffects(machine, rows, mouse);
  InitMenuEngine();
  InitMenuChoiceDefaults();
  InitLibraryIo();
  InitReplaceFile();
}

void StartEngine() {
  StartScreen();
  InitWindowEffects();
  InitMenuEngine();
  InitMenuChoice();
}

}  // namespace tdms
