// The banner strip's host, called as the browser control calls it: ambient
// properties, its events with their arguments laid out as the control lays
// them out, and the document UI handler. Wine has no HTML engine, so no page
// is loaded here; the browser and its documents are late-bound stand-ins.
#include <windows.h>

#include <exdispid.h>
#include <olectl.h>
#include <shobjidl.h>
#include <urlmon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "web/BannerSite.h"
#include "web/BrowserFeatures.h"

using web::BannerSite;
using Urls = std::vector<std::string>;

namespace {

// The strip's host is given this site and banner. The first navigation to kBanner is let through,
// and later site pages go to the open callback.
const std::string kSite = "https://www.pellworth.example";
const std::string kBanner = kSite + "/acad/counter.asp?v=10";
const std::string kAbout = kSite + "/acad/About.asp?v=10";

// A late-bound object with named properties, each an object or a text, names
// found ignoring case as MSHTML finds them. Stands in for the browser, its
// document and the document's elements.
class FakeObject final : public IDispatch {
public:
    // A new object holds one reference, owned by whoever created it.
    FakeObject() = default;
    FakeObject(const FakeObject&) = delete;
    FakeObject& operator=(const FakeObject&) = delete;

    // A new object property; this object keeps it.
    FakeObject* Child(const wchar_t* name) {
        // The parent keeps the child's initial reference in props_ and releases it in its
        // destructor. The returned pointer is borrowed and must not be released by the caller.
        FakeObject* child = new FakeObject;
        props_.push_back({name, child, L""});
        return child;
    }
    // A text property starts empty, so a page the strip never touched reads as "", not "(none)".
    void Text(const wchar_t* name) { props_.push_back({name, nullptr, L""}); }
    // Names match ignoring case, and the first match wins. "(none)" tells a missing property apart
    // from an empty one.
    std::wstring TextOf(const wchar_t* name) const {
        for (const Prop& p : props_)
            if (_wcsicmp(p.name.c_str(), name) == 0) return p.text;
        return L"(none)";
    }

    // Only IUnknown and IDispatch are answered. Any other interface leaves *out null and fails.
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    // The object deletes itself when the count reaches zero. The destructor is private, so Release
    // is the only way it is freed.
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // DISPIDs are the property's index plus one. For example, the third property added gets 3.
    // Lookups of more than one name at a time are refused.
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (count != 1) return E_INVALIDARG;
        for (size_t i = 0; i < props_.size(); ++i)
            if (_wcsicmp(props_[i].name.c_str(), names[0]) == 0) {
                ids[0] = static_cast<DISPID>(i + 1);
                return S_OK;
            }
        ids[0] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO*, UINT*) override {
        // Ids below 1 or past the last property are unknown members, so a DISP_E_UNKNOWNNAME
        // lookup never reaches a property.
        if (id < 1 || static_cast<size_t>(id) > props_.size()) return DISP_E_MEMBERNOTFOUND;
        Prop& p = props_[static_cast<size_t>(id) - 1];
        // A put works only on a text property, with exactly one BSTR argument. Putting onto an
        // object property, or with any other argument, gives a type mismatch, so the strip can set
        // style texts but cannot replace children.
        if (flags & DISPATCH_PROPERTYPUT) {
            if (p.object || params->cArgs != 1 || params->rgvarg[0].vt != VT_BSTR)
                return DISP_E_TYPEMISMATCH;
            p.text = params->rgvarg[0].bstrVal;
            return S_OK;
        }
        if (!result) return E_INVALIDARG;
        // An object is handed out with a new reference, and a text as a freshly allocated BSTR.
        // Both belong to the caller.
        if (p.object) {
            result->vt = VT_DISPATCH;
            result->pdispVal = p.object;
            p.object->AddRef();
        } else {
            result->vt = VT_BSTR;
            result->bstrVal = SysAllocString(p.text.c_str());
        }
        return S_OK;
    }

private:
    // Releasing the children here frees a whole tree when its root goes.
    ~FakeObject() {
        for (Prop& p : props_)
            if (p.object) p.object->Release();
    }
    struct Prop {
        std::wstring name;
        FakeObject* object;
        std::wstring text;
    };
    // The vector's order fixes the DISPIDs. Nothing is ever removed, so an id stays valid for the
    // object's life.
    std::vector<Prop> props_;
    ULONG refs_ = 1;
};

