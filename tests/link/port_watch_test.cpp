// The port watch: what udev's and inotify's events mean for the port list, and the watch on a
// folder of published ports that comes, fills, empties and goes.
#include "link/PortWatchLinux.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using Kind = PortWatch::Change::Kind;
using Change = PortWatch::Change;

std::string Show(const std::optional<Change>& c) {
  if (!c) return "-";
  const char* kinds[] = {"added", "removed", "changed"};
  return std::string(kinds[static_cast<int>(c->kind)]) + " " + c->device;
}

TEST(UdevEvent, TtyDevicesThatArePortsComeAndGo) {
  struct Case {
    std::map<std::string, std::string> event;
    const char* want;
  };
  const std::string usb = "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0";
  const Case cases[] = {
      {{{"ACTION", "add"}, {"SUBSYSTEM", "tty"}, {"DEVNAME", "/dev/ttyUSB0"}, {"DEVPATH", usb},
        {"ID_SERIAL", "FTDI_FT232R_A1"}},
       "added /dev/ttyUSB0"},
      {{{"ACTION", "remove"}, {"SUBSYSTEM", "tty"}, {"DEVNAME", "/dev/ttyACM1"},
        {"DEVPATH", "/devices/pci0000:00/usb1/1-3/1-3:1.0/tty/ttyACM1"}},
       "removed /dev/ttyACM1"},
      // The kernel's own events name the node without /dev.
      {{{"ACTION", "add"}, {"SUBSYSTEM", "tty"}, {"DEVNAME", "ttyS4"},
        {"DEVPATH", "/devices/pnp0/00:05/tty/ttyS4"}},
       "added /dev/ttyS4"},
      {{{"ACTION", "move"}, {"SUBSYSTEM", "tty"}, {"DEVNAME", "/dev/ttyUSB1"}, {"DEVPATH", usb}},
       "changed /dev/ttyUSB1"},
      // Bluetooth serial is virtual, and a port all the same.
      {{{"ACTION", "add"}, {"SUBSYSTEM", "tty"}, {"DEVNAME", "/dev/rfcomm0"},
        {"DEVPATH", "/devices/virtual/tty/rfcomm0"}},
       "added /dev/rfcomm0"},
      // Virtual consoles and the like are no ports.
      {{{"ACTION", "add"}, {"SUBSYSTEM", "tty"}, {"DEVNAME", "/dev/tty7"},
        {"DEVPATH", "/devices/virtual/tty/tty7"}},
       "-"},
      {{{"ACTION", "remove"}, {"SUBSYSTEM", "tty"}, {"DEVNAME", "/dev/ptmx"},
        {"DEVPATH", "/devices/virtual/tty/ptmx"}},
       "-"},
      // The same device staying: nothing to list again.
      {{{"ACTION", "change"}, {"SUBSYSTEM", "tty"}, {"DEVNAME", "/dev/ttyUSB0"}, {"DEVPATH", usb}},
       "-"},
      {{{"ACTION", "bind"}, {"SUBSYSTEM", "tty"}, {"DEVNAME", "/dev/ttyUSB0"}, {"DEVPATH", usb}},
       "-"},
      // Another subsystem, no node, no action.
      {{{"ACTION", "add"}, {"SUBSYSTEM", "usb"}, {"DEVNAME", "/dev/bus/usb/001/007"},
        {"DEVPATH", "/devices/pci0000:00/usb1/1-2"}},
       "-"},
      {{{"ACTION", "add"}, {"SUBSYSTEM", "tty"}, {"DEVPATH", usb}}, "-"},
      {{{"SUBSYSTEM", "tty"}, {"DEVNAME", "/dev/ttyUSB0"}, {"DEVPATH", usb}}, "-"},
      {{}, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(Show(portwatch::DecodeUdevEvent(c.event)), c.want);
  }
}

TEST(LinkEvent, LinksComingAndGoingButNotHiddenOnes) {
  EXPECT_EQ(Show(portwatch::DecodeLinkEvent("/run/p/", IN_CREATE, "jig")), "added /run/p/jig");
  EXPECT_EQ(Show(portwatch::DecodeLinkEvent("/run/p", IN_MOVED_TO, "jig")), "added /run/p/jig");
  EXPECT_EQ(Show(portwatch::DecodeLinkEvent("/run/p", IN_DELETE, "jig")), "removed /run/p/jig");
  EXPECT_EQ(Show(portwatch::DecodeLinkEvent("/run/p", IN_MOVED_FROM, "jig")), "removed /run/p/jig");
  EXPECT_EQ(Show(portwatch::DecodeLinkEvent("/run/p", IN_CREATE, ".jig.123")), "-");
  EXPECT_EQ(Show(portwatch::DecodeLinkEvent("/run/p", IN_ATTRIB, "jig")), "-");
}

// Waits (at most a few seconds) until changes come, and takes them all.
std::vector<std::string> Next(PortWatch& watch) {
  std::vector<std::string> seen;
  for (int i = 0; i < 3 && seen.empty(); ++i) {
    watch.Wait(3000);
    for (const Change& c : watch.TakeChanges()) seen.push_back(Show(c));
  }
  return seen;
}

// The folder of published ports is not there at first; it comes, links come and go, and it goes
// and comes again. Every step is seen through the descriptor, without looking at the folder.
TEST(PortWatchLinux, FollowsThePortsFolderFromItsComingToItsGoing) {
  TempDir dir;
  const std::string folder = dir.path() + "ports";
  PortWatchLinux watch(folder, false);
  ASSERT_TRUE(watch.ok()) << watch.why();
  EXPECT_TRUE(watch.TakeChanges().empty());
  EXPECT_FALSE(watch.Wait(0));

  fs::create_directory(folder);
  EXPECT_EQ(Next(watch), std::vector<std::string>{"changed " + folder});
  fs::create_symlink("/dev/null", folder + "/.jig.1");
  fs::rename(folder + "/.jig.1", folder + "/jig");  // as the simulated module publishes
  EXPECT_EQ(Next(watch), std::vector<std::string>{"added " + folder + "/jig"});

  // The descriptor polls readable while changes wait.
  fs::remove(folder + "/jig");
  pollfd p{static_cast<int>(watch.WaitHandle()), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 3000), 1);
  EXPECT_EQ(Next(watch), std::vector<std::string>{"removed " + folder + "/jig"});

  fs::remove(folder);
  EXPECT_EQ(Next(watch), std::vector<std::string>(2, "changed " + folder));
  fs::create_directory(folder);
  EXPECT_EQ(Next(watch), std::vector<std::string>{"changed " + folder});
  fs::create_symlink("/dev/null", folder + "/again");
  EXPECT_EQ(Next(watch), std::vector<std::string>{"added " + folder + "/again"});
}

