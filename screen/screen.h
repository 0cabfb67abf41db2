// The whole screen layer: state, writing, keyboard, cursor, console, mouse.
#pragma once

#include "screen/console.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/screen_state.h"
#include "screen/screen_write.h"
