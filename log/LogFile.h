// Where the activity log is kept.
#pragma once

#include <string>

#include "platform/Platform.h"

// "Log.txt" in the current folder when it can be written there (a portable
// copy, a folder the user owns); otherwise Log.txt in the user's own
// "<local application data>\Tovrane" folder, the same for every run (an
// installed copy run without elevation). Empty when neither can be written.
std::string ChooseLogFile(plat::Files& files, plat::Shell& shell);

// Added to the message area once when ChooseLogFile finds no place.
constexpr const char* kNoLogMessage = "无法写入日志文件Log.txt,本次运行的操作将不会被记录.";
