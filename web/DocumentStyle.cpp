#include "web/DocumentStyle.h"

using plat::win32::ComPtr;

namespace web {

namespace {

// A BSTR owned for the length of a call.
struct Bstr {
    explicit Bstr(const wchar_t* s) : b(SysAllocString(s)) {}
    ~Bstr() { SysFreeString(b); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR b;
};

bool FindName(IDispatch* obj, const wchar_t* name, DISPID* id) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    return SUCCEEDED(obj->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id));
}

}  // namespace

ComPtr<IDispatch> GetObjectProperty(IDispatch* obj, const wchar_t* name) {
    ComPtr<IDispatch> result;
    DISPID id;
    if (!obj || !FindName(obj, name, &id)) return result;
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

void SetTextProperty(IDispatch* obj, const wchar_t* name, const wchar_t* text) {
    DISPID id;
    if (!obj || !FindName(obj, name, &id)) return;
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

void StyleAsStrip(IDispatch* document) {
    ComPtr<IDispatch> body = GetObjectProperty(document, L"body");
    SetTextProperty(body.Get(), L"Scroll", L"no");
    ComPtr<IDispatch> root = GetObjectProperty(document, L"documentElement");
    ComPtr<IDispatch> rootStyle = GetObjectProperty(root.Get(), L"style");
    SetTextProperty(rootStyle.Get(), L"overflow", L"hidden");
    ComPtr<IDispatch> bodyStyle = GetObjectProperty(body.Get(), L"style");
    SetTextProperty(bodyStyle.Get(), L"BorderStyle", L"none");
}

}  // namespace web
