#include "web/BannerSite.h"

#include <exdispid.h>
#include <shobjidl.h>

#include <utility>

#include "platform/win32/Wide.h"
#include "web/BrowserFeatures.h"
#include "web/DocumentStyle.h"

using plat::win32::ComPtr;

namespace web {

namespace {

// The service of IDownloadManager has the interface's own id (SID_SDownloadManager).
constexpr GUID kDownloadManagerService = {
    0x988934a4, 0x064b, 0x11d3, {0xbb, 0x80, 0x00, 0x10, 0x4b, 0x35, 0xe7, 0xf9}};

// An event's argument n in the order the event declares them (DISPPARAMS
// holds them last first), or null when the event does not have count of them.
VARIANT* Arg(DISPPARAMS* params, UINT n, UINT count) {
    if (!params || !params->rgvarg || params->cArgs != count || n >= count) return nullptr;
    return &params->rgvarg[count - 1 - n];
}

// The value behind a VARIANT* argument.
const VARIANT* Value(const VARIANT* v) {
    return v && v->vt == (VT_BYREF | VT_VARIANT) ? v->pvarVal : v;
}

std::string Text(const VARIANT* v) {
    v = Value(v);
    if (!v || v->vt != VT_BSTR || !v->bstrVal) return std::string();
    // Up to a first NUL: the address judged is the address opened.
    return plat::win32::Narrow(std::wstring(v->bstrVal));
}

IDispatch* Object(const VARIANT* v) {
    v = Value(v);
    return v && v->vt == VT_DISPATCH ? v->pdispVal : nullptr;
}

LONG Number(const VARIANT* v) {
    v = Value(v);
    if (!v) return 0;
    switch (v->vt) {
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
            return v->lVal;
        default:
            return 0;
    }
}

bool True(const VARIANT* v) {
    v = Value(v);
    return v && v->vt == VT_BOOL && v->boolVal != VARIANT_FALSE;
}

// A navigation that sends form data.
bool Posts(const VARIANT* v) {
    v = Value(v);
    return v && (v->vt & VT_ARRAY) && v->parray && v->parray->cDims >= 1 &&
           v->parray->rgsabound[0].cElements > 0;
}

void SetCancel(VARIANT* cancel) {
    if (cancel && cancel->vt == (VT_BYREF | VT_BOOL) && cancel->pboolVal)
        *cancel->pboolVal = VARIANT_TRUE;
}

}  // namespace

BannerSite::BannerSite(HWND host, const std::string& siteBase, const std::string& bannerPage,
                       Opener open)
    : host_(host),
      bannerPage_(bannerPage),
      navigation_(siteBase, bannerPage),
      open_(std::move(open)) {}

STDMETHODIMP BannerSite::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IOleClientSite)
        *out = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite)
        *out = static_cast<IOleInPlaceSite*>(this);
    else if (riid == IID_IOleInPlaceUIWindow || riid == IID_IOleInPlaceFrame)
        *out = static_cast<IOleInPlaceFrame*>(this);
    else if (riid == IID_IDispatch || riid == DIID_DWebBrowserEvents2)
        *out = static_cast<IDispatch*>(this);
    else if (riid == IID_IDocHostUIHandler)
        *out = static_cast<IDocHostUIHandler*>(this);
    else if (riid == IID_IServiceProvider)
        *out = static_cast<IServiceProvider*>(this);
    else if (riid == kDownloadManagerService)  // IID_IDownloadManager
        *out = static_cast<IDownloadManager*>(this);
    else if (riid == IID_IDropTarget)
        *out = static_cast<IDropTarget*>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP BannerSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                          LPRECT pos, LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
    *frame = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    *doc = nullptr;
    GetClientRect(host_, pos);
    GetClientRect(host_, clip);
    info->fMDIApp = FALSE;
    info->hwndFrame = GetAncestor(host_, GA_ROOT);
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
}

