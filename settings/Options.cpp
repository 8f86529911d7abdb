#include "settings/Options.h"

#include <utility>

namespace {

// All four values, or nothing when one is missing or not an integer.
std::optional<TOptions> ReadAll(plat::RegKey& key) {
    TOptions read;
    for (const OptionValue& o : kOptionValues) {
        const std::optional<std::uint32_t> v = key.ReadInt(o.name);
        if (!v) return std::nullopt;
        read.*o.field = *v != 0;
    }
    return read;
}

bool WriteAll(plat::RegKey& key, TOptions options) {
    for (const OptionValue& o : kOptionValues)
        if (!key.WriteInt(o.name, options.*o.field ? 1 : 0)) return false;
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