// Takes changes until the one wanted comes (or the waits give up); all that were seen.
std::vector<std::string> Until(PortWatch& watch, const std::string& wanted) {
  std::vector<std::string> seen;
  for (int i = 0; i < 5; ++i) {
    for (const std::string& c : Next(watch)) seen.push_back(c);
    if (std::find(seen.begin(), seen.end(), wanted) != seen.end()) break;
  }
  return seen;
}

bool Has(const std::vector<std::string>& seen, const std::string& change) {
  return std::find(seen.begin(), seen.end(), change) != seen.end();
}

// The folder above the ports' folder (the user's runtime folder) is removed at log-out and made
// again at the next log-in: the watch follows the path again, however much of it went.
TEST(PortWatchLinux, FollowsThePortsFolderAgainWhenTheFoldersAboveComeBack) {
  TempDir dir;
  for (const std::string gone : {"run", "run/user"}) {
    SCOPED_TRACE(gone);
    const std::string runtime = dir.path() + "run/user/1000";
    const std::string folder = runtime + "/ports";
    fs::create_directories(folder);
    PortWatchLinux watch(folder, false);
    ASSERT_TRUE(watch.ok()) << watch.why();
    fs::create_symlink("/dev/null", folder + "/first");
    EXPECT_EQ(Next(watch), std::vector<std::string>{"added " + folder + "/first"});

    fs::remove_all(dir.path() + gone);
    EXPECT_TRUE(Has(Next(watch), "changed " + folder));
    fs::create_directories(runtime);
    EXPECT_FALSE(Next(watch).empty());  // the runtime folder came: the list may be read again
    fs::create_directory(folder);
    EXPECT_TRUE(Has(Until(watch, "changed " + folder), "changed " + folder));
    fs::create_symlink("/dev/null", folder + "/again");
    EXPECT_TRUE(Has(Until(watch, "added " + folder + "/again"), "added " + folder + "/again"));
    fs::remove_all(dir.path() + "run");
  }
}

// A published link to a pseudo-terminal goes when its terminal goes (its owner killed without
// removing the link): the link names nothing now, and may lead to another terminal later.
TEST(PortWatchLinux, ALinkGoesWhenItsTerminalGoes) {
  TempDir dir;
  const std::string folder = dir.path() + "ports";
  fs::create_directory(folder);
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  PortWatchLinux watch(folder, false);  // after the terminal came
  fs::create_symlink(ptsname(master), folder + "/jig");
  fs::create_symlink("/dev/null", folder + "/other");
  EXPECT_EQ(Until(watch, "added " + folder + "/other"),
            (std::vector<std::string>{"added " + folder + "/jig", "added " + folder + "/other"}));
  close(master);
  EXPECT_EQ(Next(watch), std::vector<std::string>{"removed " + folder + "/jig"});
}

TEST(PortWatchLinux, AWakeUpEndsAWaitOfAnotherThread) {
  TempDir dir;
  PortWatchLinux watch(dir.path() + "ports", false);
  std::thread waker([&watch] { watch.Wake(); });
  EXPECT_TRUE(watch.Wait(-1));
  waker.join();
  EXPECT_TRUE(watch.TakeChanges().empty());
  EXPECT_FALSE(watch.Wait(0));  // taken: the wake-up is over
}

}  // namespace
