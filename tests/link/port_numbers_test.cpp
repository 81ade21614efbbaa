// The COM numbers kept from run to run: a fresh PortNumbers over the same file is a new start
// of the program.
#include "link/PortNumbers.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "link/PortList.h"
#include "link/PortListLinux.h"
#include "tests/support/TempDir.h"

namespace {

using Ids = std::vector<std::string>;
using Numbers = std::vector<int>;

class NumbersFile : public ::testing::Test {
 protected:
  TempDir dir;
  // Below a folder that does not exist yet: the store makes it.
  const std::string file = dir.path() + "state/tesmar/port-numbers";

  std::string Text() {
    std::stringstream s;
    s << std::ifstream(file, std::ios::binary).rdbuf();
    return s.str();
  }
  void Put(const std::string& text) {
    PortNumbers(file).Assign({});  // makes the folder
    std::ofstream(file, std::ios::binary) << text;
  }
};

TEST_F(NumbersFile, DevicesKeepTheirNumbersAcrossStarts) {
  const struct {
    Ids attached;
    Numbers numbers;
  } runs[] = {
      {{"A", "B"}, {1, 2}},            // two new devices
      {{"B", "A"}, {2, 1}},            // the same devices again, listed the other way round
      {{"B"}, {2}},                    // A gone ...
      {{"C", "B"}, {3, 2}},            // ... and its number is not handed out
      {{"A", "B", "C", "D"}, {1, 2, 3, 4}},  // A back with its number
      {{}, {}},
      {{"D"}, {4}},
  };
  for (size_t r = 0; r < std::size(runs); ++r) {
    SCOPED_TRACE("run " + std::to_string(r));
    PortNumbers numbers(file);  // a new start of the program reads the file
    EXPECT_EQ(numbers.Assign(runs[r].attached), runs[r].numbers);
    EXPECT_EQ(numbers.Assign(runs[r].attached), runs[r].numbers);  // a refresh changes nothing
  }
  EXPECT_NE(Text().find("1 A\n2 B\n3 C\n4 D\n"), std::string::npos) << Text();
}

TEST_F(NumbersFile, CorruptOrUnreadableFileIsIgnoredAndRewritten) {
  const std::string corrupt[] = {
      "1 A\nrubbish\n",           // a line of another form
      "0 A\n",                    // numbers start at 1
      "256 A\n",                  // and end at 255
      "01 A\n",
      "1 A\n1 B\n",               // a number held twice
      "1 A\n2 A\n",               // a device with two numbers
      "1 \n",                     // no identity
      std::string(300 * 1024, '#'),  // far too large
  };
  for (const std::string& text : corrupt) {
    SCOPED_TRACE(text.substr(0, 20));
    Put(text);
    EXPECT_EQ(PortNumbers(file).Assign({"B", "C"}), (Numbers{1, 2}));  // handed out afresh
    EXPECT_EQ(PortNumbers(file).Assign({"C"}), (Numbers{2}));         // and kept from now on
  }
  // Unreadable: a folder where the file should be.
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  EXPECT_EQ(PortNumbers(file).Assign({"X"}), (Numbers{1}));
}

TEST_F(NumbersFile, TheNextStartRemovesWhatAKilledSaveLeft) {
  PortNumbers(file).Assign({"A"});
  const std::string leftover = dir.path() + "state/tesmar/.port-numbers.saving";
  std::ofstream(leftover, std::ios::binary) << "1 A\n2 ";
  const std::string before = Text();
  EXPECT_EQ(PortNumbers(file).Assign({"A"}), (Numbers{1}));  // nothing new: nothing is saved
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_EQ(Text(), before);
}

TEST_F(NumbersFile, CorruptFileIsRewrittenEvenWithoutDevices) {
  Put("garbage\n");
  PortNumbers(file).Assign({});
  std::map<std::string, int> table{{"x", 1}};
  EXPECT_TRUE(PortNumbers::Parse(Text(), table));
  EXPECT_TRUE(table.empty());
}

TEST(PortNumbersText, RoundTrips) {
  const std::map<std::string, int> table{
      {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0", 3},
      {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0", 1},
      {"link:sim module", 255},  // an identity may hold blanks
  };
  std::map<std::string, int> back;
  ASSERT_TRUE(PortNumbers::Parse(PortNumbers::Format(table), back));
  EXPECT_EQ(back, table);
  // CR LF line ends, blank and comment lines read the same.
  ASSERT_TRUE(PortNumbers::Parse("# c\r\n\r\n7 x\r\n", back));
  EXPECT_EQ(back, (std::map<std::string, int>{{"x", 7}}));
}

// Every number held: a new device takes the lowest number that no attached device holds, and
// the device that held it loses it; with all 255 attached there is none left.
TEST_F(NumbersFile, FullTableOfNumbers) {
  Ids all;
  for (int i = 1; i <= kMaxPorts; ++i) all.push_back("d" + std::to_string(i));
  PortNumbers(file).Assign(all);

  Ids some(all.begin() + 2, all.end());  // d1 and d2 are away
  some.push_back("new");
  const Numbers got = PortNumbers(file).Assign(some);
  EXPECT_EQ(got.back(), 1);
  EXPECT_EQ(got.front(), 3);
  // d2 kept its number while away; d1 finds every number held and takes 1 back from "new".
  EXPECT_EQ(PortNumbers(file).Assign({"d1", "d2"}), (Numbers{1, 2}));

  Ids crowd = all;
  crowd.push_back("one too many");
  const Numbers crowded = PortNumbers(std::string()).Assign(crowd);
  EXPECT_EQ(crowded.back(), 0);
  EXPECT_EQ(crowded[kMaxPorts - 1], kMaxPorts);
}

// Two programs of the user at once (the window and tesmar-cli): each takes what the other gave
// from the file, and neither writes over the other's numbers.
TEST_F(NumbersFile, TwoProgramsShareTheFile) {
  PortNumbers window(file), cli(file);
  EXPECT_EQ(window.Assign({"A"}), (Numbers{1}));
  EXPECT_EQ(cli.Assign({"A", "B"}), (Numbers{1, 2}));  // B is COM2 for the script
  EXPECT_EQ(window.Assign({"A", "C"}), (Numbers{1, 3}));
  EXPECT_EQ(cli.Assign({"B"}), (Numbers{2}));
  EXPECT_EQ(PortNumbers(file).Assign({"C", "B", "A"}), (Numbers{3, 2, 1}));

  // The file removed meanwhile: the numbers a running program knows are kept and written again.
  std::filesystem::remove(file);
  EXPECT_EQ(cli.Assign({"B"}), (Numbers{2}));
  EXPECT_EQ(PortNumbers(file).Assign({"D", "C", "B", "A"}), (Numbers{4, 3, 2, 1}));
}

// Processes that number devices at the same time: every device keeps the number it was given,
// and no two hold one.
TEST_F(NumbersFile, ProcessesAtOnceLoseNoNumber) {
  PortNumbers(file).Assign({});
  constexpr int kProcesses = 4, kDevices = 12;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      PortNumbers numbers(file);
      Ids mine;
      for (int d = 0; d < kDevices; ++d) {
        mine.push_back("p" + std::to_string(p) + "d" + std::to_string(d));
        numbers.Assign(mine);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
  }
  std::map<std::string, int> table;
  ASSERT_TRUE(PortNumbers::Parse(Text(), table));
  EXPECT_EQ(table.size(), static_cast<size_t>(kProcesses * kDevices));
}

TEST(PortNumbersStore, WithoutAFileNumbersLastForTheObjectOnly) {
  PortNumbers numbers;
  EXPECT_EQ(numbers.Assign({"A", "B"}), (Numbers{1, 2}));
  EXPECT_EQ(numbers.Assign({"B"}), (Numbers{2}));
  EXPECT_EQ(PortNumbers().Assign({"B"}), (Numbers{1}));
}

TEST(StableIdentity, LikeWindowsTiesItsComNumbers) {
  const std::string id = "/dev/serial/by-id/usb-x", path = "/dev/serial/by-path/pci-usb-0:1";
  const struct {
    const char* what;
    std::string serial, byId, byPath, identity;
    std::string expected;
  } cases[] = {
      {"USB with a serial number", "A1", id, path, "tty:/sys/x", id},
      {"USB without one", "", id, path, "tty:/sys/x", path},
      {"only a by-id name", "", id, "", "tty:/sys/x", id},
      {"no udev names", "A1", "", "", "tty:/sys/x", "tty:/sys/x"},
      {"a published link", "", "", "", "link:sim", "link:sim"},
  };
  for (const auto& c : cases) {
    serialdev::Found f;
    f.serialNumber = c.serial;
    f.byId = c.byId;
    f.byPath = c.byPath;
    f.identity = c.identity;
    EXPECT_EQ(StableIdentity(f), c.expected) << c.what;
  }
}

}  // namespace
