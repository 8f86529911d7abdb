#include "web/BrowserFeatures.h"

namespace web {

const std::vector<INTERNETFEATURELIST>& StripFeatures() {
    // Not FEATURE_SECURITYBAND: it only tells of a blocked download or control
    // in an Information Bar, for which a strip 18 pixels high has no room;
    // the strip refuses those silently.
    static const std::vector<INTERNETFEATURELIST> features = {
        FEATURE_LOCALMACHINE_LOCKDOWN,           // no active content from the local machine zone
        FEATURE_RESTRICT_ACTIVEXINSTALL,         // no control installs
        FEATURE_RESTRICT_FILEDOWNLOAD,           // no downloads the user did not start
        FEATURE_BLOCK_INPUT_PROMPTS,             // no script prompts
        FEATURE_DISABLE_NAVIGATION_SOUNDS,       // no click at each start's banner load
        FEATURE_ZONE_ELEVATION,                  // no step into a more trusted zone
        FEATURE_MIME_HANDLING,                   // content as its declared type ...
        FEATURE_MIME_SNIFFING,                   // ... not as it looks
        FEATURE_WINDOW_RESTRICTIONS,             // no script-made windows out of bounds
        FEATURE_WEBOC_POPUPMANAGEMENT,           // the pop-up blocker
        FEATURE_BEHAVIORS,                       // binary behaviours only as the zone allows
        FEATURE_DISABLE_MK_PROTOCOL,             // no mk: addresses
        FEATURE_PROTOCOL_LOCKDOWN,               // protocols as the zone allows
        FEATURE_VALIDATE_NAVIGATE_URL,           // malformed addresses refused
        FEATURE_HTTP_USERNAME_PASSWORD_DISABLE,  // no user:password@ in addresses
        FEATURE_SAFE_BINDTOOBJECT,               // controls bound as the zone allows
        FEATURE_OBJECT_CACHING,                  // no cached object reused by another domain
        FEATURE_DISABLE_TELNET_PROTOCOL,         // no telnet: addresses
    };
    return features;
}

bool LockDownBrowser() {
    bool all = true;
    for (INTERNETFEATURELIST feature : StripFeatures())
        all = SUCCEEDED(CoInternetSetFeatureEnabled(feature, SET_FEATURE_ON_PROCESS, TRUE)) && all;
    return all;
}

}  // namespace web
