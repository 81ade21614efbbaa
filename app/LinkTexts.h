#pragma once
// Texts that the module link puts into button 1001, the status labels 1005 and 1006 and the
// tool tips that explain them.
#include <string>

#include "config/ModuleProfile.h"
#include "link/ModuleLink.h"
#include "link/Settings.h"

namespace linktext {

constexpr char kOpen[] = "打开";
constexpr char kClose[] = "关闭";

// Label 1005, the port.
constexpr char kPortOpened[] = "串口已打开";
constexpr char kPortOpenFailed[] = "串口打开失败";
constexpr char kPortClosed[] = "串口已关闭";
constexpr char kLineFailed[] = "串口设置失败";
constexpr char kLineSet[] = "串口设置成功";

// Label 1006, the module.
constexpr char kSearching[] = "查找中...";
constexpr char kFound[] = "找到模块";
constexpr char kNoModule[] = "未插入模块";
constexpr char kReadOk[] = "读取成功";
constexpr char kReadFailed[] = "读取失败";
constexpr char kWriting[] = "写入中...";
constexpr char kWriteOk[] = "写入成功";
constexpr char kWriteFailed[] = "写入失败";

// Tool tip of label 1006 and of the field, when a value is refused before anything is sent: the
// field's caption and the values that it takes.
std::string Refusal(settings::Id id, const ModuleProfile& profile);
// Tool tip of label 1006 when the profile itself cannot carry a write.
constexpr char kProfileCannotWrite[] = "型号文件无法用于写入：帧头过长，或 PowerStep 为 0";

// Tool tip of label 1006 during a search: "4800 Even, 8 数据位, 1 停止位 — 第 8/18 组"; when the
// search makes a quick round first, the round too: "… — 第 1/2 轮（快速），第 8/18 组".
std::string SearchStep(const modlink::SearchStep& step);

}  // namespace linktext
