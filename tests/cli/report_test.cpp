// What the tool prints stays valid JSON whatever bytes a device or module gives, and columns
// line up with Chinese text in them. A failure says what to try and what may have happened, and
// its JSON is the same in every language.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "link/Json.h"
#include "cli/QueuedWriter.h"
#include "cli/Report.h"
#include "cli/Runner.h"
#include "res/Texts.h"

namespace {

// A writer whose reader stops: each write waits until the test opens the gate.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  std::string written;
  bool fail = false;

  cli::QueuedWriter::Writer Writer() {
    return [this](std::string_view text, std::string& reason) {
      std::unique_lock<std::mutex> lock(mutex);
      opened.wait(lock, [this] { return open; });
      if (fail) {
        reason = "broken pipe";
        return false;
      }
      written += text;
      return true;
    };
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    opened.notify_all();
  }
};

// The queue takes texts while its reader takes nothing, without waiting, up to its room; then
// it ends with a reason, and what it took is still written, in order, once the reader is back.
// A write that fails ends it as well, and nothing more is taken.
TEST(QueuedWriter, TakesTextsWhileTheReaderStallsUpToItsRoom) {
  for (const bool fail : {false, true}) {
    SCOPED_TRACE(fail);
    Gate gate;
    gate.fail = fail;
    cli::QueuedWriter queue(gate.Writer(), 100);
    std::string taken;
    int puts = 0;
    for (; puts < 100; ++puts) {
      const std::string line = "record " + std::to_string(puts) + "\n";
      if (!queue.Put(line)) break;
      taken += line;
    }
    EXPECT_LT(puts, 100);  // the room of 100 bytes ran out, and no Put waited for the writer
    EXPECT_TRUE(queue.overflowed());
    const std::string full = queue.failure();
    EXPECT_EQ(full, text::F(text::Id::CliQueueFull, {"0"}));
    EXPECT_FALSE(queue.Put("more\n"));
    gate.Open();
    const std::string reason = queue.Finish();
    if (fail) {
      EXPECT_EQ(gate.written, "");
    } else {
      EXPECT_EQ(gate.written, taken);  // a text was written whole or not at all
    }
    EXPECT_EQ(reason, full);  // the first reason stands
    EXPECT_EQ(queue.Finish(), full);
  }
  Gate broken;
  broken.fail = true;
  broken.Open();
  cli::QueuedWriter queue(broken.Writer());
  EXPECT_TRUE(queue.Put("one\n"));
  EXPECT_EQ(queue.Finish(), "broken pipe");
  EXPECT_FALSE(queue.overflowed());
  EXPECT_FALSE(queue.Put("two\n"));
}

TEST(Report, JsonStringsAreAlwaysValid) {
  const struct {
    std::string text, json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\" \\ now", "\"say \\\"hi\\\" \\\\ now\""},
      {"tab\tnew\nline", "\"tab\\u0009new\\u000aline\""},
      {"模块", "\"模块\""},
      // Each byte that is no part of a valid character becomes U+FFFD: a cut-off character,
      // text in code page 936, a UTF-16 surrogate.
      {"\xC4\xA3 cut \xE6\xA8", "\"\xC4\xA3 cut \xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xB2\xE2\xCA\xD4", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) EXPECT_EQ(modlink::JsonString(c.text), c.json) << c.text;
}

TEST(Report, ColumnsAlignByTerminalWidth) {
  EXPECT_EQ(cli::Align({{"COM1", "无线模块", "ok"}, {"COM12", "M-1", "no reply"}}),
            (std::vector<std::string>{"COM1   无线模块  ok", "COM12  M-1       no reply"}));
}

// The text of a result, the code of its failure, and its JSON in both languages.
TEST(Report, FailuresSayWhatToTryAndWhatMayHaveHappened) {
  ModuleProfile profile;
  profile.freqStart = 433;
  const proto::Record asked{3, 0, 0, 3, 0x01, 0xF4, 9, 7};
  using modlink::Error;
  struct Case {
    cli::Verb verb;
    Error error;
    bool sent;      // the write request went out
    bool searched;
    SerialLibrary::OpenError open;
    const char* code;
    const char* text;
  } cases[] = {
      {cli::Verb::Write, Error::PortLost, true, false, {}, "port-lost",
       "port lost; the write request went out: the module may already hold the new settings"},
      {cli::Verb::Write, Error::Stopped, true, false, {}, "stopped",
       "stopped; the write request went out: the module may already hold the new settings"},
      {cli::Verb::Write, Error::NoReply, true, false, {}, "no-reply",
       "no reply; the write request went out: the module may already hold the new settings"},
      {cli::Verb::Write, Error::PortLost, false, false, {}, "port-lost", "port lost"},
      {cli::Verb::Read, Error::NoReply, false, false, {}, "no-reply",
       "no reply (nothing answered at 4800 8E1: try other line settings (--baud, --parity), or "
       "'tesmar-cli search' to find them)"},
      {cli::Verb::Search, Error::NoReply, false, true, {}, "no-reply",
       "no reply (nothing answered at any serial rate and parity (searched for 37 s): check the "
       "module's power, its wiring and the module type)"},
      {cli::Verb::Info, Error::ShortReply, false, false, {}, "short-reply", "short reply"},
      {cli::Verb::Info, Error::OpenFailed, false, false, SerialLibrary::OpenError::Busy, "busy",
       "busy (The device is in use by another program: /dev/ttyX)"},
      {cli::Verb::Info, Error::OpenFailed, false, false, SerialLibrary::OpenError::Missing,
       "not-found", "not found (No such device: /dev/ttyX)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    cli::PortResult r;
    r.target = {"COM1", "/dev/ttyX", {}, {}};
    r.error = c.error;
    r.opened = c.error != Error::OpenFailed;
    r.openFailure = {c.open, "/dev/ttyX"};
    r.line.baud = 4800;
    r.line.parity = 1;
    r.searched = c.searched;
    r.tookMs = 36600;
    if (c.sent) r.asked = asked;
    text::SetCurrent(text::Lang::En);
    EXPECT_EQ(cli::ErrorCode(r), c.code);
    const std::vector<std::string> lines = cli::ResultLines(c.verb, profile, {r});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(lines[0].find("  -  -  ") + 8), c.text);
    const std::string json = cli::ResultJson(c.verb, profile, r);
    text::SetCurrent(text::Lang::Zh);
    EXPECT_EQ(cli::ResultJson(c.verb, profile, r), json);
    EXPECT_NE(cli::ResultLines(c.verb, profile, {r})[0], lines[0]);
  }
}

}  // namespace

// A search goes round twice; the progress line says which round a combination belongs to, so that
// its count starting again is no surprise.
TEST(Report, TheSearchProgressNamesItsRound) {
  struct Case {
    text::Lang lang;
    int round;
    const char* text;
  } cases[] = {
      {text::Lang::En, 1, "COM3 4800 8E1 (round 1/2 (quick), combination 8/18)"},
      {text::Lang::En, 2, "COM3 4800 8E1 (round 2/2, combination 8/18)"},
      {text::Lang::Zh, 1, "COM3 4800 8E1（第 1/2 轮（快速），第 8/18 组）"},
  };
  for (const Case& c : cases) {
    text::SetCurrent(c.lang);
    EXPECT_EQ(cli::SearchStepText("COM3", {8, c.round, 2, modlink::Line{4800, 8, 1, 1}}), c.text);
  }
  text::SetCurrent(text::Lang::En);
}
