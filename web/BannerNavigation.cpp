#include "web/BannerNavigation.h"

#include <optional>
#include <utility>

namespace web {

namespace {

// An https address taken apart, or nothing when it is not one read in only
// one way.
struct Address {
    std::string authority;  // the host in lower case, ":port" unless it is 443
    std::string path;       // from the first '/' to '?' or '#'; empty for none
    std::string rest;       // the query and fragment, from '?' or '#'
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string s) {
    for (char& c : s) c = Lower(c);
    return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Letters, digits, '-' and '.' only: no user name ('@'), no escapes ('%'),
// no IPv6 brackets, nothing that a browser would turn into ASCII by itself.
bool PlainHost(const std::string& host) {
    if (host.empty()) return false;
    for (char c : host)
        if (!((c >= 'a' && c <= 'z') || IsDigit(c) || c == '-' || c == '.')) return false;
    return true;
}

// "." and ".." segments, also escaped, would take the path out of the site's
// folder once the browser resolves them.
bool HasDotSegment(const std::string& path) {
    if (LowerAscii(path).find("%2e") != std::string::npos) return true;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment == "." || segment == "..") return true;
        start = end + 1;
    }
    return false;
}

std::optional<Address> ParseHttps(const std::string& url) {
    // Browsers drop blanks and control characters from an address and read
    // '\' as '/', each of which can move where the host ends.
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f || c == '\\') return std::nullopt;
    }
    const std::string scheme = "https://";
    if (LowerAscii(url.substr(0, scheme.size())) != scheme) return std::nullopt;
    size_t end = url.find_first_of("/?#", scheme.size());
    if (end == std::string::npos) end = url.size();
    const std::string authority = LowerAscii(url.substr(scheme.size(), end - scheme.size()));

    Address address;
    const size_t colon = authority.find(':');
    const std::string host = authority.substr(0, colon);
    if (!PlainHost(host)) return std::nullopt;
    address.authority = host;
    if (colon != std::string::npos) {
        const std::string port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5) return std::nullopt;
        for (char c : port)
            if (!IsDigit(c)) return std::nullopt;
        if (port != "443") address.authority += ":" + port;
    }

    const size_t restAt = url.find_first_of("?#", end);
    address.path = url.substr(end, restAt == std::string::npos ? std::string::npos : restAt - end);
    if (restAt != std::string::npos) address.rest = url.substr(restAt);
    if (HasDotSegment(address.path)) return std::nullopt;
    return address;
}

// Both addresses are the same page, the host compared as browsers do.
bool SamePage(const std::string& a, const std::string& b) {
    const std::optional<Address> x = ParseHttps(a);
    const std::optional<Address> y = ParseHttps(b);
    return x && y && x->authority == y->authority && x->path == y->path && x->rest == y->rest;
}

}  // namespace

bool IsSitePage(const std::string& url, const std::string& siteBase) {
    const std::optional<Address> site = ParseHttps(siteBase);
    if (!site || !site->rest.empty()) return false;
    const std::optional<Address> page = ParseHttps(url);
    if (!page || page->authority != site->authority) return false;
    std::string folder = site->path;
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    if (folder.empty()) return true;
    return page->path == folder || page->path.compare(0, folder.size() + 1, folder + "/") == 0;
}

Verdict NavigationVerdict(const std::string& url, const std::string& siteBase) {
    return IsSitePage(url, siteBase) ? Verdict::OpenInBrowser : Verdict::Refuse;
}

BannerNavigation::BannerNavigation(std::string siteBase, std::string bannerPage)
    : siteBase_(std::move(siteBase)), bannerPage_(std::move(bannerPage)) {}

Verdict BannerNavigation::Navigate(const std::string& url, bool topLevel, bool posts) {
    if (!topLevel || posts) return Verdict::Refuse;
    if (!bannerShown_) {
        // Nothing is on screen to click yet: whatever else comes first is the
        // control's own doing.
        if (!IsSitePage(url, siteBase_) || !SamePage(url, bannerPage_)) return Verdict::Refuse;
        bannerShown_ = true;
        return Verdict::ShowInStrip;
    }
    return NavigationVerdict(url, siteBase_);
}

Verdict BannerNavigation::NewWindow(const std::string& url, bool userInitiated) const {
    return userInitiated ? NavigationVerdict(url, siteBase_) : Verdict::Refuse;
}

}  // namespace web
