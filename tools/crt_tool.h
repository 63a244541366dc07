// Static runtime helpers: the process-wide colour list, colour packing, file
// size, a millisecond tick count, UTF-8 conversion into fixed buffers, the
// rating-to-stars steps and number parsing from wide strings.
// Any thread may call, except for the colour list: it has no lock. The UI
// thread fills it while the main window initialises; afterwards it is only
// read. Appending while another thread reads is not allowed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class crt_tool {
public:
    crt_tool() = delete;

    // A colour as 0x00BBGGRR: red in bits 0-7, green 8-15, blue 16-23.
    using colorref = std::uint32_t;

    // Destination size of mbchar_to_wchar, in wide characters.
    static constexpr std::size_t wide_buffer_size = 512;

    // The process-wide colour list itself (empty at start, grows by appending).
    static std::vector<colorref>& get_colorref_list();
    static void set_colorref_to_list(colorref color);
    // The colour at `index`; 0 when the index is past the end.
    static colorref get_colorref_index(std::size_t index);
    // red + green * 256 + blue * 65536.
    static colorref make_colorref(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

    // Size in bytes of a regular file; -1 when it cannot be opened.
    static long get_file_size(const char* path);
    // Milliseconds of a monotonic clock, wrapping at 2^32.
    static std::uint32_t get_tickcount();

    // UTF-8 (with its terminator) -> `dst` of `dst_size` wide characters. Returns
    // the characters written including the terminator; 0 on a null argument or
    // when the text does not fit (then dst holds "").
    static int mbchar_to_wchar(const char* src, wchar_t* dst, std::size_t dst_size = wide_buffer_size);
    // Wide (with its terminator) -> UTF-8 into at most `size` bytes. Returns the
    // bytes written including the terminator; 0 on a null argument or when the
    // text does not fit (then dst holds "" if size > 0).
    static int wchar_to_mbchar(const wchar_t* src, char* dst, int size);

    // Half-star steps: 0 or less -> 0, up to 1.5 -> 0.5, then +0.5 per step of
    // one up to 9.5, above 9.5 -> 5.
    static float powerrating_to_star(float rating);
    // C runtime wide conversions in the C locale: leading blanks skipped, trailing text ignored,
    // 0 when there is no number.
    static float wstring_to_float(const std::wstring& text);
    static long wstring_to_long(const std::wstring& text);
    // Does nothing; returns 0.
    static int utf8_to_unicode(const char* src, std::wstring& dst);
};