// An owned reference.
struct Fake {
    // Fake owns the initial reference and drops it when it goes out of scope, which frees every
    // child made under it.
    Fake() : p(new FakeObject) {}
    ~Fake() { p->Release(); }
    Fake(const Fake&) = delete;
    Fake& operator=(const Fake&) = delete;
    FakeObject* p;
};

// An event's arguments as the control passes them: last first in rgvarg, the
// in-out ones by reference.
class EventArgs {
public:
    EventArgs() = default;
    EventArgs(const EventArgs&) = delete;
    EventArgs& operator=(const EventArgs&) = delete;
    // Only the BSTRs this object allocated are freed. The VARIANTs are not cleared, so objects
    // passed with Object are not released.
    ~EventArgs() {
        for (BSTR b : texts_) SysFreeString(b);
    }

    // The object is stored without AddRef. The caller's reference must outlive the call.
    EventArgs& Object(IDispatch* d) {
        VARIANT& v = Add();
        v.vt = VT_DISPATCH;
        v.pdispVal = d;
        return *this;
    }
    // The site may write a window back through this slot.
    EventArgs& ObjectOut() {
        VARIANT& v = Add();
        v.vt = VT_BYREF | VT_DISPATCH;
        v.ppdispVal = &newWindow_;
        return *this;
    }
    EventArgs& TextIn(const std::string& text) {
        VARIANT& v = Add();
        v.vt = VT_BSTR;
        v.bstrVal = Bstr(text);
        return *this;
    }
    // A VARIANT* argument holding a text.
    EventArgs& TextRef(const std::string& text) {
        VARIANT& inner = Value();
        inner.vt = VT_BSTR;
        inner.bstrVal = Bstr(text);
        return Ref(inner);
    }
    EventArgs& NumberRef(LONG n) {
        VARIANT& inner = Value();
        inner.vt = VT_I4;
        inner.lVal = n;
        return Ref(inner);
    }
    EventArgs& Number(LONG n) {
        VARIANT& v = Add();
        v.vt = VT_I4;
        v.lVal = n;
        return *this;
    }
    EventArgs& Bool(bool b) {
        VARIANT& v = Add();
        v.vt = VT_BOOL;
        v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
        return *this;
    }
    // PostData: empty, or a form's bytes in a SAFEARRAY of VT_UI1.
    EventArgs& PostRef(const std::string& bytes) {
        VARIANT& inner = Value();
        if (!bytes.empty()) {
            post_ = bytes;
            array_.cDims = 1;
            array_.cbElements = 1;
            array_.pvData = post_.data();
            array_.rgsabound[0].cElements = static_cast<ULONG>(post_.size());
            inner.vt = VT_ARRAY | VT_UI1;
            inner.parray = &array_;
        }
        return Ref(inner);
    }
    // cancel_ starts as VARIANT_FALSE, so an event the site leaves alone reads as not cancelled.
    EventArgs& Cancel() {
        VARIANT& v = Add();
        v.vt = VT_BYREF | VT_BOOL;
        v.pboolVal = &cancel_;
        return *this;
    }

    // Only VARIANT_TRUE counts as cancelled, not any other non-zero value.
    bool Cancelled() const { return cancel_ == VARIANT_TRUE; }

    HRESULT SendTo(BannerSite& site, DISPID id) {
        // Added in the event's order; DISPPARAMS holds them last first.
        std::vector<VARIANT> ordered(args_.rbegin(), args_.rend());
        // There are no named arguments, and the count comes from what was added.
        DISPPARAMS params = {ordered.data(), nullptr, static_cast<UINT>(ordered.size()), 0};
        // The event is delivered through the site's IDispatch, as the control fires it, with no
        // result requested.
        IDispatch* events = &site;
        return events->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr,
                              nullptr, nullptr);
    }

