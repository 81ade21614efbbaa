#pragma once
// The tool tips that explain what the module link shows in the status labels, in the language of
// the texts (res/Texts.h).
#include <string>

#include "config/ModuleProfile.h"
#include "link/ModuleLink.h"
#include "link/Settings.h"
#include "res/Texts.h"

namespace linktext {

// Tool tip of label 1006 and of the field, when a value is refused before anything is sent: the
// field's caption and the values that it takes.
std::string Refusal(settings::Id id, const ModuleProfile& profile);

// Tool tip of label 1006 during a search: "4800 Even, 8 数据位, 1 停止位 — 第 8/18 组"; when the
// search makes a quick round first, the round too: "… — 第 1/2 轮（快速），第 8/18 组".
std::string SearchStep(const modlink::SearchStep& step);

}  // namespace linktext
