// The Linux port list over a made-up sysfs, /dev and links folder.
#include "link/PortListLinux.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "LinkTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPlatform.h"

namespace fs = std::filesystem;

namespace {

// A machine's serial devices as folders and files.
class FakeMachine {
 public:
  FakeMachine() {
    for (const char* d : {"class/tty", "dev", "links", "devices", "char"})
      fs::create_directories(root() / d);
  }
  fs::path root() const { return dir_.path(); }
  std::string links() const { return (root() / "links").string(); }
  std::string charDir() const { return (root() / "char").string(); }
  PortSources sources() const {
    return {(root() / "class/tty").string(), (root() / "dev").string(), links(),
            (root() / "state" / "port-numbers").string(), charDir()};
  }
  std::string dev(const std::string& name) const { return (root() / "dev" / name).string(); }

  // A USB adapter: the tty's device lies below the USB device, which carries the strings.
  void AddUsb(const std::string& name, const std::string& maker, const std::string& product,
              const std::string& vid = "0403", const std::string& pid = "6001") {
    const fs::path usb = root() / "devices" / ("usb-" + name);
    Write(usb / "idVendor", vid);
    Write(usb / "idProduct", pid);
    if (!maker.empty()) Write(usb / "manufacturer", maker);
    if (!product.empty()) Write(usb / "product", product);
    AddTty(name, usb / "1-1:1.0" / name, "");
  }
  // A serial core port; type "0" is one with no UART behind it.
  void AddUart(const std::string& name, const std::string& type) {
    AddTty(name, root() / "devices" / "serial8250" / name, type);
  }
  // A class entry with no device (virtual consoles, Bluetooth serial).
  void AddBare(const std::string& name) {
    fs::create_directories(root() / "class/tty" / name);
    Write(root() / "dev" / name, "");
  }
  void Remove(const std::string& name) {
    fs::remove_all(root() / "class/tty" / name);
    fs::remove(root() / "dev" / name);
  }
  // The kernel's entry of a device number, leading to sysfs folder where.
  void AddNumber(unsigned major, unsigned minor, const fs::path& where) {
    fs::create_directories(where);
    const std::string number = std::to_string(major) + ":" + std::to_string(minor);
    fs::create_directory_symlink(where, root() / "char" / number);
  }
  // A device file of a class entry made with AddUart, with its number; empty when this user may
  // not make device files.
  std::string AddDeviceFile(const std::string& name, unsigned major, unsigned minor) {
    const fs::path node = root() / "nodes" / name;
    fs::create_directories(node.parent_path());
    if (mknod(node.c_str(), S_IFCHR | 0600, makedev(major, minor)) != 0) return {};
    AddNumber(major, minor, root() / "class/tty" / name);
    return node.string();
  }
  void Link(const std::string& name, const std::string& target) {
    fs::create_symlink(target, root() / "links" / name);
  }
  // A stable name that udev gives a device: folder is "by-id" or "by-path".
  std::string StableLink(const std::string& folder, const std::string& name,
                         const std::string& device) {
    const fs::path dir = root() / "dev" / "serial" / folder;
    fs::create_directories(dir);
    fs::create_symlink("../../" + device, dir / name);
    return (dir / name).string();
  }

 private:
  static void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
  }
  void AddTty(const std::string& name, const fs::path& device, const std::string& type) {
    fs::create_directories(device);
    const fs::path entry = root() / "class/tty" / name;
    fs::create_directories(entry);
    fs::create_directory_symlink(device, entry / "device");
    if (!type.empty()) Write(entry / "type", type);
    Write(root() / "dev" / name, "");
  }

  TempDir dir_;
};

// Lists and returns the names, or {"failed"} when the list could not be read.
std::vector<std::string> List(PortListLinux& list) {
  PortNames names;
  int count = 0;
  if (list.EnumSerialPorts(names, count) != 1) return {"failed"};
  return std::vector<std::string>(names.begin(), names.begin() + count);
}

