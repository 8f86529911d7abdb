#include "settings/Options.h"

#include <utility>

namespace {

// All values read together, or nothing when one of them is missing or not an
// integer; one read alone that is missing takes its first-run value.
std::optional<TOptions> ReadAll(plat::RegKey& key) {
    TOptions read;
    for (const OptionValue& o : kOptionValues) {
        const std::optional<std::uint32_t> v = key.ReadInt(o.name);
        if (!v && !o.alone) return std::nullopt;
        read.*o.field = v ? *v != 0 : o.firstRun;
    }
    return read;
}

bool WriteAll(plat::RegKey& key, TOptions options) {
    for (const OptionValue& o : kOptionValues)
        if (!key.WriteInt(o.name, options.*o.field ? 1 : 0)) return false;
    return true;
}

TOptions FirstRun() {
    TOptions o;
    for (const OptionValue& v : kOptionValues) o.*v.field = v.firstRun;
    return o;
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
    options = ReadAll(*key).value_or(FirstRun());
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

OptionPolicy ReadOptionPolicy(plat::Registry& machinePolicies, plat::Registry& userPolicies) {
    OptionPolicy policy;
    for (plat::Registry* reg : {&machinePolicies, &userPolicies}) {
        auto key = reg->OpenKey(kPolicyKey, false);
        if (!key) continue;
        for (std::size_t row = 0; row < kOptionCount; ++row) {
            if (policy.Sets(row)) continue;  // the machine's came first
            const std::optional<std::uint32_t> v = key->ReadInt(kOptionValues[row].name);
            if (!v) continue;
            policy.set.set(row);
            policy.values.*kOptionValues[row].field = *v != 0;
        }
    }
    return policy;
}

TOptions WithPolicy(const TOptions& stored, const OptionPolicy& policy) {
    TOptions o = stored;
    for (std::size_t row = 0; row < kOptionCount; ++row)
        if (policy.Sets(row)) o.*kOptionValues[row].field = policy.values.*kOptionValues[row].field;
    return o;
}

TOptions ChosenOptions(const TOptions& stored, const TOptions& chosen, const OptionPolicy& policy) {
    TOptions o = chosen;
    for (std::size_t row = 0; row < kOptionCount; ++row)
        if (policy.Sets(row)) o.*kOptionValues[row].field = stored.*kOptionValues[row].field;
    return o;
}
