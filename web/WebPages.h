// Addresses of the maker's web pages. The site's base address is a build
// setting, TOVRANE_SITE_BASE, whose default CMakeLists.txt holds.
#pragma once

#include <string>

#ifndef TOVRANE_SITE_BASE
#error "TOVRANE_SITE_BASE is set by the build (CMakeLists.txt)"
#endif

namespace web {

inline std::string SiteBase() { return TOVRANE_SITE_BASE; }
// The banner strip, also the site's counter of program starts.
inline std::string BannerPage() { return SiteBase() + "/acad/counter.asp?v=10"; }
inline std::string AboutPage() { return SiteBase() + "/acad/About.asp?v=10"; }
inline std::string DownloadPage() { return SiteBase() + "/acad/download.htm"; }

}  // namespace web