STDMETHODIMP BannerSite::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                VARIANT* result, EXCEPINFO*, UINT*) {
    switch (id) {
        case DISPID_AMBIENT_DLCONTROL:
            if (!(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
            VariantInit(result);
            result->vt = VT_I4;
            result->lVal = static_cast<LONG>(kStripDownloadControl);
            return S_OK;
        case DISPID_BEFORENAVIGATE2:
            BeforeNavigate2(params);
            return S_OK;
        case DISPID_NEWWINDOW3:
            NewWindow3(params);
            return S_OK;
        case DISPID_NEWWINDOW2:  // (ppDisp, Cancel): before NewWindow3 existed
            SetCancel(Arg(params, 1, 2));
            return S_OK;
        case DISPID_FILEDOWNLOAD:  // (ActiveDocument, Cancel)
            // Fired also for a page about to be shown (an active document):
            // only the rest are downloads.
            if (!True(Arg(params, 0, 2))) SetCancel(Arg(params, 1, 2));
            return S_OK;
        case DISPID_NAVIGATEERROR:  // (pDisp, URL, Frame, StatusCode, Cancel)
            // No error page of the browser's own, with its links: the strip
            // stays empty.
            SetCancel(Arg(params, 4, 5));
            return S_OK;
        case DISPID_DOCUMENTCOMPLETE:
            DocumentComplete(params);
            return S_OK;
        default:
            // Other events need nothing; other ambient properties (negative
            // ids) take the control's defaults.
            return id < 0 ? DISP_E_MEMBERNOTFOUND : S_OK;
    }
}

// (pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel)
void BannerSite::BeforeNavigate2(DISPPARAMS* params) {
    const std::string url = Text(Arg(params, 1, 7));
    const Verdict verdict =
        navigation_.Navigate(url, IsStrip(Object(Arg(params, 0, 7))), Posts(Arg(params, 4, 7)));
    if (verdict == Verdict::ShowInStrip) return;
    SetCancel(Arg(params, 6, 7));
    if (verdict == Verdict::OpenInBrowser && open_) open_(url);
}

// (ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl)
void BannerSite::NewWindow3(DISPPARAMS* params) {
    SetCancel(Arg(params, 1, 5));
    const std::string url = Text(Arg(params, 4, 5));
    const bool user = (Number(Arg(params, 2, 5)) & (NWMF_USERINITED | NWMF_USERREQUESTED)) != 0;
    if (navigation_.NewWindow(url, user) == Verdict::OpenInBrowser && open_) open_(url);
}

// (pDisp, URL): the strip's own page styled as a strip; frames load nothing.
void BannerSite::DocumentComplete(DISPPARAMS* params) {
    IDispatch* browser = Object(Arg(params, 0, 2));
    if (!IsStrip(browser)) return;
    ComPtr<IDispatch> document = GetObjectProperty(browser, L"Document");
    StyleAsStrip(document.Get());
}

bool BannerSite::IsStrip(IDispatch* browser) const {
    if (!browser || !strip_) return false;
    ComPtr<IUnknown> identity;
    if (FAILED(browser->QueryInterface(IID_IUnknown, identity.PutVoid()))) return false;
    return identity.Get() == strip_.Get();
}

void BannerSite::Hosts(IUnknown* browser) {
    strip_.Reset();
    if (browser) browser->QueryInterface(IID_IUnknown, strip_.PutVoid());
}

STDMETHODIMP BannerSite::GetHostInfo(DOCHOSTUIINFO* info) {
    if (!info) return E_POINTER;
    info->dwFlags = kStripHostFlags;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    info->pchHostCss = nullptr;
    info->pchHostNS = nullptr;
    return S_OK;
}

STDMETHODIMP BannerSite::TranslateAccelerator(LPMSG msg, const GUID*, DWORD) {
    // The browser's keys (reload, back, new window, print, find, ...) are
    // swallowed; Tab and Enter move between the links and follow one.
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return S_FALSE;
    const bool linkKey = msg->message == WM_KEYDOWN &&
                         (msg->wParam == VK_TAB || msg->wParam == VK_RETURN) &&
                         GetKeyState(VK_CONTROL) >= 0;
    return linkKey ? S_FALSE : S_OK;
}

STDMETHODIMP BannerSite::GetOptionKeyPath(LPOLESTR* key, DWORD) {
    if (key) *key = nullptr;
    return S_FALSE;  // the browser's own settings
}

STDMETHODIMP BannerSite::GetDropTarget(IDropTarget*, IDropTarget** target) {
    if (!target) return E_POINTER;
    *target = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP BannerSite::GetExternal(IDispatch** external) {
    if (external) *external = nullptr;
    return S_FALSE;  // no window.external
}

STDMETHODIMP BannerSite::TranslateUrl(DWORD, LPWSTR, LPWSTR* out) {
    if (out) *out = nullptr;
    return S_FALSE;
}

STDMETHODIMP BannerSite::FilterDataObject(IDataObject*, IDataObject** out) {
    if (out) *out = nullptr;
    return S_FALSE;
}

STDMETHODIMP BannerSite::QueryService(REFGUID service, REFIID riid, void** out) {
    if (!out) return E_POINTER;
    if (service == kDownloadManagerService) return QueryInterface(riid, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP BannerSite::DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) {
    if (effect) *effect = DROPEFFECT_NONE;
    return S_OK;
}

STDMETHODIMP BannerSite::DragOver(DWORD, POINTL, DWORD* effect) {
    if (effect) *effect = DROPEFFECT_NONE;
    return S_OK;
}

STDMETHODIMP BannerSite::Drop(IDataObject*, DWORD, POINTL, DWORD* effect) {
    if (effect) *effect = DROPEFFECT_NONE;
    return S_OK;
}

bool BannerSite::Load() {
    // Before the control is made: the features apply to what it makes then.
    LockDownBrowser();
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                object_.PutVoid())))
        return false;
    Hosts(object_.Get());
    if (FAILED(object_->SetClientSite(this))) return false;
    // The control reads DISPID_AMBIENT_DLCONTROL from the site now.
    ComPtr<IOleControl> control;
    if (SUCCEEDED(object_->QueryInterface(IID_IOleControl, control.PutVoid())))
        control->OnAmbientPropertyChange(DISPID_AMBIENT_DLCONTROL);
    RECT rc;
    GetClientRect(host_, &rc);
    if (FAILED(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0, host_, &rc)))
        return false;
    if (FAILED(object_->QueryInterface(IID_IWebBrowser2, browser_.PutVoid()))) return false;
    browser_->put_Silent(VARIANT_TRUE);                 // no dialogs from the banner page
    browser_->put_RegisterAsDropTarget(VARIANT_FALSE);  // nothing dropped on the strip opens

    ComPtr<IConnectionPointContainer> points;
    if (SUCCEEDED(browser_->QueryInterface(IID_IConnectionPointContainer, points.PutVoid())) &&
        SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, events_.Put())))
        events_->Advise(static_cast<IDispatch*>(this), &cookie_);
    // Without its events nothing would hold the strip to the site.
    if (!cookie_) return false;

    const std::wstring wide = plat::win32::Widen(bannerPage_);
    VARIANT target, flags, empty;
    VariantInit(&target);
    VariantInit(&flags);
    VariantInit(&empty);
    target.vt = VT_BSTR;
    target.bstrVal = SysAllocString(wide.c_str());
    // Kept out of the browser's history; a redirect to another domain is
    // not followed.
    flags.vt = VT_I4;
    flags.lVal = navNoHistory | navBlockRedirectsXDomain;
    const bool requested = SUCCEEDED(browser_->Navigate2(&target, &flags, &empty, &empty, &empty));
    VariantClear(&target);
    return requested;
}

void BannerSite::Close() {
    if (events_ && cookie_) events_->Unadvise(cookie_);
    cookie_ = 0;
    events_.Reset();
    browser_.Reset();
    if (object_) {
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
    }
    object_.Reset();
    strip_.Reset();
}

}  // namespace web
