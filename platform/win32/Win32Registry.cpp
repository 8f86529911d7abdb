/*
 * Registry keys and values on the Win32 API. Win32Registry opens, creates, probes and deletes keys
 * under its root, in its chosen view. Each open key goes to a Win32Key, which owns the handle and
 * reads, writes, lists and deletes that key's values and sub-key names. Narrow names are widened
 * for each call, and names that come back are narrowed. Failures to list sub-keys or values, or to
 * read text, throw Error with the key's path, while writes and deletes answer with a bool.
 */
#include "platform/win32/Handles.h"
#include "platform/win32/Wide.h"
#include "platform/win32/Win32Platform.h"

namespace plat::win32 {

namespace {

class Win32Key : public RegKey {
public:
    Win32Key(KeyHandle key, std::string path) : key_(std::move(key)), path_(std::move(path)) {}

    std::vector<std::string> SubKeyNames() override {
        std::vector<std::string> names;
        // A key name has at most 255 characters: no query for the longest first.
        std::wstring buf(256, L'\0');
        // Each index is asked for once, unless the name outgrows the buffer.
        for (DWORD i = 0;; ++i) {
            DWORD len = static_cast<DWORD>(buf.size());
            const LONG rc =
                RegEnumKeyExW(key_.Get(), i, buf.data(), &len, nullptr, nullptr, nullptr, nullptr);
            // ERROR_MORE_DATA means the buffer was too short: it doubles (256 to 512 characters)
            // and the decrement makes the loop ask for the same index again.
            if (rc == ERROR_MORE_DATA) {
                buf.resize(buf.size() * 2);
                --i;
                continue;
            }
            if (rc == ERROR_NO_MORE_ITEMS) break;
            if (rc != ERROR_SUCCESS) ThrowListError(rc);
            // On success len holds the name's characters without the terminator.
            names.push_back(Narrow(std::wstring(buf.data(), len)));
        }
        return names;
    }

    std::optional<std::string> ReadText(const std::string& name) override {
        const std::wstring wname = Widen(name);
        // Most values fit the first buffer: one query, and a second only for
        // a longer one.
        std::wstring value(260, L'\0');
        for (;;) {
            DWORD type = 0;
            // The size goes in bytes: 260 characters are 520 bytes.
            DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
            const LONG rc = RegQueryValueExW(key_.Get(), wname.c_str(), nullptr, &type,
                                             reinterpret_cast<BYTE*>(value.data()), &bytes);
            if (rc == ERROR_MORE_DATA) {
                // bytes now holds what the value needs: 1001 bytes gives 501 characters, and the
                // spare one covers an odd byte count.
                value.assign(bytes / sizeof(wchar_t) + 1, L'\0');
                continue;
            }
            if (rc == ERROR_FILE_NOT_FOUND) return std::nullopt;
            // Any other failure throws, so a value that exists but cannot be read is told apart
            // from a missing one.
            if (rc != ERROR_SUCCESS) ThrowReadError(name, rc);
            if (type != REG_SZ && type != REG_EXPAND_SZ)
                throw Error("Invalid data type for '" + name + "'");
            // bytes is now the stored length, which may include one or more terminators.
            value.resize(bytes / sizeof(wchar_t));
            break;
        }
        // Stored strings may or may not carry their terminator.
        while (!value.empty() && value.back() == L'\0') value.pop_back();
        return Narrow(value);
    }

