/*
 * Answers the calls a WebBrowser control makes on its container and takes the events it raises.
 * The control finds each role through QueryInterface, learns its window, frame and rectangle from
 * GetWindow and GetWindowContext, and then asks the document host before it shows menus, messages
 * or help; an S_OK there without any action keeps them off the screen. Both classes start with one
 * reference, their creator's, and delete themselves when the count reaches zero, so they have to
 * be created with new. The in-place pointer ties the site to its owner: set from outside, used
 * when the control moves, cleared when it deactivates.
 */
#include "platform/win32/browser_site.h"

#include <exdispid.h>

namespace tail::win32 {

// Each base has its own table of methods, so the pointer has to be cast to the very interface
// asked for. IUnknown goes through IOleClientSite each time, because COM tells objects apart by
// comparing that pointer. IOleWindow is a base of both the in-place site and the frame; either
// would do, as they share one GetWindow.
STDMETHODIMP BrowserSite::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IOleClientSite)
        *out = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
        *out = static_cast<IOleInPlaceSite*>(this);
    else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
        *out = static_cast<IOleInPlaceFrame*>(this);
    else if (iid == IID_IDocHostUIHandler)
        *out = static_cast<IDocHostUIHandler*>(this);
    else if (iid == __uuidof(IDocHostShowUI)) // not in the import libraries
        *out = static_cast<IDocHostShowUI*>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The caller owns the reference it receives. The branch for an unknown interface has returned
    // by now, so it counts nothing.
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) BrowserSite::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
}

STDMETHODIMP_(ULONG) BrowserSite::Release() {
    // The count is kept in a local because refs_ is gone once the object has deleted itself.
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

STDMETHODIMP BrowserSite::GetMoniker(DWORD, DWORD, IMoniker** out) {
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

// There is no outer container whose objects could be listed, and the out pointer is cleared
// because COM callers may look at it even after a failure.
STDMETHODIMP BrowserSite::GetContainer(IOleContainer** out) {
    if (out)
        *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP BrowserSite::GetWindow(HWND* out) {
    if (!out)
        return E_POINTER;
    *out = host_;
    return S_OK;
}

// Gives the control the host's whole client area as both position and clip: a client area of 800 x
// 600 yields (0, 0, 800, 600) twice. There is no separate document window, hence the null
// `document`.
STDMETHODIMP BrowserSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                           LPRECT position, LPRECT clip,
                                           LPOLEINPLACEFRAMEINFO info) {
    if (!frame || !document || !position || !clip || !info)
        return E_POINTER;
    *frame = static_cast<IOleInPlaceFrame*>(this);
    // The frame pointer handed out is a counted reference, which the control releases.
    AddRef();
    *document = nullptr;
    GetClientRect(host_, position);
    *clip = *position;
    info->fMDIApp = FALSE;
    // The host may be a child window; the frame is the top-level window above it.
    info->hwndFrame = GetAncestor(host_, GA_ROOT);
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
}

STDMETHODIMP BrowserSite::OnInPlaceDeactivate() {
    // No Release here, as the pointer was stored without a reference. Once it is null,
    // OnPosRectChange leaves the control alone.
    inPlace_ = nullptr;
    return S_OK;
}

// Grants the control whatever rectangle it asks for, unclipped.
STDMETHODIMP BrowserSite::OnPosRectChange(LPCRECT position) {
    if (inPlace_ && position)
        inPlace_->SetObjectRects(position, position);
    return S_OK;
}

STDMETHODIMP BrowserSite::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) {
    return S_OK; // shown by us: none at all
}

STDMETHODIMP BrowserSite::GetHostInfo(DOCHOSTUIINFO* info) {
    if (!info)
        return E_POINTER;
    // The panel is the frame: the page gets no border of its own.
    info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_DISABLE_HELP_MENU |
                    DOCHOSTUIFLAG_THEME | DOCHOSTUIFLAG_DPI_AWARE;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    // No style sheet or namespaces are added to the page. MSHTML frees such strings itself, so any
    // given here must come from CoTaskMemAlloc.
    info->pchHostCss = nullptr;
    info->pchHostNS = nullptr;
    return S_OK;
}

STDMETHODIMP BrowserSite::GetOptionKeyPath(LPOLESTR* key, DWORD) {
    if (key)
        *key = nullptr;
    // With no key of the host's own, the control uses the standard Internet Explorer settings.
    return S_FALSE;
}

STDMETHODIMP BrowserSite::GetDropTarget(IDropTarget*, IDropTarget** out) {
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP BrowserSite::GetExternal(IDispatch** out) {
    if (out)
        *out = nullptr;
    // Scripts get no window.external object.
    return S_FALSE;
}

STDMETHODIMP BrowserSite::TranslateUrl(DWORD, LPWSTR, LPWSTR* out) {
    if (out)
        *out = nullptr;
    // S_FALSE means the URL was not changed, so the control goes on with the one it had.
    return S_FALSE;
}

STDMETHODIMP BrowserSite::FilterDataObject(IDataObject*, IDataObject** out) {
    if (out)
        *out = nullptr;
    return S_FALSE;
}

STDMETHODIMP BrowserSite::ShowMessage(HWND, LPOLESTR, LPOLESTR, DWORD, LPOLESTR, DWORD,
                                      LRESULT* result) {
    // Alerts, confirmations and the like: shown by us, that is, never. A question
    // is answered "cancel", as by a user who closed it.
    if (result)
        *result = IDCANCEL;
    // S_OK says the host has dealt with the message; S_FALSE would bring up the control's own box.
    return S_OK;
}

STDMETHODIMP BrowserSite::ShowHelp(HWND, LPOLESTR, UINT, DWORD, POINT, IDispatch*) {
    return S_OK;
}

// DWebBrowserEvents2 is a dispatch interface: its events arrive through Invoke and it adds no
// methods to the table, so the IDispatch pointer serves for it too.
STDMETHODIMP BrowserEvents::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2) {
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) BrowserEvents::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
}

STDMETHODIMP_(ULONG) BrowserEvents::Release() {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

STDMETHODIMP BrowserEvents::GetTypeInfoCount(UINT* count) {
    if (count)
        *count = 0;
    return S_OK;
}

// Events come by number, with their arguments in reverse order. For a real download
// ActiveDocument, in rgvarg[1], is false, so control falls through to the loop, which sets Cancel
// in rgvarg[0]. The test for a by-reference Boolean passes over the other arguments, such as the
// by-value IsChildWindow of WindowClosing.
STDMETHODIMP BrowserEvents::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                   EXCEPINFO*, UINT*) {
    switch (id) {
    case DISPID_FILEDOWNLOAD:
        // FileDownload(ActiveDocument, Cancel), the arguments last first. The control
        // raises it for the document it is about to show as well: cancelling that
        // one would leave the page blank.
        if (params && params->cArgs == 2 && params->rgvarg[1].vt == VT_BOOL &&
            params->rgvarg[1].boolVal != VARIANT_FALSE)
            return S_OK;
        [[fallthrough]];
    case DISPID_NEWWINDOW2:
    case DISPID_NEWWINDOW3:
    case DISPID_WINDOWCLOSING:
        // Each has one by-reference Boolean, its "cancel".
        if (params)
            for (UINT i = 0; i < params->cArgs; ++i)
                if (VARIANT& arg = params->rgvarg[i];
                    arg.vt == (VT_BYREF | VT_BOOL) && arg.pboolVal)
                    *arg.pboolVal = VARIANT_TRUE;
        return S_OK;
    default:
        return S_OK;
    }
}

} // namespace tail::win32
