#include "platform/win32/Win32EventLog.h"

#include "platform/win32/Wide.h"

namespace plat::win32 {

namespace {

WORD TypeOf(EventType type) {
    switch (type) {
        case EventType::Warning:
            return EVENTLOG_WARNING_TYPE;
        case EventType::Error:
            return EVENTLOG_ERROR_TYPE;
        case EventType::Information:
            break;
    }
    return EVENTLOG_INFORMATION_TYPE;
}

// ReportEventW refuses an insert of 31,839 characters or more.
constexpr size_t kMaxInsert = 31000;

}  // namespace

void Win32EventLog::Report(EventType type, std::uint32_t id,
                           const std::vector<std::string>& inserts) {
    // Where the installer has not registered the source (a portable copy)
    // Windows still writes to the Application log under this name; the
    // viewer then shows the inserts without the message text. A standard
    // user may write there.
    if (!source_.Valid()) source_ = EventSourceHandle(RegisterEventSourceW(nullptr, L"Tovrane"));
    if (!source_.Valid()) return;
    std::vector<std::wstring> wide;
    wide.reserve(inserts.size());
    for (const std::string& s : inserts) {
        std::wstring w = Widen(s);
        if (w.size() > kMaxInsert) w.resize(kMaxInsert);
        wide.push_back(std::move(w));
    }
    std::vector<LPCWSTR> strings;
    for (const std::wstring& w : wide) strings.push_back(w.c_str());
    ReportEventW(source_.Get(), TypeOf(type), 0, id, nullptr, static_cast<WORD>(strings.size()), 0,
                 strings.empty() ? nullptr : strings.data(), nullptr);
}

}  // namespace plat::win32