TEST(PortList, OffersRealSerialDevicesAndPublishedLinks) {
  linktest::Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal can be had here";
  FakeMachine m;
  m.AddUsb("ttyUSB0", "FTDI", "FT232R USB UART");
  m.AddUsb("ttyACM0", "", "", "2341", "0043");
  m.AddUart("ttyS0", "4");
  m.AddUart("ttyS1", "0");   // an unused port of the serial core
  m.AddUart("ttyS10", "4");
  m.AddBare("tty1");         // a virtual console
  m.AddBare("console");
  m.AddBare("rfcomm0");
  m.AddUart("ttyS2", "4");
  fs::remove(m.dev("ttyS2"));  // no device file: nothing to open
  m.Link("sim", pty.path());
  m.Link("gone", (m.root() / "dev" / "pts-missing").string());  // its module has ended
  const std::string byId = m.StableLink("by-id", "usb-FTDI_FT232R_A1-if00-port0", "ttyUSB0");
  const std::string byPath = m.StableLink("by-path", "pci-0000:00:14.0-usb-0:1:1.0", "ttyUSB0");
  m.StableLink("by-id", "usb-gone-if00", "ttyUSB9");  // a stale link leads nowhere

  PortListLinux list(m.sources());
  // First sight: class entries in name order (numbers by value), then the links.
  const struct {
    std::string name, path, description;
  } expected[] = {
      {"COM1", m.dev("rfcomm0"), "蓝牙串口"},
      {"COM2", m.dev("ttyACM0"), "USB 串口 (2341:0043)"},
      {"COM3", m.dev("ttyS0"), "板载串口"},
      {"COM4", m.dev("ttyS10"), "板载串口"},
      {"COM5", m.dev("ttyUSB0"), "FTDI FT232R USB UART (0403:6001)"},
      {"COM6", (m.root() / "links" / "sim").string(), "模拟模块 sim，" + pty.path()},
  };
  const std::vector<std::string> names = List(list);
  ASSERT_EQ(names.size(), std::size(expected));
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(names[i], expected[i].name);
    PortInfo info;
    ASSERT_TRUE(list.FindPort(static_cast<int>(i + 1), info));
    EXPECT_EQ(info.path, expected[i].path);
    EXPECT_EQ(info.description, expected[i].description);
    EXPECT_EQ(list.Describe(names[i]), expected[i].path + " — " + expected[i].description);
  }
  PortInfo info;
  ASSERT_TRUE(list.FindPort(5, info));
  EXPECT_EQ(info.byId, byId);
  EXPECT_EQ(info.byPath, byPath);
  EXPECT_EQ(info.maker, "FTDI");
  EXPECT_EQ(info.product, "FT232R USB UART");
  ASSERT_TRUE(list.FindPort(3, info));
  EXPECT_EQ(info.byId + info.byPath + info.maker + info.product, "");
  EXPECT_FALSE(list.FindPort(7, info));
  EXPECT_EQ(list.Describe("COM7"), "");
}

// Numbers stay with their devices while they are attached; a new device takes the lowest
// number that no device has had, and a returning device gets its old number back.
TEST(PortList, NumbersStayWithTheirDevices) {
  FakeMachine m;
  PortListLinux list(m.sources());
  const struct {
    std::vector<std::string> attached;
    std::vector<std::string> names;  // in number order
    std::vector<std::string> devices;
  } steps[] = {
      {{"ttyUSB0", "ttyUSB1"}, {"COM1", "COM2"}, {"ttyUSB0", "ttyUSB1"}},
      {{"ttyUSB1"}, {"COM2"}, {"ttyUSB1"}},
      {{"ttyUSB1", "ttyUSB2"}, {"COM2", "COM3"}, {"ttyUSB1", "ttyUSB2"}},
      {{"ttyUSB0", "ttyUSB1", "ttyUSB2"},
       {"COM1", "COM2", "COM3"},
       {"ttyUSB0", "ttyUSB1", "ttyUSB2"}},
      {{"ttyACM0", "ttyUSB2"}, {"COM3", "COM4"}, {"ttyUSB2", "ttyACM0"}},
      {{}, {}, {}},
  };
  std::vector<std::string> present;
  for (size_t s = 0; s < std::size(steps); ++s) {
    SCOPED_TRACE("step " + std::to_string(s));
    for (const auto& name : present) m.Remove(name);
    for (const auto& name : steps[s].attached) m.AddUsb(name, "maker", name);
    present = steps[s].attached;
    const std::vector<std::string> names = List(list);
    EXPECT_EQ(names, steps[s].names);
    for (size_t i = 0; i < names.size() && i < steps[s].devices.size(); ++i) {
      PortInfo info;
      // The port number is the text after the first three characters.
      ASSERT_TRUE(list.FindPort(std::stoi(names[i].substr(3)), info));
      EXPECT_EQ(info.path, m.dev(steps[s].devices[i]));
    }
  }
}

