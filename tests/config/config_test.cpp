// The line, token and number rules and the readers of the text files, as tables of cases.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/Gbk.h"
#include "config/GbkConvert.h"
#include "config/KeyValue.h"
#include "config/ModuleProfile.h"
#include "config/TypeList.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPlatform.h"

using cfg::SplitTokens;
using Tokens = std::vector<std::string>;

// Each line is cut at every run of the given separator characters, so leading, trailing and
// repeated separators yield no empty tokens, and a line of separators alone yields none at all;
// any other byte, high bytes included, stays inside its token.
TEST(Tokens, CutAtRunsOfSeparators) {
  struct Case {
    std::string line, separators;
    Tokens tokens;
  } cases[] = {
      {"Head=170 85", "= ", {"Head", "170", "85"}},
      {"  Head = 170  85 ", "= ", {"Head", "170", "85"}},
      {"Head=170,85", "= ", {"Head", "170,85"}},          // comma is no separator here
      {"Head=1\t2", "= ", {"Head", "1\t2"}},              // nor is the tab
      {"Type = A , B", "=, ", {"Type", "A", "B"}},
      {"Type A B", "=, ", {"Type", "A", "B"}},
      {"==  =", "= ", {}},
      {"", "= ", {}},
      {"Company=\xb9\xab\xcb\xbe", "= ", {"Company", "\xb9\xab\xcb\xbe"}},  // GBK passes through
  };
  for (const Case& c : cases) EXPECT_EQ(SplitTokens(c.line, c.separators), c.tokens) << c.line;
}

// ToInt takes leading blanks and one sign, then digits up to the first other character, so "12abc"
// gives 12 and "0x1F" stops after its 0; text with no digits gives 0, and a value beyond 32 bits
// clamps to INT32_MAX or INT32_MIN rather than wrapping.
TEST(Numbers, ReadLikeTheStandardConversion) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"42", 42},   {"  -5", -5},        {"+7", 7},          {"12abc", 12},
      {"0x1F", 0},  {"abc", 0},          {"", 0},            {"-", 0},
      {"99999999999", INT32_MAX},        {"-99999999999", INT32_MIN},
      {"2147483647", INT32_MAX},         {"-2147483648", INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(cfg::ToInt(c.text), c.value) << c.text;
  struct Fraction {
    const char* text;
    double value;
  } fractions[] = {{"434.567MHz", 434.567}, {" +433.001", 433.001}, {"-1.5", -1.5}, {"1e3", 1000},
                   {".5", 0.5}, {"x", 0}, {"", 0}, {"+-1", 0}, {"434,5", 434}};
  for (const Fraction& f : fractions) EXPECT_DOUBLE_EQ(cfg::ToDouble(f.text), f.value) << f.text;
}

class Files : public ::testing::Test {
 protected:
  TempDir dir;
  // Binary mode writes CR and LF bytes exactly as given; the temporary stream closes at the end of
  // the statement, so the file is complete before its path is returned.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir.path() + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string Read(const std::string& path) {
    std::stringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
  }
};

// ReadLines hands each line to the callback without its end bytes: CR LF is one end, and a CR or
// LF alone is one too, so "a\n\r\nb" gives a, an empty line and b; a final line end adds no empty
// line after it.
TEST_F(Files, LinesEndInCrLfLfOrCrAndTheLastNeedsNone) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    std::string bytes;
    Tokens lines;
  } cases[] = {
      {"a\r\nb\r\nc", {"a", "b", "c"}},
      {"a\nb\nc\n", {"a", "b", "c"}},
      {"a\r\nb\nc\r\n", {"a", "b", "c"}},
      {"a\rb\rc\r", {"a", "b", "c"}},          // a CR alone ends a line
      {"a\r\r\nb\r\r\n", {"a", "", "b", ""}},  // and a doubled CR is a line end too
      {"a\n\r\nb", {"a", "", "b"}},
      {bom + "a\r\nb", {"a", "b"}},           // a leading byte-order mark is skipped,
      {bom, {}},
      {"a\r\n" + bom + "b", {"a", bom + "b"}},  // only there
  };
  // Every case writes the same name "f", each overwriting the file of the case before.
  for (const Case& c : cases) {
    Tokens lines;
    ASSERT_TRUE(cfg::ReadLines(Write("f", c.bytes), [&](std::string_view l) { lines.emplace_back(l); }));
    EXPECT_EQ(lines, c.lines) << c.bytes;
  }
  // A path that cannot be read as a file makes ReadLines return false; the callbacks here do
  // nothing.
  EXPECT_FALSE(cfg::ReadLines(dir.path() + "missing", [](std::string_view) {}));
  EXPECT_FALSE(cfg::ReadLines(dir.path(), [](std::string_view) {}));  // a folder is no file
}

