// The process-wide security features of the system's browser component, for
// the banner strip. A program hosting the control gets few of them unless it
// asks; they must be on before the control is made.
#pragma once

#include <windows.h>

#include <urlmon.h>

#include <vector>

namespace web {

// The features the strip turns on.
const std::vector<INTERNETFEATURELIST>& StripFeatures();
// Turns them on for this process (urlmon loads here, at the first call).
// False when one could not be set.
bool LockDownBrowser();

}  // namespace web
