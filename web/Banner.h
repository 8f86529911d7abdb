// The banner strip: the system's web browser control hosted in the main
// window, in a minimal OLE container of our own.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

class BannerSite;

class Banner {
public:
    Banner();
    ~Banner();
    Banner(const Banner&) = delete;
    Banner& operator=(const Banner&) = delete;

    // Creates the control inside `host` (filling it) and navigates to url.
    // False when the control cannot be created or the page not requested; the
    // strip then stays empty.
    bool Load(HWND host, const std::string& url);
    void Close();

private:
    std::unique_ptr<BannerSite> site_;
};
