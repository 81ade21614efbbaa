#pragma once
// Texts that the module link puts into button 1001 and the status labels 1005 and 1006.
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

}  // namespace linktext
