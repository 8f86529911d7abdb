// Late-bound access to the loaded page's object model, and the styling that
// makes it a borderless strip without scroll bars.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include "platform/win32/ComPtr.h"

namespace web {

// obj.name when it is an object; empty otherwise (also for a null obj).
plat::win32::ComPtr<IDispatch> GetObjectProperty(IDispatch* obj, const wchar_t* name);
// obj.name = text; nothing for a null obj or a name it does not have.
void SetTextProperty(IDispatch* obj, const wchar_t* name, const wchar_t* text);

// On the document of the banner page: body.Scroll = "no",
// documentElement.style.overflow = "hidden", body.style.BorderStyle = "none".
// A part the document lacks is passed over.
void StyleAsStrip(IDispatch* document);

}  // namespace web
