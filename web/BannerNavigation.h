// Where the banner strip may go: the decisions of its browser host, without
// the browser. Portable, so that the address rules are tested natively.
#pragma once

#include <string>

namespace web {

enum class Verdict {
    ShowInStrip,    // the banner page itself, loaded into the strip
    OpenInBrowser,  // a page of the maker's site, handed to the default browser
    Refuse,         // anything else: cancelled, nothing opened
};

// True when url is a page of the site at siteBase: https, exactly the site's
// host and port (no user name or password before it), within the site's path
// if it has one, and nothing a browser might read another way (control
// characters, blanks, backslashes, escapes or non-ASCII in the host, dot
// segments in the path). A siteBase that is not such an address has no pages.
bool IsSitePage(const std::string& url, const std::string& siteBase);

// A link the user followed out of the strip: a site page opens in the default
// browser, everything else is refused.
Verdict NavigationVerdict(const std::string& url, const std::string& siteBase);

// The strip's navigations in order. The strip shows only the banner page, and
// only once: its first top-level navigation there. Anything before it is
// refused; what comes after it is a link followed, judged by NavigationVerdict.
class BannerNavigation {
public:
    BannerNavigation(std::string siteBase, std::string bannerPage);

    // A navigation of the strip (BeforeNavigate2). topLevel is false for a
    // frame, which loads nothing and opens nothing; posts is true for a form
    // that sends data, which a browser opened with the address alone would
    // not send, so it is refused.
    Verdict Navigate(const std::string& url, bool topLevel, bool posts);
    // A request for a new window (NewWindow3): never shown in the strip; a
    // site page opens in the default browser when the user asked for it.
    Verdict NewWindow(const std::string& url, bool userInitiated) const;

private:
    std::string siteBase_;
    std::string bannerPage_;
    bool bannerShown_ = false;
};

}  // namespace web
