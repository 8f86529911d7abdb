#include "web/Banner.h"

#include <utility>

#include "web/BannerSite.h"

Banner::Banner() = default;

Banner::~Banner() { Close(); }

bool Banner::Load(HWND host, const std::string& siteBase, const std::string& page,
                  std::function<void(const std::string& url)> open) {
    Close();
    site_ = std::make_unique<web::BannerSite>(host, siteBase, page, std::move(open));
    if (site_->Load()) return true;
    Close();  // a control that cannot show the page leaves the strip empty
    return false;
}

void Banner::Close() {
    if (!site_) return;
    site_->Close();
    site_.reset();
}
