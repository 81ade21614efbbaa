#include "app/LinkTexts.h"

#include <vector>

#include "config/ModuleProfile.h"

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

std::string RateChoices() {
  std::vector<std::string> rates;
  for (int i = 0; i < proto::kRateCount; ++i) rates.push_back(proto::RateText(i));
  return Choices(rates);
}

std::string FromList(const char* caption, const std::string& choices) {
  return std::string(caption) + "请从列表中选择 " + choices;
}

}  // namespace

std::string Refusal(proto::Field field, const ModuleProfile& profile) {
  switch (field) {
    case proto::Field::SerialRate:
      return FromList("串口速率：", RateChoices());
    case proto::Field::Parity:
      return FromList("奇偶校验：", Choices({proto::ParityText(0), proto::ParityText(1),
                                             proto::ParityText(2)}));
    case proto::Field::Address:
      return "模块地址：应为 0 到 255 之间的整数";
    case proto::Field::AirRate:
      return FromList("射频速率：", RateChoices());
    case proto::Field::Frequency:
      return "载波频率：应为 " + proto::FrequencyText(profile.freqStart, 0) + " 到 " +
             proto::FrequencyTop(profile.freqStart) + " 之间的数 (MHz)";
    case proto::Field::Channel:
      return "频道号：应为 0 到 255 之间的整数";
    case proto::Field::Power: {
      std::vector<std::string> powers;
      for (int32_t dBm : cfg::PowerValues(profile)) powers.push_back(std::to_string(dBm));
      return FromList("发射功率：", Choices(powers) + " (dBm)");
    }
  }
  return {};
}

std::string SearchStep(const modlink::SearchStep& step) {
  return std::to_string(step.line.baud) + " " + proto::ParityText(step.line.parity) + ", " +
         std::to_string(step.line.dataBits) + " 数据位, " + std::to_string(step.line.stopBits) +
         " 停止位 — 第 " + std::to_string(step.index) + "/" +
         std::to_string(modlink::kSearchCombinations) + " 组";
}

}  // namespace linktext
