#include "scan/StartupSuite.h"

#include "platform/Text.h"

namespace scan {

namespace {

std::string EntryName(size_t i) { return std::to_string(i + 1) + "Startup"; }

// The value as a setting records it; false when it is there but no text.
bool ReadSetting(plat::RegKey& key, const std::vector<plat::RegValueInfo>& values,
                 const std::string& name, SettingValue& out) {
    out = SettingValue();
    for (const plat::RegValueInfo& v : values) {
        if (text::UpperAscii(v.name) != text::UpperAscii(name)) continue;
        if (v.type != plat::RegType::Text && v.type != plat::RegType::ExpandText) return false;
        const std::optional<std::string> t = key.ReadText(v.name);
        if (!t) return true;
        out.present = true;
        out.expand = v.type == plat::RegType::ExpandText;
        out.text = *t;
        return true;
    }
    return true;
}

bool IsCount(const std::string& text, size_t& n) {
    if (text.empty() || text.size() > 4) return false;
    n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<size_t>(c - '0');
    }
    return true;
}

bool HasControl(const std::string& s) {
    for (const unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

}  // namespace

StartupSuite ReadStartupSuite(plat::Registry& user, const std::string& key) {
    StartupSuite suite;
    suite.key = key;
    const std::unique_ptr<plat::RegKey> k = user.OpenKey(key, false);
    if (!k) return suite;
    suite.present = true;
    try {
        const std::vector<plat::RegValueInfo> values = k->Values();
        if (!ReadSetting(*k, values, "NumStartup", suite.count)) {
            suite.problem = "NumStartup is not text";
            return suite;
        }
        size_t n = 0;
        if (!suite.count.present || !IsCount(suite.count.text, n)) {
            suite.problem = suite.count.present
                                ? "NumStartup \"" + suite.count.text + "\" is no count"
                                : "it has no NumStartup";
            n = 0;
        }
        // The entries as far as they are there: AutoCAD reads 1.. up to the count.
        bool irregular = !suite.problem.empty();
        for (size_t i = 0;; ++i) {
            SettingValue v;
            if (!ReadSetting(*k, values, EntryName(i), v)) {
                if (suite.problem.empty()) suite.problem = EntryName(i) + " is not text";
                irregular = true;
                break;
            }
            if (!v.present) {
                if (i < n && suite.problem.empty()) suite.problem = EntryName(i) + " is missing";
                irregular = irregular || i < n;
                break;
            }
            if (HasControl(v.text)) {
                if (suite.problem.empty())
                    suite.problem = EntryName(i) + " holds characters a manifest cannot record";
                irregular = true;
            }
            suite.entries.push_back(v);
        }
        if (suite.entries.size() > n && suite.problem.empty()) {
            suite.problem = "it holds more entries than NumStartup counts";
            irregular = true;
        }
        // Any other numbered entry beyond a gap.
        for (const plat::RegValueInfo& v : values) {
            const std::string up = text::UpperAscii(v.name);
            if (up.size() <= 7 || up.compare(up.size() - 7, 7, "STARTUP") != 0 ||
                up == "NUMSTARTUP")
                continue;
            size_t i = 0;
            if (!IsCount(up.substr(0, up.size() - 7), i) || i == 0 || i > suite.entries.size()) {
                if (suite.problem.empty()) suite.problem = "it holds an entry " + v.name;
                irregular = true;
            }
        }
        suite.regular = !irregular && n > 0;
    } catch (const plat::Error& e) {
        suite.problem = e.what();
        suite.regular = false;
    }
    return suite;
}

std::vector<ManifestEntry> RemovalSettings(const StartupSuite& suite,
                                           const std::vector<size_t>& remove) {
    std::vector<SettingValue> kept;
    for (size_t i = 0; i < suite.entries.size(); ++i) {
        bool out = false;
        for (size_t r : remove) out = out || r == i;
        if (!out) kept.push_back(suite.entries[i]);
    }
    std::vector<ManifestEntry> settings;
    auto add = [&](const std::string& name, const SettingValue& before, const SettingValue& after) {
        ManifestEntry e;
        e.kind = ManifestEntry::Kind::Setting;
        e.from = suite.key;
        e.to = name;
        e.before = EncodeSetting(before);
        e.after = EncodeSetting(after);
        settings.push_back(e);
    };
    SettingValue count = suite.count;
    count.text = std::to_string(kept.size());
    add("NumStartup", suite.count, count);
    for (size_t i = 0; i < suite.entries.size(); ++i)
        add(EntryName(i), suite.entries[i], i < kept.size() ? kept[i] : SettingValue());
    return settings;
}

bool ApplySettings(plat::Registry& user, const std::vector<ManifestEntry>& settings, bool back,
                   std::string& why) {
    for (const ManifestEntry& e : settings) {
        if (e.before == e.after) continue;  // a value the change keeps
        SettingValue v;
        DecodeSetting(back ? e.before : e.after, v);
        const std::unique_ptr<plat::RegKey> key = user.OpenKey(e.from, true);
        const bool ok =
            key && (v.present ? key->WriteText(e.to, v.text, v.expand) : key->DeleteValue(e.to));
        if (!ok) {
            why = "the value " + e.to + " of " + e.from + " cannot be written";
            return false;
        }
    }
    return true;
}

SuiteState StateOf(plat::Registry& user, const std::vector<ManifestEntry>& settings) {
    const std::unique_ptr<plat::RegKey> key =
        settings.empty() ? nullptr : user.OpenKey(settings.front().from, false);
    bool allAfter = true, allBefore = true;
    try {
        const std::vector<plat::RegValueInfo> values =
            key ? key->Values() : std::vector<plat::RegValueInfo>();
        for (const ManifestEntry& e : settings) {
            SettingValue now, before, after;
            if (key && !ReadSetting(*key, values, e.to, now)) return SuiteState::Other;
            DecodeSetting(e.before, before);
            DecodeSetting(e.after, after);
            const bool isAfter = now == after, isBefore = now == before;
            if (!isAfter && !isBefore) return SuiteState::Other;
            allAfter = allAfter && isAfter;
            allBefore = allBefore && isBefore;
        }
    } catch (const plat::Error&) {
        return SuiteState::Other;
    }
    return allBefore ? SuiteState::Before : allAfter ? SuiteState::After : SuiteState::Mixed;
}

}  // namespace scan