    std::optional<std::uint32_t> ReadInt(const std::string& name) override {
        DWORD type = 0, value = 0, size = sizeof value;
        // Any failure, another type, or a size other than four bytes reads as absent, where
        // ReadText would throw.
        if (RegQueryValueExW(key_.Get(), Widen(name).c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
            type != REG_DWORD || size != sizeof value)
            return std::nullopt;
        return value;
    }

    bool WriteInt(const std::string& name, std::uint32_t value) override {
        const DWORD v = value;
        return RegSetValueExW(key_.Get(), Widen(name).c_str(), 0, REG_DWORD,
                              reinterpret_cast<const BYTE*>(&v), sizeof v) == ERROR_SUCCESS;
    }

    std::vector<RegValueInfo> Values() override {
        std::vector<RegValueInfo> values;
        // A value name has at most 16,383 characters.
        std::wstring buf(16384, L'\0');
        for (DWORD i = 0;; ++i) {
            // len is both in and out, so it is reset to the buffer's size before every call.
            DWORD len = static_cast<DWORD>(buf.size()), type = 0;
            const LONG rc =
                RegEnumValueW(key_.Get(), i, buf.data(), &len, nullptr, &type, nullptr, nullptr);
            if (rc == ERROR_NO_MORE_ITEMS) break;
            if (rc != ERROR_SUCCESS) ThrowListError(rc, "values");
            RegValueInfo v;
            v.name = Narrow(std::wstring(buf.data(), len));
            // Every type other than these three, including the big-endian DWORD, counts as Other.
            v.type = type == REG_SZ          ? RegType::Text
                     : type == REG_EXPAND_SZ ? RegType::ExpandText
                     : type == REG_DWORD     ? RegType::Int
                                             : RegType::Other;
            values.push_back(std::move(v));
        }
        return values;
    }

    bool WriteText(const std::string& name, const std::string& value, bool expand) override {
        const std::wstring w = Widen(value);
        // The length counts the terminator: "ab" is written as 6 bytes.
        return RegSetValueExW(key_.Get(), Widen(name).c_str(), 0, expand ? REG_EXPAND_SZ : REG_SZ,
                              reinterpret_cast<const BYTE*>(w.c_str()),
                              static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t))) ==
               ERROR_SUCCESS;
    }

    bool DeleteValue(const std::string& name) override {
        const LONG rc = RegDeleteValueW(key_.Get(), Widen(name).c_str());
        // Deleting a value that is not there counts as success.
        return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
    }

private:
    [[noreturn]] void ThrowListError(LONG rc, const char* what = "sub-keys") const {
        throw Error(std::string("Cannot list the ") + what + " of \"" + path_ + "\". " +
                    ErrorText(static_cast<unsigned long>(rc)));
    }
    [[noreturn]] void ThrowReadError(const std::string& name, LONG rc) const {
        throw Error("Cannot read '" + name + "' of \"" + path_ + "\". " +
                    ErrorText(static_cast<unsigned long>(rc)));
    }

    KeyHandle key_;
    std::string path_;  // for the error texts
};

}  // namespace

bool Win32Registry::KeyExists(const std::string& path) {
    HKEY key = nullptr;
    // The view flag rides in the access mask, so the key is looked for in that view.
    if (RegOpenKeyExW(root_, Widen(path).c_str(), 0, KEY_READ | view_, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::unique_ptr<RegKey> Win32Registry::OpenKey(const std::string& path, bool create) {
    HKEY key = nullptr;
    LONG rc;
    // Creating also opens a key that already exists, with read and write access.
    if (create)
        rc = RegCreateKeyExW(root_, Widen(path).c_str(), 0, nullptr, 0,
                             KEY_READ | KEY_WRITE | view_, nullptr, &key, nullptr);
    else
        rc = RegOpenKeyExW(root_, Widen(path).c_str(), 0, KEY_READ | view_, &key);
    if (rc != ERROR_SUCCESS) return nullptr;
    return std::make_unique<Win32Key>(KeyHandle(key), path);
}

bool Win32Registry::DeleteKey(const std::string& path) {
    const std::wstring wpath = Widen(path);
    if (view_ == 0) {
        // Without a view the whole tree goes in one call, and a missing key counts as deleted.
        const LONG rc = RegDeleteTreeW(root_, wpath.c_str());
        return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
    }
    // RegDeleteTreeW takes no view: empty the key through a handle opened in
    // the view, then delete the key itself there.
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(root_, wpath.c_str(), 0, KEY_ALL_ACCESS | view_, &key);
    if (rc == ERROR_FILE_NOT_FOUND) return true;
    if (rc != ERROR_SUCCESS) return false;
    KeyHandle owner(key);
    // A null sub-key empties the key of its sub-keys and values but keeps the key itself. The
    // handle is closed before the key is deleted.
    rc = RegDeleteTreeW(owner.Get(), nullptr);
    owner.Close();
    if (rc != ERROR_SUCCESS) return false;
    // RegDeleteKeyExW takes the view, so the now empty key is removed from the same view it was
    // emptied in.
    rc = RegDeleteKeyExW(root_, wpath.c_str(), view_, 0);
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

}  // namespace plat::win32
