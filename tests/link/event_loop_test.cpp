// One event loop for many ports, on real pseudo-terminals: each task's wait ends on its own port's
// bytes, its time, a stop, or the port hanging up, whatever the other ports do; time waits end in
// the order of their deadlines; a task may start others.
#include "link/EventLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "link/PosixSerial.h"
#include "tests/link/LinkTestSupport.h"

namespace {

using modlink::PortIo;
using modlink::Task;

// A task that waits once for bytes on its port and keeps what the wait said.
Task<int> WaitOnce(PortIo& io, int ms, int& result) {
  result = co_await io.Readable(ms);
  co_return 0;
}

Task<int> SleepThenNote(PortIo& io, int ms, std::vector<int>& order) {
  co_await io.Sleep(ms);
  order.push_back(ms);
  co_return 0;
}

// The system's time, held still until the test lets it go: every wait that begins while it is
// held is measured from the same instant, however late a busy machine gets to begin it.
class HeldClock : public Clock {
 public:
  int64_t NowMs() override { return held_ ? start_ : start_ + (system_.NowMs() - letGo_); }
  void SleepMs(int ms) override { system_.SleepMs(ms); }
  void LetGo() {
    letGo_ = system_.NowMs();
    held_ = false;
  }

 private:
  SystemClock system_;
  const int64_t start_ = system_.NowMs();
  int64_t letGo_ = 0;
  bool held_ = true;
};

struct EventLoopTest : ::testing::Test {
  static constexpr int kPorts = 6;
  linktest::Pty ptys[kPorts];
  linktest::FixedPorts list;
  PosixSerialLibrary serial{list};
  SystemClock clock;
  bool stop = false;
  std::vector<std::unique_ptr<PortIo>> ios;

  void SetUp() override {
    for (int i = 0; i < kPorts; ++i) {
      if (!ptys[i].ok()) GTEST_SKIP() << "no pseudo-terminal can be had here";
      list.Add(i + 1, ptys[i].path());
      ASSERT_EQ(serial.Open(i + 1), 0);
      ios.push_back(std::make_unique<PortIo>(serial, clock, [this] { return stop; }));
      ios.back()->SetPort(i + 1);
    }
  }
};

TEST_F(EventLoopTest, EachWaitEndsOnItsOwnPortsBytesItsTimeOrAHangUp) {
  modlink::EventLoop loop(clock);
  std::vector<Task<int>> tasks;
  int results[kPorts];
  for (int i = 0; i < kPorts; ++i) {
    // Ports 0-2 get bytes; 3 and 4 stay silent for their short waits; 5 hangs up.
    tasks.push_back(WaitOnce(*ios[i], i == 3 || i == 4 ? 50 : 60000, results[i]));
    tasks.back().Resume();
    loop.Adopt(*ios[i]);
  }
  EXPECT_EQ(loop.waiting(), static_cast<size_t>(kPorts));
  for (int i : {0, 1, 2}) ptys[i].Send({0x41});
  ptys[5].CloseMaster();
  loop.Run();  // returns once every task has ended: none is left waiting for its minute
  for (const auto& t : tasks) EXPECT_TRUE(t.done());
  EXPECT_EQ((std::vector<int>(results, results + kPorts)), (std::vector<int>{1, 1, 1, 0, 0, -1}));
}

TEST_F(EventLoopTest, AStopEndsEveryWaitWhenTheLoopIsWoken) {
  modlink::EventLoop loop(clock);
  std::vector<Task<int>> tasks;
  int results[kPorts];
  std::vector<int> slept;
  for (int i = 0; i < kPorts; ++i) {
    tasks.push_back(i % 2 == 0 ? WaitOnce(*ios[i], 60000, results[i])
                               : SleepThenNote(*ios[i], 60000, slept));
    tasks.back().Resume();
    loop.Adopt(*ios[i]);
  }
  // The first tick sets the stop, as an interrupt's handler would, and wakes the loop.
  loop.SetTicker(10, [&] {
    stop = true;
    loop.WakeUp();
  });
  loop.Run();
  for (int i = 0; i < kPorts; i += 2) EXPECT_EQ(results[i], 0);
  EXPECT_EQ(slept.size(), 3u);
}

// The loop's time is held until the last task has begun, so that all four deadlines are counted
// from one instant; a loop held up past several of them still ends them in order.
TEST_F(EventLoopTest, TimeWaitsEndInTheOrderOfTheirDeadlines) {
  HeldClock held;
  modlink::EventLoop loop(held);
  std::vector<std::unique_ptr<PortIo>> heldIos;
  for (int i = 0; i < 4; ++i) {
    heldIos.push_back(std::make_unique<PortIo>(serial, held, [this] { return stop; }));
    heldIos.back()->SetPort(i + 1);
  }
  std::vector<int> order;
  std::vector<Task<int>> tasks;
  tasks.reserve(4);  // the callback adds one while the others are referred to by the loop
  const int lengths[] = {60, 20, 40};
  for (int i = 0; i < 3; ++i) {
    tasks.push_back(SleepThenNote(*heldIos[i], lengths[i], order));
    tasks.back().Resume();
    loop.Adopt(*heldIos[i]);
  }
  // A watched descriptor's callback adopts one more task while the loop runs: the master side
  // of port 4 becomes readable once its terminal side has written.
  loop.Watch(ptys[3].master(), [&] {
    loop.Forget(ptys[3].master());
    tasks.push_back(SleepThenNote(*heldIos[3], 30, order));
    tasks.back().Resume();
    loop.Adopt(*heldIos[3]);
    held.LetGo();
  });
  const uint8_t byte = 0x41;
  ASSERT_EQ(serial.Write(4, &byte, 1), 1);
  loop.Run();
  EXPECT_EQ(order, (std::vector<int>{20, 30, 40, 60}));
}

}  // namespace
