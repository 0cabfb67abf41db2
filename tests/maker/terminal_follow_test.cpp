// The maker followed through the terminal writer: at every wait for input
// the screen a terminal would show is the emulated screen, cell for cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maker_fixture.h"
#include "platform/pc_frame.h"
#include "platform/terminal_output.h"
#include "platform/virtual_terminal.h"

namespace tdms {
namespace {

class TerminalFollowTest : public MakerTest {
 protected:
  void Follow() {
    InitTerminalWriter(writer, TerminalCaps{});
    host.onWait = [this](HeadlessHost&) {
      // The kept frame, as the terminal host presents it: only the rows
      // written since the last wait are read; it must equal a full compose.
      TerminalFrame frame;
      ComposePcFrame(kept, frame, true);
      std::string out;
      RenderFrame(writer, frame, out);
      terminal.Feed(out);
      std::vector<Word> cells;
      TerminalFrame full;
      ComposePcFrame(cells, full, true);
      EXPECT_EQ(kept.cells, cells);
      ExpectShows(terminal, cells, full.columns, full.rows);
      ++waits;
    };
  }
  TerminalWriter writer;
  PcFrameComposer kept;
  VirtualTerminal terminal{80, 25};
  int waits = 0;
};

TEST_F(TerminalFollowTest, BuildingATwoLevelMenuShowsExactlyOnTheTerminal) {
  Follow();
  host.Key(keys::Ctrl('i')).TypeText("File").Key(keys::kEnter);
  host.TypeText("Open files").Key(keys::kEnter);
  host.Key(keys::Ctrl('s'));
  host.Key(keys::Ctrl('i')).TypeText("Open").Key(keys::kEnter);
  host.TypeText("Open a file").Key(keys::kEnter);
  host.Key(keys::Ctrl('i')).TypeText("Save").Key(keys::kEnter);
  host.TypeText("Save it").Key(keys::kEnter);
  host.Key(keys::Ctrl('e')).Key(keys::Ctrl('y')).TypeText("Save as").Key(keys::kEnter);
  AbandonAndExpectExit();
  EXPECT_GT(waits, 20);
}

}  // namespace
}  // namespace tdms