// At most 255 ports, the others told as left out; once every number has been used, a new device
// takes a freed one.
TEST(PortList, HoldsAtMost255Ports) {
  linktest::Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal can be had here";
  FakeMachine m;
  for (int i = 0; i < 300; ++i) m.Link("m" + std::to_string(1000 + i), pty.path());
  PortListLinux list(m.sources());
  std::vector<std::string> names = List(list);
  ASSERT_EQ(names.size(), 255u);
  EXPECT_EQ(names.front(), "COM1");
  EXPECT_EQ(names.back(), "COM255");
  const std::vector<PortInfo> leftOut = list.LeftOut();
  ASSERT_EQ(leftOut.size(), 45u);
  EXPECT_EQ(leftOut.front().path, (m.root() / "links" / "m1255").string());
  EXPECT_EQ(leftOut.back().path, (m.root() / "links" / "m1299").string());

  fs::remove(m.root() / "links" / "m1009");  // was COM10
  for (int i = 255; i < 300; ++i) fs::remove(m.root() / "links" / ("m" + std::to_string(1000 + i)));
  m.Link("new", pty.path());
  names = List(list);
  ASSERT_EQ(names.size(), 255u);
  EXPECT_TRUE(list.LeftOut().empty());
  PortInfo info;
  ASSERT_TRUE(list.FindPort(10, info));
  EXPECT_EQ(info.path, (m.root() / "links" / "new").string());
}

// A link that is still the link that was listed but leads to another terminal now (the terminal
// it led to went, and the system gave its number to a terminal of another owner: a link to a
// link stands for that number here) is left out; a link made anew is listed again.
TEST(PortList, ALinkWhoseTerminalWasReplacedIsLeftOut) {
  linktest::Pty first, second;
  if (!first.ok() || !second.ok()) GTEST_SKIP() << "no pseudo-terminal can be had here";
  FakeMachine m;
  const std::string number = (m.root() / "pts-3").string();
  fs::create_symlink(first.path(), number);
  m.Link("jig", number);
  PortListLinux list(m.sources());
  ASSERT_EQ(List(list), std::vector<std::string>{"COM1"});
  PortInfo listed;
  ASSERT_TRUE(list.FindPort(1, listed));

  fs::remove(number);
  fs::create_symlink(second.path(), number);
  EXPECT_TRUE(List(list).empty());
  EXPECT_TRUE(List(list).empty());  // for as long as the link stays

  m.Link(".jig.new", number);  // published as the simulated module does: renamed into place
  fs::rename(m.root() / "links" / ".jig.new", m.root() / "links" / "jig");
  ASSERT_EQ(List(list), std::vector<std::string>{"COM1"});
  PortInfo now;
  ASSERT_TRUE(list.FindPort(1, now));
  EXPECT_NE(now.target, listed.target);
}

TEST(PortList, UnreadableOnlyWhenNoSourceCanBeRead) {
  FakeMachine m;
  PortSources nothing = m.sources();
  nothing.ttyClassDir = (m.root() / "no-sysfs").string();
  nothing.linksDir = (m.root() / "no-links").string();
  PortListLinux none(nothing);
  PortNames names;
  int count = 7;
  EXPECT_EQ(none.EnumSerialPorts(names, count), 0);
  EXPECT_EQ(count, 7);

  PortSources linksOnly = m.sources();
  linksOnly.ttyClassDir = nothing.ttyClassDir;
  PortListLinux some(linksOnly);
  EXPECT_EQ(some.EnumSerialPorts(names, count), 1);
  EXPECT_EQ(count, 0);

  PortSources noLinks = m.sources();
  noLinks.linksDir = nothing.linksDir;
  m.AddUart("ttyS0", "4");
  PortListLinux usual(noLinks);  // no simulated module running
  EXPECT_EQ(List(usual), std::vector<std::string>{"COM1"});
}

