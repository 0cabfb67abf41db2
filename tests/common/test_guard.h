// The checks every test program runs after each test: a test fails when it
// leaves a bad free, a DOS handle open, or heap blocks it did not expect.
#pragma once

namespace tdms::testguard {

// The running test keeps heap blocks alive past its end on purpose (state
// that lives as long as the program, freed by a later test or never).
void ExpectLiveBlocks();

}  // namespace tdms::testguard
