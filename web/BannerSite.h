// The banner strip's container for the system's web browser control: its
// client site, in-place site and frame, the host it asks for ambient
// properties and document UI, and the sink of its DWebBrowserEvents2. Here it
// is decided what the control may load, run, open, show and download.
#pragma once

#include <windows.h>

#include <downloadmgr.h>
#include <exdisp.h>
#include <mshtmdid.h>
#include <mshtmhst.h>
#include <oleidl.h>
#include <servprov.h>

#include <functional>
#include <string>

#include "platform/win32/ComPtr.h"
#include "web/BannerNavigation.h"

namespace web {

// The answer to DISPID_AMBIENT_DLCONTROL: the page's text and images, and
// nothing that runs (scripts, Java, ActiveX controls, binary behaviours),
// no frames, no client pull (a page that reloads itself or moves on would
// look to the host like a link the user followed), and no dialogs.
constexpr DWORD kStripDownloadControl = DLCTL_DLIMAGES | DLCTL_NO_SCRIPTS | DLCTL_NO_JAVA |
                                        DLCTL_NO_DLACTIVEXCTLS | DLCTL_NO_RUNACTIVEXCTLS |
                                        DLCTL_NO_BEHAVIORS | DLCTL_NO_FRAMEDOWNLOAD |
                                        DLCTL_NO_CLIENTPULL | DLCTL_SILENT;

// The document UI of a strip: no borders, no scroll bars, no text selection,
// no help menu, no untrusted protocols, and 96-DPI page pixels scaled with the
// window's own layout.
constexpr DWORD kStripHostFlags =
    DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_NO3DOUTERBORDER | DOCHOSTUIFLAG_SCROLL_NO |
    DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_DISABLE_HELP_MENU | DOCHOSTUIFLAG_DISABLE_SCRIPT_INACTIVE |
    DOCHOSTUIFLAG_LOCAL_MACHINE_ACCESS_CHECK | DOCHOSTUIFLAG_DISABLE_UNTRUSTEDPROTOCOL |
    DOCHOSTUIFLAG_DPI_AWARE;

// Owned by Banner: reference counts only track the control's references.
class BannerSite : public IOleClientSite,
                   public IOleInPlaceSite,
                   public IOleInPlaceFrame,
                   public IDispatch,
                   public IDocHostUIHandler,
                   public IServiceProvider,
                   public IDownloadManager,
                   public IDropTarget {
public:
    // Opens a page of the site in the user's default browser.
    using Opener = std::function<void(const std::string& url)>;

    // The strip fills host and shows bannerPage, a page of siteBase.
    BannerSite(HWND host, const std::string& siteBase, const std::string& bannerPage, Opener open);
    BannerSite(const BannerSite&) = delete;
    BannerSite& operator=(const BannerSite&) = delete;

    // Makes the control and asks it for the banner page. False when the
    // control cannot be made or the page not requested.
    bool Load();
    void Close();
    // The object whose navigations are the strip's own; any other's are a
    // frame's. Load sets the control it made.
    void Hosts(IUnknown* browser);

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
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
                                  LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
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
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }  // also the UI handler's
    STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

    // IDispatch: the ambient properties and the browser's events
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO*, UINT*) override;

    // IDocHostUIHandler
    STDMETHODIMP ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override {
        return S_OK;  // shown: none
    }
    STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override;
    STDMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                        IOleInPlaceUIWindow*) override {
        return S_OK;  // the host's own menus and toolbars: none
    }
    STDMETHODIMP HideUI() override { return S_OK; }
    STDMETHODIMP UpdateUI() override { return S_OK; }
    STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    STDMETHODIMP TranslateAccelerator(LPMSG msg, const GUID*, DWORD) override;
    STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD) override;
    STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget** target) override;
    STDMETHODIMP GetExternal(IDispatch** external) override;
    STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override;
    STDMETHODIMP FilterDataObject(IDataObject*, IDataObject** out) override;

    // IServiceProvider: the download manager below
    STDMETHODIMP QueryService(REFGUID service, REFIID riid, void** out) override;

    // IDownloadManager: every download is taken over, and dropped.
    STDMETHODIMP Download(IMoniker*, IBindCtx*, DWORD, LONG, BINDINFO*, LPCOLESTR, LPCOLESTR,
                          UINT) override {
        return S_OK;
    }

    // IDropTarget, in place of the document's: takes no drop.
    STDMETHODIMP DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override;
    STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) override;
    STDMETHODIMP DragLeave() override { return S_OK; }
    STDMETHODIMP Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override;

private:
    void BeforeNavigate2(DISPPARAMS* params);
    void NewWindow3(DISPPARAMS* params);
    void DocumentComplete(DISPPARAMS* params);
    bool IsStrip(IDispatch* browser) const;

    HWND host_;
    std::string bannerPage_;
    BannerNavigation navigation_;
    Opener open_;
    ULONG refs_ = 0;
    plat::win32::ComPtr<IUnknown> strip_;  // the control, as its identity
    plat::win32::ComPtr<IOleObject> object_;
    plat::win32::ComPtr<IWebBrowser2> browser_;
    plat::win32::ComPtr<IConnectionPoint> events_;
    DWORD cookie_ = 0;
};

}  // namespace web