// The published folder offers links to serial terminals only. Everything else is skipped
// without a word, and only looked at (stat), never opened: a FIFO would hang the list.
TEST(PortList, PublishedLinksMustLeadToSerialTerminals) {
  linktest::Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal can be had here";
  FakeMachine m;
  m.AddUart("ttyS0", "4");
  const std::string tty = m.AddDeviceFile("ttyS0", 4, 64);
  // Numbers as the kernel has them: /dev/null, and the multiplexer, a tty without a device.
  m.AddNumber(1, 3, m.root() / "devices/virtual/mem/null");
  m.AddNumber(5, 2, m.root() / "devices/virtual/tty/ptmx");
  const std::string file = (m.root() / "file").string();
  std::ofstream(file) << "x";
  const std::string fifo = (m.root() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string name, target;
    bool listed;
  } rows[] = {
      {"pty", pty.path(), true},
      {"tty", tty, true},
      {"null", "/dev/null", false},
      {"ptmx", "/dev/ptmx", false},
      {"file", file, false},
      {"fifo", fifo, false},
      {"loop1", m.links() + "/loop2", false},
      {"loop2", m.links() + "/loop1", false},
      {"gone", (m.root() / "dev/pts-missing").string(), false},
  };
  std::vector<std::string> expected;
  for (const auto& row : rows) {
    if (row.target.empty()) continue;  // no device file can be made here
    m.Link(row.name, row.target);
    if (row.listed) expected.push_back(row.name);
  }
  std::vector<serialdev::Found> found;
  ASSERT_TRUE(serialdev::ListPortLinks(m.links(), m.charDir(), found));
  std::vector<std::string> names;
  for (const auto& f : found) names.push_back(f.path.substr(m.links().size() + 1));
  EXPECT_EQ(names, expected);
  if (tty.empty()) GTEST_SKIP() << "the link to a tty was left out: device files need root";
}

// The published folder lies in the user's runtime folder; without one (the variable unset, or
// not an absolute path) it is a folder of the user's own number in the temporary folder.
TEST(PortList, PublishedFolderFallsBackToTheTemporaryFolder) {
  TempDir tmp;
  const testplatform::ScopedEnv tmpdir("TMPDIR", tmp.path().c_str());
  const std::string fallback =
      (fs::path(tmp.path()) / ("tesmar-ports-" + std::to_string(getuid()))).string();
  const struct {
    const char* runtime;  // nullptr: unset
    std::string folder;
  } rows[] = {
      {"/run/user/1000", "/run/user/1000/tesmar-ports"},
      {nullptr, fallback},
      {"", fallback},
      {"run/user/1000", fallback},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.runtime ? row.runtime : "unset");
    const testplatform::ScopedEnv runtime("XDG_RUNTIME_DIR", row.runtime);
    EXPECT_EQ(DefaultPortLinksDir(), row.folder);
    EXPECT_EQ(PortSources().linksDir, row.folder);
  }
}

// The folder is read only while nobody else can put entries in it.
TEST(PortList, PublishedFolderMustBePrivate) {
  linktest::Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal can be had here";
  FakeMachine m;
  m.Link("sim", pty.path());
  const std::string links = m.links();
  const std::string elsewhere = (m.root() / "elsewhere").string();
  // A folder of another user: root gives the links folder away; anyone else finds root's own.
  const auto anothers = [&] {
    if (geteuid() != 0) return std::string("/");
    EXPECT_EQ(chown(links.c_str(), 65534, 65534), 0);
    return links;
  };
  const struct {
    const char* what;
    std::function<std::string()> make;  // gives the folder to look at
    const char* why;                    // empty: it is used
  } rows[] = {
      {"mode 0700", [&] { chmod(links.c_str(), 0700); return links; }, ""},
      {"mode 0755", [&] { chmod(links.c_str(), 0755); return links; }, ""},
      {"mode 0777", [&] { chmod(links.c_str(), 0777); return links; },
       "may be written by group or others"},
      {"mode 0775", [&] { chmod(links.c_str(), 0775); return links; },
       "may be written by group or others"},
      {"owned by another user", anothers, "belongs to another user"},
      {"a link to a private folder", [&] {
         fs::rename(links, elsewhere);
         fs::create_directory_symlink(elsewhere, links);
         return links;
       }, "is a link, not a folder"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string folder = row.make();
    const bool used = *row.why == '\0';
    std::vector<serialdev::Found> found;
    EXPECT_EQ(serialdev::ListPortLinks(folder, m.charDir(), found), used);
    EXPECT_EQ(found.size(), used ? 1u : 0u);
    std::string why;
    EXPECT_EQ(serialdev::IsPrivateFolder(folder, &why), used);
    EXPECT_EQ(why, row.why);
    chmod(links.c_str(), 0700);
    if (chown(links.c_str(), geteuid(), getegid()) != 0) ADD_FAILURE() << "folder not taken back";
  }
}

}  // namespace
