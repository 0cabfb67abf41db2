// Keyboard input, key stuffing, the break key, tone and pause. Waiting for a
// key is the host's present-and-wait (Host::Idle): it costs no processor
// time.
#pragma once

#include <string>

#include "util/types.h"

namespace tdms {

// Break state.
extern bool BreakEnabled;   // a break key press is acted on
extern bool BreakPending;   // set by the break routine
// Wait passes per millisecond, measured at start-up against the tick.
extern Word LoopsPerMs;

// True when a key word is waiting; does not remove it.
bool KeyWaiting();
// Waits for a key (idling the host) and returns its key word unchanged.
// With no host installed nothing can ever arrive: it returns 0 then
// instead of waiting forever.
Word NextKeyWord();
// The idle call of every loop that waits for input: the host presents the
// screen and sleeps until input has been delivered. False when no host is
// installed (nothing can ever arrive then).
bool IdleCall();
// Appends w to the type-ahead buffer; dropped when it is full.
void QueueKey(Word w);
// Appends the first 15 characters of s as keys with scan code 0.
void QueueKeys(const std::string& s);
// Acts on BreakPending: drains the keyboard, echoes "^C" and ends the
// program through the DOS break interrupt (exit code 255).
void ServiceBreak();
// The routine hooked on the keyboard-break interrupt.
void BreakRoutine();
// Hooks BreakRoutine on the keyboard-break vector, keeping the previous one
// (put back at program exit).
void HookBreakKey();
// Starts the speaker at hz (nothing at 18 Hz or below); stops it.
void ToneOn(Word hz);
void ToneOff();
// Presents the screen and waits ms milliseconds on the host clock; reads
// no keys. 0 returns at once.
void Pause(Word ms);
// Measures LoopsPerMs against the tick (part of ResetScreenLayer).
void CalibrateDelay();

// The insert-state bit (bit 7) of the BIOS keyboard flags.
bool InsertStateOn();
void SetInsertState(bool on);

// Puts the settings and state of this file back to their start values.
void ResetKeyboardSettings();

}  // namespace tdms