private:
    BSTR Bstr(const std::string& text) {
        // The widening copies each char into a wchar_t, which gives the right text only for ASCII.
        const std::wstring wide(text.begin(), text.end());  // the addresses here are ASCII
        texts_.push_back(SysAllocString(wide.c_str()));
        return texts_.back();
    }
    // emplace_back may move args_, so a reference returned here is used only before the next Add.
    VARIANT& Add() {
        args_.emplace_back();
        VariantInit(&args_.back());
        return args_.back();
    }
    // What VARIANT* arguments point to: fixed places.
    VARIANT& Value() {
        // By-reference arguments must point at storage that does not move as args_ grows, so they
        // live in this fixed array. A ninth one makes at() throw.
        VARIANT& v = values_.at(valueCount_++);
        VariantInit(&v);
        return v;
    }
    // The outer argument is VT_BYREF|VT_VARIANT, pointing at the fixed inner VARIANT.
    EventArgs& Ref(VARIANT& inner) {
        VARIANT& v = Add();
        v.vt = VT_BYREF | VT_VARIANT;
        v.pvarVal = &inner;
        return *this;
    }

    std::vector<VARIANT> args_;
    std::array<VARIANT, 8> values_{};
    size_t valueCount_ = 0;
    std::vector<BSTR> texts_;
    VARIANT_BOOL cancel_ = VARIANT_FALSE;
    IDispatch* newWindow_ = nullptr;
    std::string post_;
    SAFEARRAY array_ = {};
};

// Each test gets a fresh site. SetUp hands it the browser before any event, and TearDown closes
// it.
struct StripHost : ::testing::Test {
    void SetUp() override { site.Hosts(browser.p); }
    void TearDown() override { site.Close(); }

    // BeforeNavigate2(pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel);
    // true when it was cancelled.
    bool Navigate(const std::string& url, IDispatch* from = nullptr,
                  const std::string& post = std::string()) {
        // The arguments follow BeforeNavigate2's order. With no from, the navigation is the
        // browser's own top-level one.
        EventArgs args;
        args.Object(from ? from : browser.p)
            .TextRef(url)
            .NumberRef(0)
            .TextRef("")
            .PostRef(post)
            .TextRef("")
            .Cancel();
        // The site must accept the event. Its verdict is read from the Cancel argument, not from
        // the HRESULT.
        EXPECT_EQ(args.SendTo(site, DISPID_BEFORENAVIGATE2), S_OK);
        return args.Cancelled();
    }
    // NewWindow3(ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl); true when cancelled.
    bool NewWindow(const std::string& url, LONG flags) {
        EventArgs args;
        // NewWindow3 arguments, with the banner as the page the new window comes from.
        args.ObjectOut().Cancel().Number(flags).TextIn(kBanner).TextIn(url);
        EXPECT_EQ(args.SendTo(site, DISPID_NEWWINDOW3), S_OK);
        return args.Cancelled();
    }

    Fake browser;  // the control the strip made
    Fake frame;    // a frame inside its page
    Urls opened;   // what went to the default browser
    // The open callback records each address instead of starting a browser, so the tests can check
    // exactly what would have opened.
    BannerSite site{nullptr, kSite, kBanner,
                    [this](const std::string& url) { opened.push_back(url); }};
};

}  // namespace

