#include "platform/win32/win32_browser.h"

#include "platform/win32/browser_site.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/wide.h"

#include <cwchar>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>

namespace tail::win32 {

namespace {

constexpr wchar_t kHostClass[] = L"XingluTailBrowser";

// The control shows pages in its newest document mode only when the program is
// listed for it (per user, by the exe's file name); otherwise it falls back to a
// mode of many years ago. A value the user or an installer set stays.
void askForNewestDocumentMode() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/')
            name = p + 1;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER,
                        L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\"
                        L"FEATURE_BROWSER_EMULATION",
                        0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    if (RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_FILE_NOT_FOUND) {
        const DWORD edge = 11001; // the newest document mode, whatever the page asks for
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&edge), sizeof edge);
    }
    RegCloseKey(key);
}

// One control in its host window, from creation to close.
class Browser {
  public:
    explicit Browser(HWND host) : host_(host), site_(new BrowserSite(host)) {}
    ~Browser() { close(); }
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // Creates the control and activates it in the host; false when the system cannot.
    bool open() {
        if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                    object_.putVoid())) ||
            FAILED(object_->QueryInterface(IID_IWebBrowser2, web_.putVoid())))
            return false;
        // Before anything loads: no script error, alert or security question is
        // ever shown by the control itself.
        web_->put_Silent(VARIANT_TRUE);
        web_->put_RegisterAsBrowser(VARIANT_FALSE); // no page finds it by its name
        if (FAILED(object_->SetClientSite(site_)))
            return false;
        siteSet_ = true;
        OleSetContainedObject(object_.get(), TRUE);
        RECT r{};
        GetClientRect(host_, &r);
        if (FAILED(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_, 0, host_, &r)))
            return false;
        if (SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, inPlace_.putVoid())))
            site_->setInPlace(inPlace_.get());
        listen();
        return true;
    }

    void navigate(std::string_view url) {
        BSTR address = SysAllocString(widen(url).c_str());
        if (!address)
            throw std::bad_alloc();
        // The address only: no flags, frame, post data or headers.
        const HRESULT hr = web_->Navigate(address, nullptr, nullptr, nullptr, nullptr);
        SysFreeString(address);
        if (FAILED(hr))
            throw std::runtime_error("the browser cannot open the page");
    }

    void resize() {
        RECT r{};
        GetClientRect(host_, &r);
        if (inPlace_)
            inPlace_->SetObjectRects(&r, &r);
    }

    // Offers a key message to the page; true when the page took it.
    bool translate(MSG& msg) {
        IOleInPlaceActiveObject* active = site_ ? site_->activeObject() : nullptr;
        return active && active->TranslateAcceleratorW(&msg) == S_OK;
    }

    void focus() {
        RECT r{};
        GetClientRect(host_, &r);
        if (object_)
            object_->DoVerb(OLEIVERB_UIACTIVATE, nullptr, site_, 0, host_, &r);
    }

    // Hides, deactivates and closes the control and lets everything go; the host's
    // windows still exist while it runs.
    void close() {
        if (events_ && cookie_) {
            events_->Unadvise(cookie_);
            cookie_ = 0;
        }
        events_.reset();
        if (object_) {
            RECT r{};
            object_->DoVerb(OLEIVERB_HIDE, nullptr, site_, 0, host_, &r);
            if (inPlace_)
                inPlace_->InPlaceDeactivate();
            object_->Close(OLECLOSE_NOSAVE);
            if (siteSet_)
                object_->SetClientSite(nullptr);
        }
        if (site_) {
            site_->setInPlace(nullptr);
            site_->SetActiveObject(nullptr, nullptr); // the control holds the site, too
        }
        inPlace_.reset();
        web_.reset();
        object_.reset();
        if (site_) {
            site_->Release();
            site_ = nullptr;
        }
    }

  private:
    // New windows, a page closing the window and downloads are refused.
    void listen() {
        ComPtr<IConnectionPointContainer> points;
        if (FAILED(object_->QueryInterface(IID_IConnectionPointContainer, points.putVoid())) ||
            FAILED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, events_.put())))
            return;
        auto* sink = new BrowserEvents;
        if (FAILED(events_->Advise(sink, &cookie_)))
            cookie_ = 0;
        sink->Release(); // the control holds it while advised
    }

    HWND host_;
    BrowserSite* site_;
    bool siteSet_ = false;
    ComPtr<IOleObject> object_;
    ComPtr<IWebBrowser2> web_;
    ComPtr<IOleInPlaceObject> inPlace_;
    ComPtr<IConnectionPoint> events_;
    DWORD cookie_ = 0;
};

Browser* browserOf(HWND host) {
    return reinterpret_cast<Browser*>(GetWindowLongPtrW(host, GWLP_USERDATA));
}

LRESULT CALLBACK hostProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Browser* browser = browserOf(hwnd);
    switch (msg) {
    case WM_SIZE:
        if (browser)
            browser->resize();
        return 0;
    case WM_SETFOCUS:
        if (browser)
            browser->focus();
        return 0;
    case WM_ERASEBKGND:
        return 1; // the control paints all of it
    case WM_DESTROY:
        // Sent before the control's own windows go: it closes while they exist.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        delete browser;
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

} // namespace

HWND createBrowser(HINSTANCE instance, HWND parent, UINT id) {
    WNDCLASSW wc{};
    if (!GetClassInfoW(instance, kHostClass, &wc)) {
        wc.lpfnWndProc = hostProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kHostClass;
        RegisterClassW(&wc);
    }
    askForNewestDocumentMode();
    HWND host =
        CreateWindowExW(0, kHostClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP, 0,
                        0, 0, 0, parent, reinterpret_cast<HMENU>(UINT_PTR(id)), instance, nullptr);
    if (!host)
        throw std::runtime_error("cannot create the browser's window");
    auto* browser = new Browser(host);
    SetWindowLongPtrW(host, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(browser));
    if (!browser->open()) {
        DestroyWindow(host); // closes and frees the browser
        throw std::runtime_error("this system cannot create a web browser control");
    }
    return host;
}

bool translateBrowserKey(MSG& msg) {
    if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST)
        return false;
    // The control's own windows lie inside its host: look for the host above them.
    for (HWND w = msg.hwnd; w; w = GetParent(w)) {
        wchar_t name[std::size(kHostClass) + 1] = L"";
        if (GetClassNameW(w, name, static_cast<int>(std::size(name))) &&
            std::wcscmp(name, kHostClass) == 0) {
            Browser* browser = browserOf(w);
            return browser && browser->translate(msg);
        }
        if (!(GetWindowLongW(w, GWL_STYLE) & WS_CHILD))
            break;
    }
    return false;
}

void navigateBrowser(HWND host, std::string_view url) {
    if (Browser* browser = browserOf(host))
        browser->navigate(url);
}

} // namespace tail::win32
