/*
 * Small runtime helpers: a process-wide colour list, colour packing, file sizes, a millisecond
 * tick, wide and UTF-8 conversion into caller buffers, a rating-to-star mapping and number
 * parsing. The colour functions share one static vector: colours appended by set_colorref_to_list
 * are read back by position through get_colorref_index.
 */
#include "tools/crt_tool.h"

#include <locale.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>

#include "tools/string_tool.h"

std::vector<crt_tool::colorref>& crt_tool::get_colorref_list() {
    // Built on first call and kept for the whole process, so every caller sees the same list.
    static std::vector<colorref> list;
    return list;
}

void crt_tool::set_colorref_to_list(colorref color) {
    get_colorref_list().push_back(color);
}

crt_tool::colorref crt_tool::get_colorref_index(std::size_t index) {
    const std::vector<colorref>& list = get_colorref_list();
    // An index past the end gives 0, the same value make_colorref(0, 0, 0) returns.
    return index < list.size() ? list[index] : 0;
}

crt_tool::colorref crt_tool::make_colorref(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    // Red sits in the low byte and blue in bits 16 to 23, so make_colorref(0x10, 0x20, 0x30) gives
    // 0x302010.
    return static_cast<colorref>(red) | (static_cast<colorref>(green) << 8) | (static_cast<colorref>(blue) << 16);
}

long crt_tool::get_file_size(const char* path) {
    if (!path) return -1;
    struct file_closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, file_closer> file(std::fopen(path, "rb"));
    if (!file) return -1;
    // A folder opens for reading here but has no size to tell.
    struct stat st {};
    // Only regular files get a size; anything else gives -1.
    if (::fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return -1;
    // At the end of the file the position equals its length in bytes.
    return std::ftell(file.get());
}

std::uint32_t crt_tool::get_tickcount() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    // The cut to 32 bits wraps after 2^32 ms, about 49.7 days.
    return static_cast<std::uint32_t>(ms.count());
}

int crt_tool::mbchar_to_wchar(const char* src, wchar_t* dst, std::size_t dst_size) {
    if (!src || !dst) return 0;
    const std::wstring wide = string_tool::UTF8ToUnicode(src);
    // The count includes the terminator. If it does not fit, the result is 0 and a non-empty
    // buffer gets an empty string.
    const std::size_t need = wide.size() + 1;
    if (need > dst_size) {
        if (dst_size > 0) dst[0] = 0;
        return 0;
    }
    std::wmemcpy(dst, wide.c_str(), need);
    return static_cast<int>(need);
}

int crt_tool::wchar_to_mbchar(const wchar_t* src, char* dst, int size) {
    if (!src || !dst || size <= 0) return 0;
    const std::string utf8 = string_tool::UnicodeToUTF8(src);
    const std::size_t need = utf8.size() + 1;
    if (need > static_cast<std::size_t>(size)) {
        dst[0] = 0;
        return 0;
    }
    std::memcpy(dst, utf8.c_str(), need);
    return static_cast<int>(need);
}

float crt_tool::powerrating_to_star(float rating) {
    if (!(rating > 0.0f)) return 0.0f;  // also a NaN rating
    // Upper bounds 1.5, 2.5, ... 9.5 belong to their step.
    for (int step = 0; step < 9; ++step) {
        // For example, 1.5 gives 0.5, 1.6 gives 1.0, 9.5 gives 4.5, and anything above 9.5 falls
        // through to 5.0.
        if (rating <= 1.5f + static_cast<float>(step)) return 0.5f * static_cast<float>(step + 1);
    }
    return 5.0f;
}

float crt_tool::wstring_to_float(const std::wstring& text) {
    // Always a '.' decimal point: the window toolkit switches the process to
    // the user's locale, which may use ','.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // If the C locale could not be made, the number is read with the process's current locale.
    if (!c_locale) return static_cast<float>(std::wcstod(text.c_str(), nullptr));
    return static_cast<float>(wcstod_l(text.c_str(), nullptr, c_locale));
}

long crt_tool::wstring_to_long(const std::wstring& text) {
    // Leading spaces are skipped, and text with no digits gives 0.
    return std::wcstol(text.c_str(), nullptr, 10);
}

int crt_tool::utf8_to_unicode(const char* /*src*/, std::wstring& /*dst*/) {
    return 0;
}
