#include "web/Banner.h"

#include <exdisp.h>
#include <exdispid.h>
#include <ole2.h>
#include <oleidl.h>

#include "platform/win32/ComPtr.h"
#include "platform/win32/Wide.h"

using plat::win32::ComPtr;

namespace {

// A BSTR owned for the length of a call.
struct Bstr {
    explicit Bstr(const wchar_t* s) : b(SysAllocString(s)) {}
    ~Bstr() { SysFreeString(b); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR b;
};

// obj.name, late-bound.
ComPtr<IDispatch> GetObjectProperty(IDispatch* obj, const wchar_t* name) {
    ComPtr<IDispatch> result;
    if (!obj) return result;
    DISPID id;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    if (FAILED(obj->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return result;
    DISPPARAMS none = {};
    VARIANT v;
    VariantInit(&v);
    if (SUCCEEDED(obj->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &v,
                              nullptr, nullptr)) &&
        v.vt == VT_DISPATCH && v.pdispVal) {
        *result.Put() = v.pdispVal;
        v.pdispVal->AddRef();
    }
    VariantClear(&v);
    return result;
}

// obj.name = text, late-bound.
void SetTextProperty(IDispatch* obj, const wchar_t* name, const wchar_t* text) {
    if (!obj) return;
    DISPID id;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    if (FAILED(obj->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return;
    Bstr value(text);
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = value.b;
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params = {&arg, &named, 1, 1};
    obj->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr,
                nullptr);
}

}  // namespace

// The container: client site, in-place site and frame for the control, and
// the sink of its DWebBrowserEvents2. Owned by Banner, so reference counts
// only track the control's references.
class BannerSite : public IOleClientSite,
                   public IOleInPlaceSite,
                   public IOleInPlaceFrame,
                   public IDispatch {
public:
    explicit BannerSite(HWND host) : host_(host) {}

    bool Load(const std::string& url);
    void Close();

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == IID_IOleClientSite)
            *out = static_cast<IOleClientSite*>(this);
        else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite)
            *out = static_cast<IOleInPlaceSite*>(this);
        else if (riid == IID_IOleInPlaceUIWindow || riid == IID_IOleInPlaceFrame)
            *out = static_cast<IOleInPlaceFrame*>(this);
        else if (riid == IID_IDispatch || riid == DIID_DWebBrowserEvents2)
            *out = static_cast<IDispatch*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override { return --refs_; }

    // IOleClientSite
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP GetContainer(IOleContainer** c) override {
        *c = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow (shared by the site and the frame)
    STDMETHODIMP GetWindow(HWND* w) override {
        *w = host_;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnUIActivate() override { return S_OK; }
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos,
                                  LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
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
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
    STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
    STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
    STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

    // IOleInPlaceUIWindow / IOleInPlaceFrame
    STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
    STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
    STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

    // IDispatch: the browser's events
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                        UINT*) override {
        if (id == DISPID_DOCUMENTCOMPLETE) WebBrowser1DocumentComplete();
        return S_OK;
    }

private:
    // A borderless strip without scroll bars.
    void WebBrowser1DocumentComplete() {
        ComPtr<IDispatch> document;
        if (FAILED(browser_->get_Document(document.Put())) || !document) return;
        ComPtr<IDispatch> body = GetObjectProperty(document.Get(), L"body");
        SetTextProperty(body.Get(), L"Scroll", L"no");
        ComPtr<IDispatch> root = GetObjectProperty(document.Get(), L"documentElement");
        ComPtr<IDispatch> rootStyle = GetObjectProperty(root.Get(), L"style");
        SetTextProperty(rootStyle.Get(), L"overflow", L"hidden");
        ComPtr<IDispatch> bodyStyle = GetObjectProperty(body.Get(), L"style");
        SetTextProperty(bodyStyle.Get(), L"BorderStyle", L"none");
    }

    HWND host_;
    ULONG refs_ = 0;
    ComPtr<IOleObject> object_;
    ComPtr<IWebBrowser2> browser_;
    ComPtr<IConnectionPoint> events_;
    DWORD cookie_ = 0;
};

bool BannerSite::Load(const std::string& url) {
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                object_.PutVoid())))
        return false;
    if (FAILED(object_->SetClientSite(this))) return false;
    RECT rc;
    GetClientRect(host_, &rc);
    if (FAILED(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0, host_, &rc)))
        return false;
    if (FAILED(object_->QueryInterface(IID_IWebBrowser2, browser_.PutVoid()))) return false;
    browser_->put_Silent(VARIANT_TRUE);  // no script error boxes from the banner page

    ComPtr<IConnectionPointContainer> points;
    if (SUCCEEDED(browser_->QueryInterface(IID_IConnectionPointContainer, points.PutVoid())) &&
        SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, events_.Put())))
        events_->Advise(static_cast<IDispatch*>(this), &cookie_);

    const std::wstring wide = plat::win32::Widen(url);
    Bstr address(wide.c_str());
    VARIANT target, empty;
    VariantInit(&target);
    VariantInit(&empty);
    target.vt = VT_BSTR;
    target.bstrVal = address.b;
    return SUCCEEDED(browser_->Navigate2(&target, &empty, &empty, &empty, &empty));
}

void BannerSite::Close() {
    if (events_ && cookie_) events_->Unadvise(cookie_);
    events_.Reset();
    browser_.Reset();
    if (object_) {
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
    }
    object_.Reset();
}

Banner::Banner() = default;

Banner::~Banner() { Close(); }

bool Banner::Load(HWND host, const std::string& url) {
    Close();
    site_ = std::make_unique<BannerSite>(host);
    if (site_->Load(url)) return true;
    Close();  // a control that cannot show the page leaves the strip empty
    return false;
}

void Banner::Close() {
    if (!site_) return;
    site_->Close();
    site_.reset();
}
