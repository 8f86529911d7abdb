#include <gtest/gtest.h>

#include "web/BannerNavigation.h"

using web::BannerNavigation;
using web::NavigationVerdict;
using web::Verdict;

namespace web {
void PrintTo(Verdict v, std::ostream* os) {
    *os << (v == Verdict::ShowInStrip     ? "ShowInStrip"
            : v == Verdict::OpenInBrowser ? "OpenInBrowser"
                                          : "Refuse");
}
}  // namespace web

namespace {

const std::string kSite = "https://www.pellworth.example";
const std::string kBanner = kSite + "/acad/counter.asp?v=10";

struct Case {
    std::string url;
    Verdict verdict;
};

void ExpectVerdicts(const std::string& siteBase, const std::vector<Case>& cases) {
    for (const Case& c : cases)
        EXPECT_EQ(NavigationVerdict(c.url, siteBase), c.verdict)
            << "site " << siteBase << ", url " << c.url;
}

}  // namespace

TEST(NavigationVerdict, OpensOnlyHttpsPagesOfTheSitesOwnHost) {
    const Verdict open = Verdict::OpenInBrowser;
    const Verdict refuse = Verdict::Refuse;
    ExpectVerdicts(
        kSite,
        {
            {kSite + "/acad/About.asp?v=10", open},
            {kSite + "/acad/download.htm", open},
            {kSite, open},
            {kSite + "/", open},
            {kSite + "?from=banner", open},
            {kSite + "/#top", open},
            {"https://WWW.Pellworth.EXAMPLE/acad/x.htm", open},  // hosts ignore case
            {"HTTPS://www.pellworth.example/x", open},
            {"https://www.pellworth.example:443/x", open},  // the https port written out
            {kSite + "/软件/说明.htm", open},  // non-ASCII after the host is only a path
            {kSite + "/x?u=http://evil.example/", open},

            // Not https.
            {"http://www.pellworth.example/acad/About.asp?v=10", refuse},
            {"javascript:location='https://www.pellworth.example/'", refuse},
            {"vbscript:msgbox(1)", refuse},
            {"file:///C:/Windows/win.ini", refuse},
            {"file://www.pellworth.example/share/x.exe", refuse},
            {"about:blank", refuse},
            {"res://ieframe.dll/navcancl.htm", refuse},
            {"mk:@MSITStore:C:\\x.chm::/a.htm", refuse},
            {"ftp://www.pellworth.example/x", refuse},
            {"httpsx://www.pellworth.example/x", refuse},
            {"https:/www.pellworth.example/x", refuse},
            {"https:www.pellworth.example/x", refuse},
            {"//www.pellworth.example/x", refuse},
            {"", refuse},

            // Another host, or the site's name somewhere it is not the host.
            {"https://evil.example/", refuse},
            {"https://www.pellworth.example@evil.example/", refuse},
            {"https://www.pellworth.example:443@evil.example/", refuse},
            {"https://user:pw@www.pellworth.example/", refuse},  // credentials, even for the site
            {"https://www.pellworth.example.evil.example/", refuse},
            {"https://www.pellworth.examplex/", refuse},
            {"https://www.pellworth.example-evil.example/", refuse},
            {"https://pellworth.example/", refuse},
            {"https://cdn.www.pellworth.example/", refuse},
            {"https://www.pellworth.example./x", refuse},
            {"https://evil.example/www.pellworth.example", refuse},
            {"https://evil.example/?https://www.pellworth.example/", refuse},
            {"https://evil.example#https://www.pellworth.example/", refuse},
            {"https://www.pellworth.example:8443/x", refuse},
            {"https://www.pellworth.example:/x", refuse},
            {"https://www.pellworth.example:44a/x", refuse},
            {"https://[::1]/x", refuse},
            {"https://127.0.0.1/x", refuse},

            // What a browser would read another way than it is written.
            {"https://www.pellworth.example\\@evil.example/", refuse},
            {"https://www.pellworth.example\\x", refuse},
            {"https://www%2epellworth%2eexample/x", refuse},
            {"https://www.pellworth.exampl%65/x", refuse},
            {"https://www.pellworth.example%40evil.example/", refuse},
            {"https://www.pellworth.example\xEF\xBC\x8F"
             "evil.example/",
             refuse},  // fullwidth '/'
            {"https://www.pell\tworth.example/x", refuse},
            {"https://www.pellworth.example/\nx", refuse},
            {" https://www.pellworth.example/x", refuse},
            {"https://www.pellworth.example/a b", refuse},
            {std::string("https://www.pellworth.example\0@evil.example/", 44), refuse},
            {kSite + "/acad/../x", refuse},
            {kSite + "/acad/%2E%2E/x", refuse},
            {kSite + "/./x", refuse},
        });
}

TEST(NavigationVerdict, KeepsToTheFolderOfASiteBaseWithAPath) {
    const std::string site = "https://www.pellworth.example/tovrane";
    ExpectVerdicts(site, {
                             {site, Verdict::OpenInBrowser},
                             {site + "/", Verdict::OpenInBrowser},
                             {site + "/acad/About.asp?v=10", Verdict::OpenInBrowser},
                             {site + "?v=10", Verdict::OpenInBrowser},
                             {"https://WWW.PELLWORTH.EXAMPLE/tovrane/x", Verdict::OpenInBrowser},
                             {"https://www.pellworth.example/", Verdict::Refuse},
                             {"https://www.pellworth.example/other/x", Verdict::Refuse},
                             {"https://www.pellworth.example/tovrane-old/x", Verdict::Refuse},
                             {"https://www.pellworth.example/tovranex", Verdict::Refuse},
                             {"https://www.pellworth.example/Tovrane/x",
                              Verdict::Refuse},  // paths keep their case
                             {site + "/../other/x", Verdict::Refuse},
                             {site + "/%2e%2e/other/x", Verdict::Refuse},
                             {site + "/.%2E/other/x", Verdict::Refuse},
                             {site + "/..", Verdict::Refuse},
                         });
}