TEST_F(StripHost, AnswersTheDownloadControlWithImagesAndNothingThatRuns) {
    // The control finds the ambient properties on its client site's IDispatch.
    IOleClientSite* client = &site;
    IDispatch* ambient = nullptr;
    // The control reads ambient properties through the client site's IDispatch, so the site must
    // answer QueryInterface for it.
    ASSERT_EQ(client->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&ambient)), S_OK);
    VARIANT v;
    VariantInit(&v);
    DISPPARAMS none = {};
    ASSERT_EQ(ambient->Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, LOCALE_USER_DEFAULT,
                              DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr),
              S_OK);
    ambient->Release();
    // The download-control answer is a set of flags carried in a VT_I4.
    ASSERT_EQ(v.vt, VT_I4);
    const DWORD flags = static_cast<DWORD>(v.lVal);
    const struct {
        DWORD flag;
        bool on;
        const char* why;
    } expected[] = {
        {DLCTL_DLIMAGES, true, "the banner's images show"},
        {DLCTL_NO_SCRIPTS, true, "no scripts"},
        {DLCTL_NO_JAVA, true, "no Java"},
        {DLCTL_NO_DLACTIVEXCTLS, true, "no ActiveX downloads"},
        {DLCTL_NO_RUNACTIVEXCTLS, true, "no ActiveX controls run"},
        {DLCTL_NO_BEHAVIORS, true, "no binary behaviours"},
        {DLCTL_NO_FRAMEDOWNLOAD, true, "no frames"},
        {DLCTL_NO_CLIENTPULL, true, "no page moving on by itself"},
        {DLCTL_SILENT, true, "no dialogs"},
        {DLCTL_DOWNLOADONLY, false, "the page is shown, not only fetched"},
        {DLCTL_FORCEOFFLINE, false, "the page is fetched from the site"},
        {DLCTL_VIDEOS, false, "no videos"},
        {DLCTL_BGSOUNDS, false, "no background sounds"},
    };
    // Each flag is checked on its own, so a failure names the one that is wrong.
    for (const auto& e : expected) EXPECT_EQ((flags & e.flag) != 0, e.on) << e.why;
}

TEST_F(StripHost, LeavesOtherAmbientPropertiesToTheControl) {
    VARIANT v;
    VariantInit(&v);
    DISPPARAMS none = {};
    IDispatch* ambient = &site;
    // Properties the site does not answer must report DISP_E_MEMBERNOTFOUND, so the control falls
    // back to its own defaults, and v must stay untouched.
    for (DISPID id : {DISPID_AMBIENT_USERMODE, DISPID_AMBIENT_USERAGENT, DISPID_AMBIENT_LOCALEID})
        EXPECT_EQ(ambient->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                  &v, nullptr, nullptr),
                  DISP_E_MEMBERNOTFOUND)
            << id;
    EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST_F(StripHost, ShowsTheBannerOnceAndSendsOnlySitePagesToTheBrowser) {
    // Only the first navigation to the banner loads in the strip, and nothing goes to the default
    // browser.
    EXPECT_FALSE(Navigate(kBanner));
    EXPECT_EQ(opened, Urls{});
    // Every later navigation of the strip is cancelled; the site's pages open
    // in the default browser.
    EXPECT_TRUE(Navigate(kAbout));
    // Once the banner is shown, even the banner address is cancelled in the strip and handed to
    // the default browser.
    EXPECT_TRUE(Navigate(kBanner));
    EXPECT_EQ(opened, (Urls{kAbout, kBanner}));
    // Each of these is cancelled without being opened: plain http, a script address, a local file,
    // a host written as user info before another host, a host that only begins with the site's
    // name, another host with the same path, a blank page and a resource page.
    for (const std::string url : {
             "http://www.pellworth.example/acad/About.asp?v=10",
             "javascript:location='https://www.pellworth.example/'",
             "file:///C:/Windows/win.ini",
             "https://www.pellworth.example@evil.example/",
             "https://www.pellworth.example.evil.example/",
             "https://evil.example/acad/About.asp?v=10",
             "about:blank",
             "res://ieframe.dll/navcancl.htm",
         })
        EXPECT_TRUE(Navigate(url)) << url;
    // The list above added nothing to what was opened.
    EXPECT_EQ(opened, (Urls{kAbout, kBanner}));
}

