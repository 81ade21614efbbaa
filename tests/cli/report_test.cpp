// What the tool prints stays valid JSON whatever bytes a device or module gives, and columns
// line up with Chinese text in them.
#include <gtest/gtest.h>

#include "cli/Json.h"
#include "cli/Report.h"

namespace {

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
  for (const auto& c : cases) EXPECT_EQ(cli::JsonString(c.text), c.json) << c.text;
}

TEST(Report, ColumnsAlignByTerminalWidth) {
  EXPECT_EQ(cli::Align({{"COM1", "无线模块", "ok"}, {"COM12", "M-1", "no reply"}}),
            (std::vector<std::string>{"COM1   无线模块  ok", "COM12  M-1       no reply"}));
}

}  // namespace