// Head is split at '=' and blanks only, so "170,85" is one token read as 170, and a later Head
// line replaces the earlier list; "Search" with no '=' reads an empty value as 0, while the
// lower-case "search" is another key and changes nothing.
TEST_F(Files, ProfileKeysNumbersAndBytes) {
  struct Case {
    std::string text;
    std::function<void(const ModuleProfile&)> check;
  } cases[] = {
      {"Head=170,85", [](const ModuleProfile& p) { EXPECT_EQ(p.headCount, 1); EXPECT_EQ(p.head[0], 170); }},
      {"Head = 170 85", [](const ModuleProfile& p) {
         EXPECT_EQ(p.headCount, 2); EXPECT_EQ(p.head[0], 170); EXPECT_EQ(p.head[1], 85); }},
      {"Head=1\t2", [](const ModuleProfile& p) { EXPECT_EQ(p.headCount, 1); EXPECT_EQ(p.head[0], 1); }},
      {"Head=1 2 3\nHead=9", [](const ModuleProfile& p) { EXPECT_EQ(p.headCount, 1); EXPECT_EQ(p.head[0], 9); }},
      {"Head=", [](const ModuleProfile& p) { EXPECT_EQ(p.headCount, 0); }},
      {"Type=300\r\nWrite=-1\r\nRead=256", [](const ModuleProfile& p) {
         // Byte fields keep the low eight bits of the number: 300 becomes 300 - 256 = 44, -1
         // becomes 255 and 256 becomes 0.
         EXPECT_EQ(p.typeCode, 44); EXPECT_EQ(p.writeCode, 255); EXPECT_EQ(p.readCode, 0); }},
      {"Search=257", [](const ModuleProfile& p) { EXPECT_EQ(p.search, 1); }},
      {"Search", [](const ModuleProfile& p) { EXPECT_EQ(p.search, 0); }},
      {"search=0\n[Module]\n; note", [](const ModuleProfile& p) { EXPECT_EQ(p.search, 7); }},
      {"PowerStart=-5\nFreqStart=433MHz\nPowerEnd=99999999999",
       [](const ModuleProfile& p) {
         // 32-bit fields are not cut to a byte: "433MHz" reads as 433, and the overflowing
         // PowerEnd clamps to INT32_MAX just as ToInt does.
         EXPECT_EQ(p.powerStart, -5); EXPECT_EQ(p.freqStart, 433); EXPECT_EQ(p.powerEnd, INT32_MAX); }},
  };
  for (const Case& c : cases) {
    ModuleProfile p;
    // The preset 7 tells a key that was skipped (7 remains) from one that was read as 0.
    p.search = 7;
    ASSERT_TRUE(cfg::ReadModuleProfile(Write("p.ini", c.text), p));
    SCOPED_TRACE(c.text);
    c.check(p);
  }
}

TEST_F(Files, ProfileHeadKeepsAtMost255Bytes) {
  std::string line = "Head=";
  // Tokens run 0..299 modulo 256, so the kept head[254] being 254 shows that the first 255 tokens
  // are kept, not the last.
  for (int i = 0; i < 300; ++i) line += std::to_string(i % 256) + " ";
  ModuleProfile p;
  ASSERT_TRUE(cfg::ReadModuleProfile(Write("p.ini", line), p));
  EXPECT_EQ(p.headCount, 255);
  EXPECT_EQ(p.head[254], 254);
}