TEST_F(StripHost, RefusesFramesAndFormsAndAnythingBeforeTheBanner) {
    // Until the banner has loaded, everything is cancelled. Navigations from a frame, or with post
    // data, are cancelled even for the banner address, and none of them opens anything.
    EXPECT_TRUE(Navigate(kAbout));                 // nothing clicked yet
    EXPECT_TRUE(Navigate(kBanner, frame.p));       // a frame of another page
    EXPECT_TRUE(Navigate(kBanner, nullptr, "x"));  // posting
    EXPECT_FALSE(Navigate(kBanner));
    EXPECT_TRUE(Navigate(kAbout, frame.p));
    EXPECT_TRUE(Navigate(kAbout, nullptr, "vote=1"));
    EXPECT_EQ(opened, Urls{});
}

TEST_F(StripHost, RefusesEveryNewWindowAndOpensOnlyTheUsersSiteLinks) {
    // Only a user click, flagged user-initiated and first, to an https address on the site is
    // opened. Every new window is cancelled in the strip either way.
    const LONG click = NWMF_USERINITED | NWMF_FIRST;
    EXPECT_TRUE(NewWindow(kAbout, click));
    EXPECT_TRUE(NewWindow(kAbout, 0));  // a pop-up the page made
    EXPECT_TRUE(NewWindow("http://www.pellworth.example/", click));
    EXPECT_TRUE(NewWindow("https://evil.example/", click));
    EXPECT_EQ(opened, Urls{kAbout});

    // The older event carries only the window slot and Cancel; it is cancelled all the same.
    EventArgs older;  // NewWindow2(ppDisp, Cancel)
    older.ObjectOut().Cancel();
    EXPECT_EQ(older.SendTo(site, DISPID_NEWWINDOW2), S_OK);
    EXPECT_TRUE(older.Cancelled());
}

TEST_F(StripHost, RefusesDownloadsButNotThePageItself) {
    EventArgs download;  // FileDownload(ActiveDocument, Cancel)
    // With ActiveDocument false the event is a download, and it is cancelled. With true it is the
    // page itself, and it is let through.
    download.Bool(false).Cancel();
    EXPECT_EQ(download.SendTo(site, DISPID_FILEDOWNLOAD), S_OK);
    EXPECT_TRUE(download.Cancelled());

    EventArgs page;
    page.Bool(true).Cancel();
    EXPECT_EQ(page.SendTo(site, DISPID_FILEDOWNLOAD), S_OK);
    EXPECT_FALSE(page.Cancelled());

    // The download manager the control asks its host for takes every
    // download over and does nothing with it.
    IServiceProvider* services = nullptr;
    IOleClientSite* client = &site;
    ASSERT_EQ(client->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&services)),
              S_OK);
    // The same GUID serves as both the service id and the interface id in the query below.
    const GUID downloadManager = {
        0x988934a4, 0x064b, 0x11d3, {0xbb, 0x80, 0x00, 0x10, 0x4b, 0x35, 0xe7, 0xf9}};
    IDownloadManager* manager = nullptr;
    ASSERT_EQ(services->QueryService(downloadManager, downloadManager,
                                     reinterpret_cast<void**>(&manager)),
              S_OK);
    ASSERT_TRUE(manager);
    // With every argument null the manager still reports success: it accepts the download and acts
    // on none of it.
    EXPECT_EQ(manager->Download(nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, CP_UTF8), S_OK);
    manager->Release();
    // The pointer is preset to a non-null value, so the test can see that a failed query writes
    // null into it.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_TRUE(FAILED(services->QueryService(IID_IInternetSecurityManager,
                                              IID_IInternetSecurityManager, &other)));
    EXPECT_EQ(other, nullptr);
    services->Release();
    EXPECT_EQ(opened, Urls{});
}

TEST_F(StripHost, CancelsTheBrowsersErrorPage) {
    EventArgs error;  // NavigateError(pDisp, URL, Frame, StatusCode, Cancel)
    error.Object(browser.p).TextRef(kBanner).TextRef("").NumberRef(404).Cancel();
    EXPECT_EQ(error.SendTo(site, DISPID_NAVIGATEERROR), S_OK);
    EXPECT_TRUE(error.Cancelled());
}

