#include "app/LinkTexts.h"

#include <vector>

namespace linktext {
namespace {

// "a、b、c 或 d"
std::string Choices(const std::vector<std::string>& values) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += i + 1 == values.size() ? " 或 " : "、";
    text += values[i];
  }
  return text;
}

}  // namespace

std::string Refusal(settings::Id id, const ModuleProfile& profile) {
  const settings::Setting& s = settings::Of(id);
  const std::string caption = s.caption;
  switch (s.kind) {
    case settings::Kind::Byte:
      return caption + "应为 0 到 255 之间的整数";
    case settings::Kind::Frequency:
      return caption + "应为 " + settings::FrequencyText(profile.freqStart, 0) + " 到 " +
             settings::FrequencyTop(profile.freqStart) + " 之间的数 (MHz)";
    case settings::Kind::Power:
      return caption + "请从列表中选择 " + Choices(settings::Choices(profile, id)) + " (dBm)";
    case settings::Kind::Rate:
    case settings::Kind::Parity:
      break;
  }
  return caption + "请从列表中选择 " + Choices(settings::Choices(profile, id));
}

std::string SearchStep(const modlink::SearchStep& step) {
  std::string round;
  if (step.rounds > 1) {
    round = "第 " + std::to_string(step.round) + "/" + std::to_string(step.rounds) + " 轮" +
            (step.round < step.rounds ? "（快速）" : "") + "，";
  }
  return std::to_string(step.line.baud) + " " + modlink::ParityName(step.line.parity) + ", " +
         std::to_string(step.line.dataBits) + " 数据位, " + std::to_string(step.line.stopBits) +
         " 停止位 — " + round + "第 " + std::to_string(step.index) + "/" +
         std::to_string(modlink::kSearchCombinations) + " 组";
}

}  // namespace linktext