TEST(NavigationVerdict, ASiteBaseThatIsNotAPlainHttpsAddressHasNoPages) {
    for (const std::string site :
         {"http://www.pellworth.example", "www.pellworth.example", "",
          "https://user@www.pellworth.example", "https://www.pellworth.example?x=1",
          "https://www.pellworth.example#x", "https://"}) {
        for (const std::string page : {"/", "/acad/About.asp?v=10"}) {
            EXPECT_EQ(NavigationVerdict(site + page, site), Verdict::Refuse) << site << page;
            EXPECT_EQ(NavigationVerdict("https://www.pellworth.example" + page, site),
                      Verdict::Refuse)
                << site << page;
        }
    }
}

TEST(BannerNavigation, ShowsTheBannerOnceThenSendsSitePagesToTheBrowser) {
    BannerNavigation nav(kSite, kBanner);
    EXPECT_EQ(nav.Navigate(kBanner, true, false), Verdict::ShowInStrip);
    // After it every navigation is a link followed: also one back to the
    // banner page, which must not count a start again.
    EXPECT_EQ(nav.Navigate(kBanner, true, false), Verdict::OpenInBrowser);
    EXPECT_EQ(nav.Navigate(kSite + "/acad/About.asp?v=10", true, false), Verdict::OpenInBrowser);
    EXPECT_EQ(nav.Navigate("http://www.pellworth.example/", true, false), Verdict::Refuse);
    EXPECT_EQ(nav.Navigate("javascript:void(0)", true, false), Verdict::Refuse);
    // Frames and forms that send data go nowhere, site or not.
    EXPECT_EQ(nav.Navigate(kSite + "/acad/frame.htm", false, false), Verdict::Refuse);
    EXPECT_EQ(nav.Navigate(kSite + "/acad/vote.asp", true, true), Verdict::Refuse);
}

TEST(BannerNavigation, OnlyTheBannerPageItselfIsShownFirst) {
    const struct {
        std::string url;
        bool topLevel, posts;
        Verdict verdict;
    } first[] = {
        {kBanner, true, false, Verdict::ShowInStrip},
        {"https://WWW.PELLWORTH.EXAMPLE:443/acad/counter.asp?v=10", true, false,
         Verdict::ShowInStrip},
        {kSite + "/acad/counter.asp?v=11", true, false, Verdict::Refuse},
        {kSite + "/acad/counter.asp", true, false, Verdict::Refuse},
        {kSite + "/acad/About.asp?v=10", true, false, Verdict::Refuse},  // no click yet
        {"http://www.pellworth.example/acad/counter.asp?v=10", true, false, Verdict::Refuse},
        {"https://evil.example/acad/counter.asp?v=10", true, false, Verdict::Refuse},
        {kBanner, false, false, Verdict::Refuse},  // into a frame
        {kBanner, true, true, Verdict::Refuse},
    };
    for (const auto& c : first) {
        BannerNavigation nav(kSite, kBanner);
        EXPECT_EQ(nav.Navigate(c.url, c.topLevel, c.posts), c.verdict) << c.url;
    }
}

TEST(BannerNavigation, ARefusedFirstNavigationLeavesTheBannerItsTurn) {
    BannerNavigation nav(kSite, kBanner);
    EXPECT_EQ(nav.Navigate("about:blank", true, false), Verdict::Refuse);
    EXPECT_EQ(nav.Navigate(kBanner, false, false), Verdict::Refuse);
    EXPECT_EQ(nav.Navigate(kBanner, true, false), Verdict::ShowInStrip);
}

TEST(BannerNavigation, ABannerOfAnotherSiteIsNeverShown) {
    BannerNavigation nav(kSite, "https://evil.example/acad/counter.asp?v=10");
    EXPECT_EQ(nav.Navigate("https://evil.example/acad/counter.asp?v=10", true, false),
              Verdict::Refuse);
    BannerNavigation plain("http://www.pellworth.example",
                           "http://www.pellworth.example/acad/counter.asp?v=10");
    EXPECT_EQ(plain.Navigate("http://www.pellworth.example/acad/counter.asp?v=10", true, false),
              Verdict::Refuse);
}

TEST(BannerNavigation, NewWindowsOpenSitePagesOnlyWhenTheUserAsked) {
    BannerNavigation nav(kSite, kBanner);
    EXPECT_EQ(nav.NewWindow(kSite + "/acad/About.asp?v=10", true), Verdict::OpenInBrowser);
    EXPECT_EQ(nav.NewWindow(kSite + "/acad/About.asp?v=10", false), Verdict::Refuse);
    EXPECT_EQ(nav.NewWindow("https://evil.example/", true), Verdict::Refuse);
    EXPECT_EQ(nav.NewWindow("http://www.pellworth.example/", true), Verdict::Refuse);
    // A new window for the banner page neither shows it nor spends its turn.
    EXPECT_EQ(nav.NewWindow(kBanner, true), Verdict::OpenInBrowser);
    EXPECT_EQ(nav.Navigate(kBanner, true, false), Verdict::ShowInStrip);
}