TEST_F(StripHost, StylesTheStripsPageWhenItIsCompleteAndNoFrame) {
    // browser.Document, its body and documentElement with their styles, as
    // MSHTML names them ("BorderStyle" is found as "borderStyle").
    auto makePage = [](FakeObject* owner) {
        // Names are given with MSHTML's casing; lookups ignore case, so the site's own spelling
        // need not match.
        FakeObject* document = owner->Child(L"Document");
        FakeObject* body = document->Child(L"body");
        body->Text(L"scroll");
        body->Child(L"style")->Text(L"borderStyle");
        document->Child(L"documentElement")->Child(L"style")->Text(L"overflow");
        return document;
    };
    FakeObject* page = makePage(browser.p);
    FakeObject* framePage = makePage(frame.p);
    // body.scroll|documentElement.style.overflow|body.style.borderStyle
    auto look = [](FakeObject* document) {
        // get assumes the property holds an object. It releases the reference Invoke added,
        // because the owner still holds one, and returns a borrowed pointer.
        auto get = [](FakeObject* o, const wchar_t* name) {
            DISPID id;
            LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
            o->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
            VARIANT v;
            VariantInit(&v);
            DISPPARAMS none = {};
            o->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr);
            FakeObject* child = static_cast<FakeObject*>(v.pdispVal);
            child->Release();  // still held by its owner
            return child;
        };
        FakeObject* body = get(document, L"body");
        return body->TextOf(L"scroll") + L"|" +
               get(get(document, L"documentElement"), L"style")->TextOf(L"overflow") + L"|" +
               get(body, L"style")->TextOf(L"borderStyle");
    };

    // A frame's DocumentComplete must leave that frame's page untouched, so all three texts stay
    // empty.
    EventArgs frameDone;  // DocumentComplete(pDisp, URL)
    frameDone.Object(frame.p).TextRef(kSite + "/frame.htm");
    EXPECT_EQ(frameDone.SendTo(site, DISPID_DOCUMENTCOMPLETE), S_OK);
    EXPECT_EQ(look(framePage), L"||");

    // Only the completion of the strip's own browser styles its page: scrolling off, overflow
    // hidden and no border.
    EventArgs done;
    done.Object(browser.p).TextRef(kBanner);
    EXPECT_EQ(done.SendTo(site, DISPID_DOCUMENTCOMPLETE), S_OK);
    EXPECT_EQ(look(page), L"no|hidden|none");
}

TEST_F(StripHost, GivesNoContextMenuNoDropAndAPlainStrip) {
    IDocHostUIHandler* ui = nullptr;
    IOleClientSite* client = &site;
    ASSERT_EQ(client->QueryInterface(IID_IDocHostUIHandler, reinterpret_cast<void**>(&ui)), S_OK);
    POINT at = {5, 5};
    // S_OK tells the control that the host handled the menu, so none is shown.
    EXPECT_EQ(ui->ShowContextMenu(CONTEXT_MENU_DEFAULT, &at, nullptr, nullptr), S_OK);  // handled

    DOCHOSTUIINFO info = {};
    // cbSize is set before the call, as DOCHOSTUIINFO requires.
    info.cbSize = sizeof info;
    ASSERT_EQ(ui->GetHostInfo(&info), S_OK);
    for (DWORD flag : {DOCHOSTUIFLAG_NO3DBORDER, DOCHOSTUIFLAG_SCROLL_NO, DOCHOSTUIFLAG_DIALOG,
                       DOCHOSTUIFLAG_DISABLE_HELP_MENU, DOCHOSTUIFLAG_DISABLE_UNTRUSTEDPROTOCOL})
        EXPECT_TRUE(info.dwFlags & flag) << std::hex << flag;
    // These two flags must be off.
    for (DWORD flag : {DOCHOSTUIFLAG_OPENNEWWIN, DOCHOSTUIFLAG_ENABLE_FORMS_AUTOCOMPLETE})
        EXPECT_FALSE(info.dwFlags & flag) << std::hex << flag;

    // The document's own drop target is replaced by one that takes nothing.
    IDropTarget* drop = nullptr;
    ASSERT_EQ(ui->GetDropTarget(nullptr, &drop), S_OK);
    ASSERT_TRUE(drop);
    // Every effect offered comes back as DROPEFFECT_NONE, on enter, over and drop alike.
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    EXPECT_EQ(drop->DragEnter(nullptr, MK_LBUTTON, POINTL{5, 5}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE});
    effect = DROPEFFECT_COPY;
    drop->DragOver(MK_LBUTTON, POINTL{6, 5}, &effect);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE});
    effect = DROPEFFECT_COPY;
    drop->Drop(nullptr, 0, POINTL{6, 5}, &effect);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE});
    drop->Release();

    // The pointer is preset to non-null, so the test sees that GetExternal writes null and the
    // page gets no window.external.
    IDispatch* external = reinterpret_cast<IDispatch*>(1);
    ui->GetExternal(&external);
    EXPECT_EQ(external, nullptr);  // no window.external for the page
    ui->Release();
    EXPECT_EQ(opened, Urls{});
}

