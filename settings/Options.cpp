#include "settings/Options.h"

#include <utility>

namespace {

const char* const kNames[] = {"AutoStart", "AutoProtect", "AutoKill", "AutoHide"};

bool* Fields(TOptions& o, int i) {
    bool* fields[] = {&o.AutoStart, &o.AutoProtect, &o.AutoKill, &o.AutoHide};
    return fields[i];
}

// All four values, or nothing when one is missing or not an integer.
std::optional<TOptions> ReadAll(plat::RegKey& key) {
    TOptions read;
    for (int i = 0; i < 4; ++i) {
        const std::optional<std::uint32_t> v = key.ReadInt(kNames[i]);
        if (!v) return std::nullopt;
        *Fields(read, i) = *v != 0;
    }
    return read;
}

bool WriteAll(plat::RegKey& key, TOptions options) {
    for (int i = 0; i < 4; ++i)
        if (!key.WriteInt(kNames[i], *Fields(options, i) ? 1 : 0)) return false;
    return true;
}

}  // namespace

void LoadOptions(plat::Registry& machine, plat::Registry& user, TOptions& options) {
    if (auto own = user.OpenKey(kOptionsKey, false)) {
        if (std::optional<TOptions> read = ReadAll(*own)) {
            options = *read;
            return;
        }
    }
    // Created here when it may be; a standard user can still read it.
    auto key = machine.OpenKey(kOptionsKey, true);
    if (!key) key = machine.OpenKey(kOptionsKey, false);
    if (!key) return;
    std::optional<TOptions> read = ReadAll(*key);
    if (!read) {
        read = TOptions{};
        read->AutoKill = true;
    }
    options = *read;
}

void SaveOptions(plat::Registry& machine, plat::Registry& user, const TOptions& options) {
    if (auto key = machine.OpenKey(kOptionsKey, true)) {
        if (WriteAll(*key, options)) {
            // The machine-wide values hold again: a copy of this user's would hide them.
            user.DeleteKey(kOptionsKey);
            return;
        }
    }
    if (auto own = user.OpenKey(kOptionsKey, true)) WriteAll(*own, options);
}
