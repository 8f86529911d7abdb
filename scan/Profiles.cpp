#include "scan/Profiles.h"

#include <algorithm>

#include "discovery/RegistryWalk.h"
#include "platform/Text.h"

namespace scan {

namespace {

const char* const kDefences[] = {"TRUSTEDPATHS", "SECURELOAD", "LEGACYCODESEARCH", "ACADLSPASDOC"};

std::string Trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

// "C:", "C:\" or "C:\..." (the drive and every folder below it).
bool IsWholeDrive(std::string entry) {
    entry = Trim(entry);
    if (entry.size() >= 4 && entry.compare(entry.size() - 4, 4, "\\...") == 0)
        entry.resize(entry.size() - 4);
    while (!entry.empty() && entry.back() == '\\') entry.pop_back();
    return entry.size() == 2 && entry[1] == ':';
}

// Where each guard stands: "" when in place, else what is wrong with it.
std::string GuardState(ScanServices& sys, const TCADInstallInf& r, const TLSPfile& guard) {
    const std::string path = r.SupportDir + "\\" + guard.FileName;
    if (!sys.Files.FileExists(path)) return guard.FileName + " missing";
    // acad.mnl holds the clean-up routine when AutoKill was on at the start.
    const bool isMnl = guard.FileName == "acad.mnl";
    const std::string withKill = isMnl ? MakeGuardFile(0, r.VersionYear, true).Content : "";
    // A guard is one short line: a file longer than the longest is another
    // file, and no more of it is read.
    const std::string longest = sys.Files.EncodeText((isMnl ? withKill : guard.Content) + "\r\n");
    std::string bytes;
    if (!sys.Files.ReadHead(path, longest.size() + 1, bytes).Ok())
        return guard.FileName + " unreadable";
    const std::string text = sys.Files.DecodeText(bytes);
    if (text == guard.Content + "\r\n" || (isMnl && text == withKill + "\r\n")) return "";
    return guard.FileName + " is another file";
}

}  // namespace

std::optional<std::string> ReadVariable(plat::RegKey* key, const std::string& name,
                                        std::string& problem) {
    if (!key) return std::nullopt;
    if (auto n = key->ReadInt(name)) return std::to_string(*n);
    try {
        return key->ReadText(name);
    } catch (const plat::Error& e) {
        problem = e.what();
        return std::nullopt;
    }
}

std::vector<std::string> GuardBytes(plat::Files& files, const TCADInstallInf& r,
                                    const std::string& fileName) {
    std::vector<std::string> out;
    for (int kind = 0; kind <= 4; ++kind)
        for (const bool autoKill : {false, true}) {
            const TLSPfile guard = MakeGuardFile(kind, r.VersionYear, autoKill);
            if (text::UpperAscii(guard.FileName) != text::UpperAscii(fileName)) continue;
            const std::string bytes = files.EncodeText(guard.Content + "\r\n");
            if (std::find(out.begin(), out.end(), bytes) == out.end()) out.push_back(bytes);
        }
    return out;
}

std::optional<std::string> SaferValue(const std::string& variable, const std::string& raw) {
    const std::string value = Trim(raw);
    if (variable == "SECURELOAD")
        return value == "1" || value == "2" ? std::nullopt : std::optional<std::string>("1");
    if (variable == "SECUREREMOTEACCESS")
        return value == "1" ? std::nullopt : std::optional<std::string>("1");
    if (variable == "LEGACYCODESEARCH" || variable == "ACADLSPASDOC")
        return value == "0" ? std::nullopt : std::optional<std::string>("0");
    if (variable == "TRUSTEDPATHS") {
        std::string kept;
        bool dropped = false;
        for (const std::string& entry : text::Split(value, ';')) {
            if (IsWholeDrive(entry)) {
                dropped = true;
                continue;
            }
            if (Trim(entry).empty()) continue;
            kept += (kept.empty() ? "" : ";") + entry;
        }
        if (!dropped) return std::nullopt;
        return kept.empty() ? std::string("(empty)") : kept;
    }
    return std::nullopt;
}

namespace {

// The profiles in one user's registry.
void ShowProfilesIn(ScanServices& sys, plat::Registry& user, const std::string& profileDir) {
    TCADInstallInfList installs;
    std::int32_t count = 0;
    const TOptions options;
    try {
        ScanInstalls({user, profileDir, options}, installs, count);
    } catch (const plat::Error& e) {
        sys.Line(std::string("error: AutoCAD's registry keys cannot be read: ") + e.what());
    }
    if (count == 0) {
        sys.Line("No AutoCAD profile found for this user.");
        return;
    }
    sys.Line("AutoCAD profiles of this user:");
    for (std::int32_t i = 0; i < count; ++i) {
        TCADInstallInf& r = installs[static_cast<size_t>(i)];
        const std::string key = ProfileKey(r);
        sys.Line((r.VersionName.empty() ? r.ReleaseKey : r.VersionName) + "  " + r.ProfileName +
                 "  (" + r.ReleaseKey + "\\" + r.ProductKey + ")");
        sys.Line("  support folder: " +
                 (r.SupportDir.empty() ? std::string("not set") : r.SupportDir));
        for (const std::string& folder : r.Rejected)
            sys.Line("  skipped: " + folder + " (a folder value that names no plain folder)");
        if (r.SupportDir.empty() || !sys.Files.DirExists(r.SupportDir)) {
            sys.Line("  Tovrane's guards: not in place (no support folder)");
        } else {
            std::string problems;
            for (TLSPfile* guard : r.GuardSlots()) {
                const std::string state = GuardState(sys, r, *guard);
                if (!state.empty()) problems += (problems.empty() ? "" : ", ") + state;
            }
            sys.Line(problems.empty() ? "  Tovrane's guards: in place"
                                      : "  Tovrane's guards: not in place (" + problems + ")");
        }
        std::unique_ptr<plat::RegKey> variables = user.OpenKey(key + "\\Variables", false);
        for (const char* name : kDefences) {
            std::string problem;
            const std::optional<std::string> value = ReadVariable(variables.get(), name, problem);
            if (!problem.empty()) {
                sys.Line(std::string("  ") + name + ": unreadable (" + problem + ")");
                continue;
            }
            if (!value) {
                sys.Line(std::string("  ") + name + ": not set");
                continue;
            }
            const std::optional<std::string> safer = SaferValue(name, *value);
            sys.Line(std::string("  ") + name + ": " + (value->empty() ? "(empty)" : *value) +
                     (safer ? " (safer: " + *safer + ")" : ""));
        }
    }
}

}  // namespace

void ShowProfiles(ScanServices& sys) {
    ShowProfilesIn(sys, sys.CurrentUser, sys.Env.GetVar("USERPROFILE").value_or(std::string()));
}

namespace {

const char kProfileList[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

// %NAME% replaced by the variable's value; an unknown one is left as written.
std::string Expand(ScanServices& sys, const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const size_t end = text[i] == '%' ? text.find('%', i + 1) : std::string::npos;
        if (end == std::string::npos) {
            out += text[i++];
            continue;
        }
        const std::optional<std::string> value = sys.Env.GetVar(text.substr(i + 1, end - i - 1));
        out += value ? *value : text.substr(i, end - i + 1);
        i = end + 1;
    }
    return out;
}

}  // namespace

std::vector<LocalUser> LocalUsers(ScanServices& sys) {
    std::vector<LocalUser> users;
    auto list = sys.LocalMachine.OpenKey(kProfileList, false);
    if (!list) return users;
    for (const std::string& sid : list->SubKeyNames()) {
        // S-1-5-18, -19 and -20 are the system's own accounts.
        if (sid.compare(0, 9, "S-1-5-21-") != 0) continue;
        auto key = sys.LocalMachine.OpenKey(std::string(kProfileList) + "\\" + sid, false);
        if (!key) continue;
        const std::optional<std::string> dir = key->ReadText("ProfileImagePath");
        if (!dir || dir->empty()) continue;
        users.push_back({sid, Expand(sys, *dir)});
    }
    return users;
}

void ShowAllUsersProfiles(ScanServices& sys) {
    std::vector<LocalUser> users;
    try {
        users = LocalUsers(sys);
    } catch (const plat::Error& e) {
        sys.Line(std::string("error: the list of local users cannot be read: ") + e.what());
        return;
    }
    if (users.empty()) {
        sys.Line("No local user found.");
        return;
    }
    for (const LocalUser& u : users) {
        if (sys.Console.Interrupted()) {
            sys.Line("interrupted");
            return;
        }
        std::string problem;
        const std::unique_ptr<plat::UserHive> hive = sys.Hives.Open(u.sid, u.profileDir, problem);
        const std::string who = "User " + u.profileDir + " (" + u.sid + ")";
        if (!hive) {
            sys.Line("skipped: " + who + ": its registry cannot be loaded: " + problem);
            continue;
        }
        sys.Line(who +
                 (hive->FromFile() ? ", not logged on (NTUSER.DAT loaded):" : ", logged on:"));
        ShowProfilesIn(sys, hive->Root(), u.profileDir);
    }
}

}  // namespace scan