TEST_F(StripHost, SwallowsTheBrowsersKeysButTabAndEnter) {
    IDocHostUIHandler* ui = &site;
    // S_OK from TranslateAccelerator means the host took the key, and S_FALSE passes it on to the
    // page.
    auto key = [&](UINT message, WPARAM vk) {
        MSG msg = {};
        msg.message = message;
        msg.wParam = vk;
        return ui->TranslateAccelerator(&msg, nullptr, 0);
    };
    // Refresh, back, new window, print and help keys are swallowed.
    for (WPARAM vk : {WPARAM{VK_F5}, WPARAM{VK_BACK}, WPARAM{'N'}, WPARAM{'P'}, WPARAM{VK_F1}})
        EXPECT_EQ(key(WM_KEYDOWN, vk), S_OK) << vk;
    EXPECT_EQ(key(WM_SYSKEYDOWN, VK_LEFT), S_OK);  // Alt+Left: back
    EXPECT_EQ(key(WM_KEYDOWN, VK_TAB), S_FALSE);
    EXPECT_EQ(key(WM_KEYDOWN, VK_RETURN), S_FALSE);
    // Character messages are passed on even for letters whose key-down is swallowed.
    EXPECT_EQ(key(WM_CHAR, 'n'), S_FALSE);

    // The thread's keyboard state is saved and Control is marked down with the high bit. The later
    // call restores the state so other tests see no held key.
    BYTE keys[256] = {};
    ASSERT_TRUE(GetKeyboardState(keys));
    BYTE held[256];
    std::copy(keys, keys + 256, held);
    held[VK_CONTROL] = 0x80;
    ASSERT_TRUE(SetKeyboardState(held));
    EXPECT_EQ(key(WM_KEYDOWN, VK_RETURN), S_OK);  // Ctrl+Enter
    EXPECT_EQ(key(WM_KEYDOWN, VK_TAB), S_OK);     // Ctrl+Tab
    SetKeyboardState(keys);
}

TEST(BrowserFeatures, LockDownTurnsTheFeaturesOnForTheWholeProcess) {
    // Lock-down must succeed. Afterwards each listed feature reports S_OK, meaning enabled for the
    // process.
    ASSERT_TRUE(web::LockDownBrowser());
    for (INTERNETFEATURELIST feature :
         {FEATURE_LOCALMACHINE_LOCKDOWN, FEATURE_RESTRICT_ACTIVEXINSTALL,
          FEATURE_RESTRICT_FILEDOWNLOAD, FEATURE_BLOCK_INPUT_PROMPTS,
          FEATURE_DISABLE_NAVIGATION_SOUNDS, FEATURE_ZONE_ELEVATION, FEATURE_MIME_SNIFFING,
          FEATURE_HTTP_USERNAME_PASSWORD_DISABLE, FEATURE_WEBOC_POPUPMANAGEMENT})
        EXPECT_EQ(CoInternetIsFeatureEnabled(feature, GET_FEATURE_FROM_PROCESS), S_OK) << feature;
}