// A profile that cannot be read returns false and leaves every field as it was.
TEST_F(Files, MissingProfileChangesNothing) {
  ModuleProfile p;
  p.readCode = 9;
  EXPECT_FALSE(cfg::ReadModuleProfile(dir.path() + "none.ini", p));
  EXPECT_EQ(p.readCode, 9);
}

// The cases agree with a count of (end - start) / step + 1, the division truncating toward zero:
// (20 - -1) / 3 = 7 gives eight values, (9 - 10) / 5 = 0 gives {10} alone, and (4 - 10) / 5 = -1
// gives none.
TEST(PowerValues, RangesAndBounds) {
  struct Case {
    int32_t start, step, end;
    std::vector<int32_t> values;
  } cases[] = {
      {-1, 3, 20, {-1, 2, 5, 8, 11, 14, 17, 20}},
      {0, 3, 10, {0, 3, 6, 9}},
      {10, 5, 9, {10}},
      {10, 5, 4, {}},
      {20, -3, -1, {20, 17, 14, 11, 8, 5, 2, -1}},
      {5, 0, 20, {5}},  // a step of 0 offers the start value alone
  };
  for (const Case& c : cases) {
    ModuleProfile p;
    p.powerStart = c.start;
    p.powerStep = c.step;
    p.powerEnd = c.end;
    EXPECT_EQ(cfg::PowerValues(p), c.values) << c.start << " " << c.step << " " << c.end;
  }
  // From INT32_MIN to INT32_MAX by 1 would be 2^32 values; the list stops at kMaxPowerEntries,
  // still beginning at the start.
  ModuleProfile huge;
  huge.powerStart = INT32_MIN;
  huge.powerStep = 1;
  huge.powerEnd = INT32_MAX;
  const auto values = cfg::PowerValues(huge);
  ASSERT_EQ(values.size(), static_cast<size_t>(cfg::kMaxPowerEntries));
  EXPECT_EQ(values.front(), INT32_MIN);
  ModuleProfile edge;  // the next value would leave the 32-bit range
  edge.powerStart = INT32_MAX - 1;
  edge.powerStep = 2;
  edge.powerEnd = INT32_MAX;
  // (INT32_MAX - (INT32_MAX - 1)) / 2 = 0, so the count is one, and no sum wraps past the top into
  // negative values.
  EXPECT_EQ(cfg::PowerValues(edge), (std::vector<int32_t>{INT32_MAX - 1}));
}

// Only the exact key "Type" adds names, split at '=', ',' and blanks, and each Type line appends,
// duplicates included; SelType keeps its first token, and a SelType line with no value still sets
// hasSelType, with an empty name.
TEST_F(Files, TypeListReadsNamesAndSelection) {
  struct Case {
    std::string text;
    Tokens names;
    std::string sel;
    bool hasSel;
  } cases[] = {
      {"Type=A,B,C\r\nSelType=B\r\n", {"A", "B", "C"}, "B", true},
      {" Type = A , B", {"A", "B"}, "", false},
      {"type=A\nTypes=B\nSelType=A B", {}, "A", true},
      {"Type=A\nType=B,A\nSelType=", {"A", "B", "A"}, "", true},
  };
  for (const Case& c : cases) {
    cfg::TypeListFile f;
    ASSERT_TRUE(cfg::ReadTypeList(Write("Type.ini", c.text), f));
    EXPECT_EQ(f.names, c.names) << c.text;
    EXPECT_EQ(f.selType, c.sel) << c.text;
    EXPECT_EQ(f.hasSelType, c.hasSel) << c.text;
  }
  // FormatTypeList joins the names with commas and ends each line in CR LF, the form ReadTypeList
  // reads back.
  EXPECT_EQ(cfg::FormatTypeList({"N1", "N2"}, "N2"), "Type=N1,N2\r\nSelType=N2\r\n");
}

