/*
 * Builds the status tool tips in the language of the texts. Refusal picks a message by the
 * setting's kind and fills it with the field's caption and the values the profile allows.
 * SearchStep describes one line setting of a search: its baud rate, parity, data and stop bits,
 * and its place in the search.
 */
#include "app/LinkTexts.h"

#include <vector>

namespace linktext {
namespace {

using text::Id;

// "a、b、c 或 d", "a, b, c or d"
std::string Choices(const std::vector<std::string>& values) {
  std::string list;
  for (size_t i = 0; i < values.size(); ++i) {
    // Example with three values: "a" + separator + "b" + last-choice word + "c". One value gives
    // just itself, and none gives an empty text.
    if (i > 0) list += text::T(i + 1 == values.size() ? Id::ChoiceLast : Id::ChoiceSeparator);
    list += values[i];
  }
  return list;
}

}  // namespace

std::string Refusal(settings::Id id, const ModuleProfile& profile) {
  const settings::Setting& s = settings::Of(id);
  const std::string caption = text::Tr(s.caption);
  switch (s.kind) {
    case settings::Kind::Byte:
      return text::F(Id::RefuseByte, {caption});
    case settings::Kind::Frequency:
      // The range runs from the profile's start frequency to its top, as FrequencyText and
      // FrequencyTop give them.
      return text::F(Id::RefuseFrequency, {caption, settings::FrequencyText(profile.freqStart, 0),
                                           settings::FrequencyTop(profile.freqStart)});
    case settings::Kind::Power:
      return text::F(Id::RefuseListDbm, {caption, Choices(settings::Choices(profile, id))});
    case settings::Kind::Rate:
    // Rates and parities have no message of their own and take the general list below.
    case settings::Kind::Parity:
      break;
  }
  return text::F(Id::RefuseList, {caption, Choices(settings::Choices(profile, id))});
}

std::string SearchStep(const modlink::SearchStep& step) {
  std::string round;
  // A search with one round names no round. When there are several, every round before the last is
  // shown as the quick one.
  if (step.rounds > 1) {
    round = text::F(step.round < step.rounds ? Id::SearchQuickRound : Id::SearchRound,
                    {std::to_string(step.round), std::to_string(step.rounds)});
  }
  return text::F(Id::SearchStep,
                 {std::to_string(step.line.baud), modlink::ParityName(step.line.parity),
                  std::to_string(step.line.dataBits), std::to_string(step.line.stopBits), round,
                  std::to_string(step.index), std::to_string(modlink::kSearchCombinations)});
}

}  // namespace linktext
