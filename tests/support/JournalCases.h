/*
 * Shared checks for each journal store. ExpectRoundTrip adds four entries, which must get rising
 * ids, then reopens the journal and expects them all back with every field intact and ordered by
 * atMs. It then runs eight filters and LastOf against them. Unit derives every other field from
 * its inputs, so the expected values can be predicted.
 */
#pragma once
// What every store of the station's journal must do, run by the tests of each store: what is
// added comes back whole, after the journal is opened again, filtered, oldest first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/Journal.h"

namespace journalcases {

// A unit's entry, its other fields made up from these.
inline journal::Entry Unit(const std::string& station, int64_t atMs, const std::string& port,
                           const std::string& serial, const std::string& result) {
  // ok is false only for the result "failed", which also gets the error "no-answer". tookMs is
  // atMs modulo 1000, so 1000 and 4000 both give 0.
  journal::Entry e;
  e.station = station;
  e.atMs = atMs;
  e.port = port;
  e.device = "/dev/" + port;
  e.serial = serial;
  e.result = result;
  e.ok = result != "failed";
  e.error = e.ok ? "" : "no-answer";
  e.tookMs = atMs % 1000;
  e.record = "{\"serial\":\"" + serial + "\",\"result\":\"" + result + "\"}";
  return e;
}

// A file's bytes.
inline std::string ReadAll(const std::string& path) {
  // u8path makes a UTF-8 path name the same file on platforms whose narrow paths use another
  // encoding.
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> Serials(const std::vector<journal::Entry>& entries) {
  std::vector<std::string> serials;
  for (const auto& e : entries) serials.push_back(e.serial);
  return serials;
}

// open opens the same journal each time it is called; where is what its Where() shows.
inline void ExpectRoundTrip(const std::function<std::unique_ptr<journal::Journal>()>& open,
                            const std::string& where) {
  {
    // The first journal lives in this block and is destroyed before the reopen, so the entries
    // must survive closing.
    auto j = open();
    ASSERT_TRUE(j);
    EXPECT_EQ(j->Where(), where);
    // The station holds non-ASCII text and quotes, the serial a quote and a comma, and the record
    // an escaped newline. A store that splits or quotes fields carelessly fails here.
    journal::Entry odd = Unit("东站 'A'", 1000, "COM3", "SN\"1\",x", "programmed");
    odd.record = "{\"note\":\"line\\nbreak, 中文\"}";
    std::vector<journal::Entry> entries = {
        odd,
        Unit("B", 3000, "COM4", "SN2", "failed"),
        Unit("A", 2000, "COM4", "SN2", "programmed"),  // found earlier, stored later
        Unit("A", 4000, "COM3", "", "failed"),
    };
    int64_t lastId = 0;
    for (auto& e : entries) {
      std::string error;
      ASSERT_TRUE(j->Add(e, error)) << error;
      EXPECT_GT(e.id, lastId);
      lastId = e.id;
    }
  }
  auto j = open();
  ASSERT_TRUE(j);
  std::vector<journal::Entry> all;
  std::string error;
  ASSERT_TRUE(j->List({}, all, error)) << error;
  // An empty filter lists everything ordered by atMs, not by insertion: the entry at 2000 was
  // added third but comes back second.
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(Serials(all), (std::vector<std::string>{"SN\"1\",x", "SN2", "SN2", ""}));
  const journal::Entry& first = all[0];
    EXPECT_EQ(first.station, "东站 'A'");
  EXPECT_EQ(first.atMs, 1000);
  EXPECT_EQ(first.port, "COM3");
  EXPECT_EQ(first.device, "/dev/COM3");
  EXPECT_EQ(first.result, "programmed");
  EXPECT_TRUE(first.ok);
  EXPECT_EQ(first.error, "");
  EXPECT_EQ(first.tookMs, 0);
  EXPECT_EQ(first.record, "{\"note\":\"line\\nbreak, 中文\"}");
  EXPECT_FALSE(all[3].ok);
  EXPECT_EQ(all[3].error, "no-answer");

  struct Case {
    journal::Filter filter;
    std::vector<int64_t> atMs;
  };
  // Each filter lists serial, result, port, station, sinceMs and limit, and an empty or zero field
  // sets no condition. Station "A" matches only exact names, so it leaves out the first entry's
  // station even though that station contains an A. sinceMs 3000 keeps the entry at 3000, so the
  // bound is inclusive. Limit 3 keeps the newest three, still oldest first.
  const Case cases[] = {
      {{"SN2", "", "", "", 0, 0}, {2000, 3000}},
      {{"", "failed", "", "", 0, 0}, {3000, 4000}},
      {{"", "", "COM3", "", 0, 0}, {1000, 4000}},
      {{"", "", "", "A", 0, 0}, {2000, 4000}},
      {{"", "", "", "", 2500, 0}, {3000, 4000}},
      {{"", "", "", "", 0, 3}, {2000, 3000, 4000}},
      {{"SN2", "", "COM4", "B", 3000, 1}, {3000}},
      {{"SN9", "", "", "", 0, 0}, {}},
  };
  for (const Case& c : cases) {
    std::vector<journal::Entry> found;
    ASSERT_TRUE(j->List(c.filter, found, error)) << error;
    std::vector<int64_t> at;
    for (const auto& e : found) at.push_back(e.atMs);
    EXPECT_EQ(at, c.atMs) << "serial " << c.filter.serial << " result " << c.filter.result
                          << " port " << c.filter.port << " station " << c.filter.station
                          << " since " << c.filter.sinceMs << " limit " << c.filter.limit;
  }
  // LastOf picks the SN2 entry with the latest atMs, 3000 from station B, even though the 2000
  // entry was stored after it. An empty serial finds nothing, although the 4000 entry has an empty
  // serial.
  std::optional<journal::Entry> last = journal::LastOf(*j, "SN2", error);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->station, "B");
  EXPECT_FALSE(journal::LastOf(*j, "", error));
}

}  // namespace journalcases