// 600 names on the first Type line and 401 on the second, 1001 in all, so a cap of 1000 falls
// inside the second line; the selection stands before both Type lines.
TEST(TypeList, KeepsAtMostTheNamesAskedFor) {
  std::string text = "SelType=N7\r\nType=";
  for (size_t i = 0; i < 600; ++i) text += "N" + std::to_string(i) + ",";
  text += "\r\nType=";
  for (size_t i = 600; i < 1001; ++i) text += "N" + std::to_string(i) + " ";
  struct Case {
    size_t max, kept;
    bool cut;
  } cases[] = {{cfg::kMaxTypeNames, 1000, true}, {1001, 1001, false}, {0, 0, true}};
  for (const Case& c : cases) {
    cfg::TypeListFile f;
    cfg::ParseTypeList(text, f, c.max);
    EXPECT_EQ(f.names.size(), c.kept) << c.max;
    EXPECT_EQ(f.cut, c.cut) << c.max;
    EXPECT_EQ(f.selType, "N7");  // the selection is read however few names are kept
    if (c.kept > 0) {
      // The last kept name is N(kept - 1), so the names are kept in file order from the first.
      EXPECT_EQ(f.names.back(), "N" + std::to_string(c.kept - 1));
    }
  }
}

// Every reader of the files finds the first key behind a byte-order mark and in lines that a CR
// alone ends.
TEST_F(Files, EveryReaderFindsTheFirstKeyBehindAByteOrderMark) {
  for (const std::string end : {"\r\n", "\r"}) {
    SCOPED_TRACE(end == "\r" ? "CR" : "CR LF");
    const std::string bom = "\xEF\xBB\xBF";
    std::string value;
    // Each first key sits right after the mark, so a reader that left the mark on it would miss
    // that key.
    cfg::ParseKeyValues(bom + "Company=A" + end + "Other=B" + end, {"Company"},
                        [&](size_t, const std::string& v) { value = v; });
    EXPECT_EQ(value, "A");
    cfg::TypeListFile types;
    cfg::ParseTypeList(bom + "Type=A,B" + end + "SelType=B" + end, types);
    EXPECT_EQ(types.names, (Tokens{"A", "B"}));
    EXPECT_EQ(types.selType, "B");
    const std::string profileText = bom + "Head=170" + end + "Type=1" + end + "Write=2" + end + "Read=3";
    ModuleProfile profile;
    cfg::ParseModuleProfile(profileText, profile);
    EXPECT_EQ(profile.headCount, 1);
    EXPECT_EQ(profile.readCode, 3);
    EXPECT_TRUE(cfg::MissingProfileKeys(profileText).empty());
  }
}

// The callback gets the key's index in the list and the first token after it; '=' and blanks both
// cut, so "A B" gives A and the URL stops at its second '='; a key without '=' gives an empty
// value, case must match, and every matching line is passed in file order.
TEST_F(Files, KeyValuesTakeTheFirstTokenAfterTheKey) {
  std::vector<std::pair<size_t, std::string>> got;
  ASSERT_TRUE(cfg::ReadKeyValues(
      Write("c.ini", "Company=A B\ncompany=x\nWebSite=http://h/?a=b\nTelephone\nCompany=C\n"),
      {"Company", "Telephone", "WebSite"},
      [&](size_t k, const std::string& v) { got.emplace_back(k, v); }));
  const std::vector<std::pair<size_t, std::string>> want = {
      {0, "A"}, {2, "http://h/?a"}, {1, ""}, {0, "C"}};
  EXPECT_EQ(got, want);
  // An empty value still writes its key and '='.
  EXPECT_EQ(cfg::FormatKeyValueLines({{"A", "1"}, {"B", ""}}), "A=1\r\nB=\r\n");
}

// A write that cannot be made returns false and leaves the earlier content; a count of 1 shows
// that no temporary stays beside t.ini.
TEST_F(Files, AtomicWriteReplacesWholeOrNotAtAll) {
  const std::string path = Write("t.ini", "old\r\n");
  ASSERT_TRUE(cfg::WriteFileAtomic(path, "new\r\n"));
  EXPECT_EQ(Read(path), "new\r\n");
  EXPECT_FALSE(cfg::WriteFileAtomic(dir.path() + "no/such/folder/t.ini", "x"));
  EXPECT_EQ(Read(path), "new\r\n");
  EXPECT_EQ(dir.Count(), 1);
}

