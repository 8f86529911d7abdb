// The banner strip: the system's web browser control hosted in the main
// window, in a minimal OLE container of our own (BannerSite), held to the
// maker's site.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

namespace web {
class BannerSite;
}

class Banner {
public:
    Banner();
    ~Banner();
    Banner(const Banner&) = delete;
    Banner& operator=(const Banner&) = delete;

    // Creates the control inside `host` (filling it) and navigates to page, a
    // page of siteBase. A link the user follows out of it to another page of
    // the site goes to open (the default browser); nothing else leaves it.
    // False when the control cannot be created or the page not requested; the
    // strip then stays empty.
    bool Load(HWND host, const std::string& siteBase, const std::string& page,
              std::function<void(const std::string& url)> open);
    void Close();

private:
    std::unique_ptr<web::BannerSite> site_;
};
