// The base-board strings from the management service: COM in the multithreaded apartment,
// the locator, "ROOT\CIMV2" and the Win32_BaseBoard objects.
#include <wbemidl.h>
#include <windows.h>

#include <string>

#include "platform/win32/backends.h"

namespace platform::win32_backend {

namespace {

constexpr wchar_t kNamespace[] = L"ROOT\\CIMV2";
constexpr wchar_t kQueryLanguage[] = L"WQL";
constexpr wchar_t kQuery[] = L"SELECT * FROM Win32_BaseBoard";

// Releases a COM interface when it goes out of scope.
template <typename T>
class ComRef {
  public:
    ComRef() = default;
    ~ComRef() {
        if (p_ != nullptr) {
            p_->Release();
        }
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T* operator->() const { return p_; }
    T** Out() { return &p_; }
    T* Get() const { return p_; }

  private:
    // Null until Out() hands its address to a creating call, and the destructor releases only a
    // non-null pointer, so a call that failed leaves nothing to release.
    T* p_ = nullptr;
};

// A BSTR (or any allocated string) freed when it goes out of scope.
class Bstr {
  public:
    explicit Bstr(const wchar_t* text) : s_(::SysAllocString(text)) {}
    ~Bstr() { ::SysFreeString(s_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR Get() const { return s_; }

  private:
    BSTR s_;
};

std::wstring Widen(const char* text) {
    // Passing -1 counts the input up to and including its terminator, so this first call returns
    // the wide length with the terminator. Zero or less means the conversion failed, giving an
    // empty name.
    const int length = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    // Drops the terminator that length counted: "Product" gives a length of 8 and a 7-character
    // string.
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

std::string ToAnsi(const wchar_t* text, UINT length) {
    if (length == 0) {
        return {};
    }
    // The BSTR's own length is passed, so no terminator is converted or counted and the result
    // needs no trimming.
    const int size = ::WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0,
                                           nullptr, nullptr);
    if (size <= 0) {
        return {};
    }
    std::string ansi(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), ansi.data(), size, nullptr,
                          nullptr);
    return ansi;
}

// One object's property: its text, null when it has no text value, unreadable when the
// object does not give it.
BaseBoard::Object ReadProperty(IWbemClassObject* object, const std::wstring& property) {
    BaseBoard::Object result;
    VARIANT value;
    ::VariantInit(&value);
    // A failed Get returns the default entry: kUnreadable with empty text.
    if (FAILED(object->Get(property.c_str(), 0, &value, nullptr, nullptr))) {
        return result;
    }
    // Any other variant type, such as VT_NULL for a property without a value, reads as kNull.
    if (value.vt == VT_BSTR && value.bstrVal != nullptr) {
        result.result = PropertyResult::kText;
        result.text = ToAnsi(value.bstrVal, ::SysStringLen(value.bstrVal));
    } else {
        result.result = PropertyResult::kNull;
    }
    ::VariantClear(&value);
    return result;
}

}  // namespace

void Win32BaseBoard::ComInitialize() {
    // Only S_OK or S_FALSE counts. A thread already in another apartment gets RPC_E_CHANGED_MODE,
    // which is not counted, so ComUninitialize only balances calls that took effect.
    if (SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
        ++comDepth_;
    }
    ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                           RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
}

void Win32BaseBoard::ComUninitialize() {
    // Each CoUninitialize matches one counted initialisation, and further calls do nothing.
    if (comDepth_ > 0) {
        --comDepth_;
        ::CoUninitialize();
    }
}

bool Win32BaseBoard::QueryProperty(const char* property, std::vector<Object>* objects) {
    // Cleared first, so every false return leaves the list empty.
    objects->clear();
    ComRef<IWbemLocator> locator;
    if (FAILED(::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IWbemLocator, reinterpret_cast<void**>(locator.Out())))) {
        return false;
    }
    ComRef<IWbemServices> services;
    const Bstr nameSpace(kNamespace);
    if (FAILED(locator->ConnectServer(nameSpace.Get(), nullptr, nullptr, nullptr, 0, nullptr,
                                      nullptr, services.Out()))) {
        return false;
    }
    // Sets impersonation on the service proxy so the queries run as the caller, and a failure ends
    // the query.
    if (FAILED(::CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                   RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                                   EOAC_NONE))) {
        return false;
    }
    ComRef<IEnumWbemClassObject> results;
    const Bstr language(kQueryLanguage);
    const Bstr query(kQuery);
    // With these flags the enumerator hands objects out as they arrive and cannot be rewound.
    if (FAILED(services->ExecQuery(language.Get(), query.Get(),
                                   WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                                   results.Out()))) {
        return false;
    }
    // A null property name is treated as an empty one.
    const std::wstring name = Widen(property != nullptr ? property : "");
    while (true) {
        // Declared inside the loop so that each object is released once its property has been
        // read.
        ComRef<IWbemClassObject> object;
        ULONG returned = 0;
        // Next waits without limit for one object. Any result but WBEM_S_NO_ERROR, whether
        // WBEM_S_FALSE at the end or a failure, ends the list, and the query still counts as a
        // success.
        if (results->Next(WBEM_INFINITE, 1, object.Out(), &returned) != WBEM_S_NO_ERROR ||
            returned == 0) {
            break;
        }
        objects->push_back(ReadProperty(object.Get(), name));
    }
    return true;
}

}  // namespace platform::win32_backend