// A folder that cannot be written: the old file stays, and no temporary is left.
TEST_F(Files, AtomicWriteIntoAReadOnlyFolderKeepsTheOldFile) {
  namespace fs = std::filesystem;
  const std::string path = Write("t.ini", "old\r\n");
  // Root can write into a folder whatever its mode, so the checks run as an ordinary user; a
  // non-empty reason means that could not be done, and the test is skipped.
  const std::string why = testplatform::RunAsOrdinaryUser([&] {
    const fs::path folder = fs::u8path(dir.path());
    // With only read and search left on the folder no new entry can be made there, while t.ini
    // itself stays writable, so its unchanged content shows it was never written in place.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    int error = 0;
    // The optional third argument receives the error number of the failed step.
    EXPECT_FALSE(cfg::WriteFileAtomic(path, "lost\r\n", &error));
    EXPECT_EQ(error, EACCES);
    // EXPECT, not ASSERT, is used above, so this restore always runs.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(Read(path), "old\r\n");
    EXPECT_EQ(dir.Count(), 1);
  }, dir.path());
  if (!why.empty()) GTEST_SKIP() << why;
}

// The empty name, "." and "..", and any name holding a slash or backslash are refused, so joining
// a name to a folder cannot reach outside it; dots inside a name and UTF-8 letters pass.
TEST(FileNames, OnlyPlainNamesNameAProfile) {
  for (const char* good : {"ORV-T433", "a.b", "模块"}) EXPECT_TRUE(cfg::IsPlainFileName(good)) << good;
  for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "/etc/passwd"})
    EXPECT_FALSE(cfg::IsPlainFileName(bad)) << bad;
}

TEST(Gbk, RoundTripsChineseAndMarksBrokenBytes) {
  const std::string gbk = "\xb9\xab\xcb\xbe";  // 公司
  EXPECT_EQ(GbkToUtf8(gbk), "公司");
  EXPECT_EQ(Utf8ToGbk("公司"), gbk);
  EXPECT_EQ(GbkToUtf8("abc"), "abc");
  EXPECT_EQ(GbkToUtf8("a\xb9"), "a?");  // a lead byte cut off at the end
}

// Both systems' conversions (iconv, and the code page functions of Windows) agree on GB18030's
// two- and four-byte sequences and on what cannot be converted.
TEST(Gbk, FourByteSequencesAlike) {
  // A system with GBK alone (Wine) has other answers.
  if (!cfg::gbk::CoversGb18030()) GTEST_SKIP() << "this system converts GBK, not GB18030";
  const struct {
    std::string gbk, utf8;
  } both[] = {
      {"\xa2\xe3", "€"},                // two bytes that GBK gives another character
      {"\x81\x30\x84\x36", "¥"},        // four bytes, outside GBK
      {"\x94\x39\xfc\x36", "😀"},       // four bytes, beyond the 16-bit plane
  };
  for (const auto& c : both) {
    EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8) << c.utf8;
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk) << c.utf8;
  }
}

// A byte that cannot start or finish a sequence becomes one "?", and the byte after it is read
// again on its own: in "\x81\x30x" the cut sequence gives "?", then "0" and "x" stay.
TEST(Gbk, TwoByteSequencesAndBrokenBytesAlike) {
  EXPECT_EQ(GbkToUtf8("\xa8\xa6"), "é");
  EXPECT_EQ(Utf8ToGbk("é"), "\xa8\xa6");
  const struct {
    std::string in, out;
  } gbkBroken[] = {
      {"\x80x", "?x"},              // no lead byte in GB18030
      {"\xffx", "?x"},
      {"\x81\x30x", "?0x"},         // a four-byte sequence cut short
      {"\xb9\x20\xab", "? ?"},      // a lead byte before a blank
  };
  for (const auto& c : gbkBroken) EXPECT_EQ(GbkToUtf8(c.in), c.out);
  // Bytes that are no valid UTF-8 become one "?" each.
  EXPECT_EQ(Utf8ToGbk("a\xe5\x85"), "a??");  // a cut UTF-8 sequence: one "?" a byte
  EXPECT_EQ(Utf8ToGbk("\xc0\xaf"), "??");     // an overlong form
}
