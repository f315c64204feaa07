#include "common/shift_jis.h"

#include <climits>

#if defined(_WIN32)
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace tarvelo {

#if defined(_WIN32)

std::optional<std::string> shift_jis_to_utf8(std::span<const std::uint8_t> bytes) {
    constexpr UINT SHIFT_JIS = 932;
    if (bytes.empty()) {
        return std::string();
    }
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::nullopt;
    }
    const auto* in = reinterpret_cast<const char*>(bytes.data());
    const int in_size = static_cast<int>(bytes.size());
    const int wide_size =
        MultiByteToWideChar(SHIFT_JIS, MB_ERR_INVALID_CHARS, in, in_size, nullptr, 0);
    if (wide_size <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
    MultiByteToWideChar(SHIFT_JIS, MB_ERR_INVALID_CHARS, in, in_size, wide.data(), wide_size);
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return std::nullopt;
    }
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, out.data(), size, nullptr, nullptr);
    return out;
}

#else

std::optional<std::string> shift_jis_to_utf8(std::span<const std::uint8_t> bytes) {
    const iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    // A character of one or two bytes takes at most three bytes in UTF-8.
    std::string out(bytes.size() * 3, '\0');
    // iconv's signature takes the input as char** although it never writes through it.
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    std::size_t in_left = bytes.size();
    char* to = out.data();
    std::size_t out_left = out.size();
    const std::size_t done = bytes.empty() ? 0 : iconv(cd, &in, &in_left, &to, &out_left);
    iconv_close(cd);
    // Anything left over, or converted only "irreversibly", is no clean Shift-JIS.
    if (done != 0 || in_left != 0) {
        return std::nullopt;
    }
    out.resize(out.size() - out_left);
    return out;
}

#endif

} // namespace tarvelo
