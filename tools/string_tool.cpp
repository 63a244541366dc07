/*
 * Converts text between UTF-8, wide strings and other code pages, escapes and unescapes URLs,
 * encodes Base64 for stored strings, formats second counts as clock texts, and trims, copies and
 * scans C and wide strings. UTF-8 work goes through decode_utf8 and encode_utf8, which follow the
 * platform converter's replacement rules; other code pages go through iconv via iconv_charset and
 * iconv_to_wide. Most public members are thin wrappers that differ only in whether they stop at
 * the first NUL (up_to_nul) and whether they drop a leading byte order mark (strip_bom). The only
 * shared state is myStrtok's process-wide scan in g_strtok, which has no lock. A scan starts with
 * a non-null text and continues with null arguments.
 */
#include "tools/string_tool.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <memory>
#include <type_traits>

#include "tools/filesystem_tool.h"

namespace {

// Stands in for every invalid input: bad UTF-8 bytes, lone surrogates, values above U+10FFFF and
// iconv failures.
constexpr char32_t replacement_char = 0xFFFD;
// strip_bom removes only one of these, and only at index 0.
constexpr wchar_t byte_order_mark = 0xFEFF;

// ASCII-only test, independent of the locale; it decides which characters both url_encode
// overloads pass through unescaped.
bool is_ascii_alnum(std::uint32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// ---- UTF-8 <-> wide -----------------------------------------------------------

// Decodes UTF-8 the way the platform's converter does with flags 0: every
// well-formed sequence gives its code point, and each maximal invalid
// subsequence (a stray byte, or the valid start of a sequence cut short)
// gives one U+FFFD. Surrogates, overlong forms and values above U+10FFFF are
// invalid.
std::wstring decode_utf8(const char* src, std::size_t len) {
    std::wstring out;
    // Each input byte yields at most one wide element, so len is an upper bound on the output
    // size.
    out.reserve(len);
    const auto* s = reinterpret_cast<const unsigned char*>(src);
    std::size_t i = 0;
    while (i < len) {
        const unsigned char b0 = s[i];
        if (b0 < 0x80) {
            out.push_back(static_cast<wchar_t>(b0));
            ++i;
            continue;
        }
        // need counts the continuation bytes. lo and hi narrow only the first of them, which
        // rejects overlong forms, surrogates and values above U+10FFFF; for example E0 80 80 fails
        // because 80 is below A0.
        int need = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the first continuation byte
        char32_t cp = 0;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            need = 1;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            need = 2;
            cp = b0 & 0x0F;
            if (b0 == 0xE0) lo = 0xA0;  // overlong below U+0800
            if (b0 == 0xED) hi = 0x9F;  // surrogates
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            need = 3;
            cp = b0 & 0x07;
            if (b0 == 0xF0) lo = 0x90;  // overlong below U+10000
            if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
        } else {
            out.push_back(static_cast<wchar_t>(replacement_char));
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        int got = 0;
        // The loop stops at the first out-of-range byte without consuming it, and also at the end
        // of input.
        for (; got < need && j < len; ++got, ++j) {
            const unsigned char b = s[j];
            const unsigned char min = got == 0 ? lo : 0x80;
            const unsigned char max = got == 0 ? hi : 0xBF;
            if (b < min || b > max) break;
            cp = (cp << 6) | (b & 0x3F);
        }
        // A cut-short sequence consumes only its valid prefix, and the next loop pass reads the
        // offending byte as a new lead. For example, E2 82 41 gives one U+FFFD for E2 82, then
        // 'A'.
        out.push_back(static_cast<wchar_t>(got == need ? cp : replacement_char));
        i = j;
    }
    return out;
}

// Callers pass only valid scalar values; encode_utf8 has already mapped surrogates and values
// above U+10FFFF to U+FFFD. For example, U+00E9 gives 0xC0|3 = C3 and 0x80|0x29 = A9.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool is_high_surrogate(std::uint32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool is_low_surrogate(std::uint32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Encodes wide text as UTF-8. A high/low surrogate pair (text that came from
// UTF-16) is joined into its character; a lone surrogate or a value outside
// Unicode becomes U+FFFD, as the platform's converter does.
std::string encode_utf8(const wchar_t* src, std::size_t len) {
    std::string out;
    out.reserve(len);
    for (std::size_t i = 0; i < len; ++i) {
        const auto c = static_cast<std::uint32_t>(src[i]);
        // A high unit followed by a low unit is joined: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = U+1F600. Both units are consumed.
        if (is_high_surrogate(c) && i + 1 < len && is_low_surrogate(static_cast<std::uint32_t>(src[i + 1]))) {
            const auto low = static_cast<std::uint32_t>(src[i + 1]);
            append_utf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
            ++i;
        } else if (is_high_surrogate(c) || is_low_surrogate(c) || c > 0x10FFFF) {
            append_utf8(out, replacement_char);
        } else {
            append_utf8(out, c);
        }
    }
    return out;
}

// The UTF-16 code units of one wide element.
int utf16_units(wchar_t element, std::uint16_t units[2]) {
    auto c = static_cast<std::uint32_t>(element);
    // Values above U+10FFFF become U+FFFD. Surrogate values below 0x10000 pass through unchanged
    // as one unit.
    if (c > 0x10FFFF) c = replacement_char;
    if (c < 0x10000) {
        units[0] = static_cast<std::uint16_t>(c);
        return 1;
    }
    // U+1F600 minus 0x10000 is 0xF600; 0xF600 >> 10 = 0x3D gives D83D, and 0xF600 & 0x3FF = 0x200
    // gives DE00.
    c -= 0x10000;
    units[0] = static_cast<std::uint16_t>(0xD800 + (c >> 10));
    units[1] = static_cast<std::uint16_t>(0xDC00 + (c & 0x3FF));
    return 2;
}

void strip_bom(std::wstring& text) {
    if (!text.empty() && text.front() == byte_order_mark) text.erase(0, 1);
}

// Cuts at the first embedded NUL byte, so "ab\0cd" becomes "ab"; this makes results behave like C
// strings.
std::string up_to_nul(const std::string& text) {
    return std::string(text.c_str());
}

// ---- Other code pages through iconv ---------------------------------------------

bool is_utf8_code_page(unsigned int cp) {
    // 0 ACP, 1 OEMCP, 2 MACCP, 3 THREAD_ACP: all the process's narrow encoding.
    return cp <= 3 || cp == string_tool::cp_utf8;
}

// Maps a code page number to an iconv charset name. 28591-28599 become ISO-8859-1 to -9 by
// subtracting 28590; anything else becomes "CP<number>". If iconv does not know that name,
// iconv_open fails and the conversion gives "".
std::string iconv_charset(unsigned int cp) {
    switch (cp) {
        case 1200:
            return "UTF-16LE";
        case 1201:
            return "UTF-16BE";
        case 12000:
            return "UTF-32LE";
        case 12001:
            return "UTF-32BE";
        case 20127:
            return "ASCII";
        case 20866:
            return "KOI8-R";
        case 21866:
            return "KOI8-U";
        case 20932:
        case 51932:
            return "EUC-JP";
        case 51949:
            return "EUC-KR";
        case 50220:
            return "ISO-2022-JP";
        case 54936:
            return "GB18030";
        case 65000:
            return "UTF-7";
        case 28603:
            return "ISO-8859-13";
        case 28605:
            return "ISO-8859-15";
        default:
            break;
    }
    if (cp >= 28591 && cp <= 28599) return "ISO-8859-" + std::to_string(cp - 28590);
    return "CP" + std::to_string(cp);
}

// The deleter lets the unique_ptr close the descriptor on every return path of iconv_to_wide.
struct iconv_closer {
    void operator()(iconv_t cd) const { iconv_close(cd); }
};
using iconv_handle = std::unique_ptr<std::remove_pointer_t<iconv_t>, iconv_closer>;

// Converts through iconv to wchar_t; an invalid byte gives U+FFFD and the scan
// goes on, a cut-off sequence at the end gives one U+FFFD. An unknown code
// page gives "".
std::wstring iconv_to_wide(unsigned int cp, const char* src, std::size_t len) {
    iconv_t raw = iconv_open("WCHAR_T", iconv_charset(cp).c_str());
    // iconv_open signals failure with (iconv_t)-1, not with null.
    if (raw == reinterpret_cast<iconv_t>(-1)) return {};
    iconv_handle cd(raw);
    std::wstring out;
    // Output is gathered in 256-element chunks, and the loop refills the chunk until all input is
    // consumed.
    std::array<wchar_t, 256> chunk{};
    char* in = const_cast<char*>(src);  // iconv's interface is not const-correct
    std::size_t in_left = len;
    while (in_left > 0) {
        char* dst = reinterpret_cast<char*>(chunk.data());
        std::size_t dst_left = chunk.size() * sizeof(wchar_t);
        const std::size_t r = iconv(cd.get(), &in, &in_left, &dst, &dst_left);
        // Whatever the call produced is appended, even when it failed. The element count is the
        // bytes used divided by sizeof(wchar_t).
        out.append(chunk.data(), (chunk.size() * sizeof(wchar_t) - dst_left) / sizeof(wchar_t));
        // On success in_left is 0, so the continue ends the loop.
        if (r != static_cast<std::size_t>(-1)) continue;
        // E2BIG only means the chunk is full; the next pass starts on an empty chunk.
        if (errno == E2BIG) continue;
        out.push_back(static_cast<wchar_t>(replacement_char));
        // EILSEQ skips exactly one input byte and resumes. Any other error, EINVAL included, ends
        // the scan after its U+FFFD.
        if (errno == EILSEQ) {
            ++in;
            --in_left;
        } else {
            break;  // EINVAL: incomplete sequence at the end
        }
    }
    return out;
}

// ---- Base64 ------------------------------------------------------------------

constexpr char base64_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for every byte outside the alphabet, '=' included; decode_base64_string stops on that
// value.
int base64_value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// ---- Small helpers -------------------------------------------------------------

// Case mapping of the C locale: ASCII letters only, whatever locale the
// process (or the window toolkit) has set.
char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char ascii_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Only these four count as blanks; vertical tab and form feed do not.
bool is_blank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r';
}

// Copies an ASCII text into a wide buffer of `size` characters, cut to fit.
void put_wide(const char* text, wchar_t* buf, std::size_t size) {
    // Writes at most size - 1 characters and always terminates when size > 0. Each byte is widened
    // unchanged, so only ASCII text keeps its meaning. text must not be null.
    if (!buf || size == 0) return;
    std::size_t n = 0;
    for (; text[n] && n + 1 < size; ++n) buf[n] = static_cast<wchar_t>(static_cast<unsigned char>(text[n]));
    buf[n] = 0;
}

// Returns a malloc'd copy including the terminator, for std::free. Null input or a failed
// allocation gives null.
char* dup_bytes(const char* text) {
    if (!text) return nullptr;
    const std::size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

// myStrtok's process-wide scan: the text copy, the scan position and the
// length of the copied text.
constexpr std::size_t strtok_buffer_size = 512;
// buf holds the copied text, cut to 511 bytes; pos is the next byte to examine; len is the copied
// length.
struct strtok_scan {
    char buf[strtok_buffer_size] = {};
    std::size_t pos = 0;
    std::size_t len = 0;
};
// A single instance serves every caller, so starting a new text restarts the scan for all of them.
strtok_scan g_strtok;

// escapeCSV reads at most 512 source bytes and writes at most 511 bytes before the terminator.
constexpr std::size_t csv_max_source = 512;
constexpr std::size_t csv_max_output = 511;
// The std::wstring url_encode overload's result is limited to 1024 elements including the
// terminator. Longer output is cut without notice.
constexpr std::size_t url_encode_buffer = 1024;

}  // namespace

// ---- Encoding conversions --------------------------------------------------------

std::wstring string_tool::UTF8ToUnicode(const std::string& str) {
    // Decoding stops at the first NUL, and a leading BOM is kept; Utf82WString is the same but
    // drops the BOM.
    const std::string text = up_to_nul(str);
    return decode_utf8(text.data(), text.size());
}

std::wstring string_tool::Utf82WString(const std::string& str) {
    std::wstring w = UTF8ToUnicode(str);
    strip_bom(w);
    return w;
}

std::string string_tool::UnicodeToUTF8(const std::wstring& str) {
    // The input is taken only up to its first L'\0'. WString2String, by contrast, encodes the
    // whole size, embedded NULs included.
    return encode_utf8(str.c_str(), std::wcslen(str.c_str()));
}

std::string string_tool::WString2String(const std::wstring& str) {
    return encode_utf8(str.data(), str.size());
}

std::wstring string_tool::s2ws(const std::string& str) {
    // Decodes every byte of the string, embedded NULs included, and drops a leading BOM.
    return utf8_to_wstring(str.data(), str.size());
}

std::string string_tool::ws2s(const std::wstring& str) {
    // Encodes the whole wide string, then cuts the UTF-8 result at its first NUL.
    return wstring_to_utf8(str);
}

std::wstring string_tool::utf8_to_wstring(const char* src, std::size_t len) {
    // Needs no terminator: exactly len bytes are decoded. A null src gives an empty result.
    if (!src) return {};
    std::wstring w = decode_utf8(src, len);
    strip_bom(w);
    return w;
}

std::string string_tool::wstring_to_utf8(const std::wstring& str) {
    return up_to_nul(encode_utf8(str.data(), str.size()));
}

std::wstring string_tool::ansi_to_wstring(unsigned int code_page, const char* src, std::size_t len) {
    // Null or empty input gives an empty result. Otherwise is_utf8_code_page chooses between the
    // UTF-8 decoder and iconv, and a BOM is dropped on either path.
    if (!src || len == 0) return {};
    std::wstring w = is_utf8_code_page(code_page) ? decode_utf8(src, len) : iconv_to_wide(code_page, src, len);
    strip_bom(w);
    return w;
}

std::wstring string_tool::latin1_to_wstring(const char* src, std::size_t len) {
    // Decodes through ansi_to_wstring with the cp_acp code page, so whichever decoder
    // is_utf8_code_page picks for that value applies.
    return ansi_to_wstring(cp_acp, src, len);
}

std::string string_tool::latin1_to_string(const char* src, std::size_t len) {
    const std::wstring w = latin1_to_wstring(src, len);
    // Re-encoded to UTF-8 through ws2s; a failed or empty decode gives an empty string.
    return w.empty() ? std::string() : ws2s(w);
}

// ---- URL, hex and Base64 -----------------------------------------------------------

std::string string_tool::url_encode(const std::string& str) {
    // Besides ASCII letters and digits, only these marks pass through. Every other byte, '-', '_'
    // and '.' included, becomes '%' and two lowercase hex digits: a space gives "%20", and UTF-8
    // C3 A9 gives "%c3%a9".
    static constexpr char kept[] = "~!*()'";
    std::string out;
    out.reserve(str.size() * 3);
    for (const char ch : str) {
        const auto c = static_cast<unsigned char>(ch);
        // The c != 0 test is needed because strchr finds the terminator when asked for 0, which
        // would keep NUL bytes.
        if (is_ascii_alnum(c) || (c != 0 && std::strchr(kept, c))) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out += char2hex(c);
        }
    }
    return out;
}

std::wstring string_tool::url_encode(const std::wstring& str) {
    std::array<wchar_t, url_encode_buffer> buf{};
    // whole_text makes the pointer overload measure the text with wcslen.
    url_encode(str.c_str(), buf.data(), whole_text, buf.size());
    return std::wstring(buf.data());
}

// Returns the number of characters written, or counted when dst is null. The output is terminated
// when dst_limit > 0.
int string_tool::url_encode(const wchar_t* src, wchar_t* dst, std::size_t src_len, std::size_t dst_limit) {
    if (!src) return 0;
    if (src_len == whole_text) src_len = std::wcslen(src);

    std::size_t count = 0;
    // The scan stops once fewer than six characters of room would remain, so
    // the widest escape always fits with its terminator.
    std::size_t room = 6;
    // Writes one escape when there is a destination; refuses (and ends the scan)
    // rather than write past the limit, which only a limit below 7 can reach.
    auto emit = [&](const char* text) {
        // The check reserves one slot for the terminator, so count + n + 1 never exceeds
        // dst_limit.
        const std::size_t n = std::strlen(text);
        if (dst) {
            if (count + n + 1 > dst_limit) return false;
            for (std::size_t k = 0; k < n; ++k) dst[count + k] = static_cast<wchar_t>(text[k]);
        }
        count += n;
        return true;
    };

    bool stop = false;
    for (std::size_t i = 0; i < src_len && !stop; ++i) {
        const auto c = static_cast<std::uint32_t>(src[i]);
        char esc[16];
        // Letters and digits are copied unchanged and widen room by one.
        if (is_ascii_alnum(c)) {
            esc[0] = static_cast<char>(c);
            esc[1] = 0;
            if (!emit(esc)) break;
            room += 1;
        } else if (c < 0x80) {
            // Counting without a destination covers letters and digits only.
            if (dst) {
                // Other ASCII characters become "%XX" with uppercase hex digits; a space gives
                // "%20".
                std::snprintf(esc, sizeof esc, "%%%02X", c);
                if (!emit(esc)) break;
            }
            room += 3;
        } else if (c <= 0xFF) {
            // Characters 0x80-0xFF are written as their two UTF-8 bytes; both bytes are at least
            // 0x80, so %2X always gives two digits. U+00E9 gives "%C3%A9".
            std::snprintf(esc, sizeof esc, "%%%2X%%%2X", 0xC0 | (c >> 6), 0x80 | (c & 0x3F));
            if (!emit(esc)) break;
            room += 6;
        } else {
            // One "%u" escape per UTF-16 unit; the room test runs after each unit.
            std::uint16_t units[2];
            // U+20AC gives "%u20AC", and U+1F600 gives the pair "%uD83D%uDE00".
            const int n = utf16_units(src[i], units);
            for (int u = 0; u < n; ++u) {
                std::snprintf(esc, sizeof esc, "%%u%04X", static_cast<unsigned>(units[u]));
                if (!emit(esc)) {
                    stop = true;
                    break;
                }
                room += 6;
                // Between the two units of a pair, the room test can end the scan after the first
                // unit.
                if (u + 1 < n && room >= dst_limit) {
                    stop = true;
                    break;
                }
            }
            if (stop) break;
        }
        // room starts at 6 and grows by each escape's width. For example, with dst_limit 10 and
        // text "ab%", room goes 7, 8, 11, so the scan ends after "ab%25".
        if (room >= dst_limit) stop = true;
    }
    if (dst && dst_limit > 0) dst[count] = 0;
    return static_cast<int>(count);
}

// Only '%' followed by two hex digits is decoded. '+' stays '+', malformed escapes are copied
// unchanged, and "%00" puts a NUL byte into the result.
std::string string_tool::UrlDecode(const std::string& str) {
    std::string out;
    out.reserve(str.size());
    const std::size_t n = str.size();
    std::size_t i = 0;
    auto hex = [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // An escape needs three characters, so the final one or two characters are copied unchanged
    // after the loop: "a%2Bb%2" gives "a+b%2".
    while (n - i >= 3) {
        const int hi = hex(str[i + 1]);
        const int lo = hex(str[i + 2]);
        if (str[i] == '%' && hi >= 0 && lo >= 0) {
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 3;
        } else {
            out.push_back(str[i]);
            ++i;
        }
    }
    out.append(str, i, std::string::npos);
    return out;
}

// Always two lowercase digits; 0x0A gives "0a".
std::string string_tool::char2hex(unsigned char byte) {
    static constexpr char digits[] = "0123456789abcdef";
    return {digits[byte >> 4], digits[byte & 0x0F]};
}

// Each three bytes become four characters. One leftover byte gives two characters plus "==", and
// two give three plus "=", so "Ma" gives "TWE=". Returns the output length.
int string_tool::encode_base64_string(const std::string& in, std::string& out) {
    out.clear();
    // (n + 2) / 3 * 4 is the exact padded length.
    out.reserve((in.size() + 2) / 3 * 4);
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const std::uint32_t v = (s[i] << 16) | (s[i + 1] << 8) | s[i + 2];
        out.push_back(base64_alphabet[(v >> 18) & 0x3F]);
        out.push_back(base64_alphabet[(v >> 12) & 0x3F]);
        out.push_back(base64_alphabet[(v >> 6) & 0x3F]);
        out.push_back(base64_alphabet[v & 0x3F]);
    }
    if (n - i == 1) {
        const std::uint32_t v = s[i] << 16;
        out.push_back(base64_alphabet[(v >> 18) & 0x3F]);
        out.push_back(base64_alphabet[(v >> 12) & 0x3F]);
        out += "==";
    } else if (n - i == 2) {
        const std::uint32_t v = (s[i] << 16) | (s[i + 1] << 8);
        out.push_back(base64_alphabet[(v >> 18) & 0x3F]);
        out.push_back(base64_alphabet[(v >> 12) & 0x3F]);
        out.push_back(base64_alphabet[(v >> 6) & 0x3F]);
        out.push_back('=');
    }
    return static_cast<int>(out.size());
}

// Collects six bits per character and emits a byte once eight are held; leftover padding bits are
// dropped. "TWE=" gives 'M' after W, 'a' after E, and '=' ends the loop.
int string_tool::decode_base64_string(const std::string& in, std::string& out) {
    out.clear();
    std::uint32_t acc = 0;
    int bits = 0;
    for (const char ch : in) {
        const int v = base64_value(static_cast<unsigned char>(ch));
        if (v < 0) break;  // "=", blanks, line breaks and any other byte end the data
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
            // Keeps only the unused low bits, so acc never holds more than 13 bits.
            acc &= (1u << bits) - 1;
        }
    }
    // Decoded data is cut at its first zero byte, and the returned length is that of the cut text.
    out = up_to_nul(out);
    return static_cast<int>(out.size());
}

// The whole buffer is zeroed first. The encoded text is copied only when it fits with its
// terminator; otherwise buf is left as "", not truncated.
void string_tool::db_string_encode(const std::string& text, char* buf, std::size_t size) {
    if (!buf) return;
    std::memset(buf, 0, size);
    std::string encoded;
    encode_base64_string(text, encoded);
    if (!encoded.empty() && encoded.size() < size) std::memcpy(buf, encoded.c_str(), encoded.size() + 1);
}

// The decoded text is returned even when it does not fit buf, in which case buf stays "". A null
// buf is allowed.
std::string string_tool::db_string_decode(const std::string& stored, char* buf, std::size_t size) {
    if (buf) std::memset(buf, 0, size);
    std::string decoded;
    decode_base64_string(stored, decoded);
    if (buf && !decoded.empty() && decoded.size() < size) std::memcpy(buf, decoded.c_str(), decoded.size() + 1);
    return decoded;
}

// Copies at most size - 1 bytes and always terminates.
void string_tool::db_string_copy(const std::string& text, char* buf, std::size_t size) {
    if (!buf || size == 0) return;
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buf, text.data(), n);
    buf[n] = 0;
}

// ---- Time texts ------------------------------------------------------------------

std::string string_tool::seconds_to_string(int seconds) {
    // Minutes are not wrapped into hours: 3725 gives "62:05".
    char buf[128];
    std::snprintf(buf, sizeof buf, "%d:%02d", seconds / 60, seconds % 60);
    return buf;
}

void string_tool::secsToMS(int seconds, char* buf, std::size_t size) {
    if (!buf || size == 0) return;
    const int s = seconds % 60;
    // For seconds 0-59 both formats pad to two digits, so 65 gives "1:05"; snprintf cuts the text
    // to size.
    std::snprintf(buf, size, s > 9 ? "%d:%d" : "%d:0%d", seconds / 60, s);
}

void string_tool::secsToHMS(int seconds, char* buf, std::size_t size) {
    if (!buf || size == 0) return;
    // The output never exceeds 16 bytes, even in a larger buffer: 3725 gives "1:02:05".
    std::snprintf(buf, std::min<std::size_t>(size, 16), "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
}

// 90061 seconds, one day plus 3661 seconds, gives "1:01:01:01".
void string_tool::secsToDHMS(int seconds, wchar_t* buf, std::size_t size) {
    char text[64];
    std::snprintf(text, sizeof text, "%d:%02d:%02d:%02d", seconds / 86400, seconds / 3600 % 24, seconds / 60 % 60,
                  seconds % 60);
    put_wide(text, buf, size);
}

void string_tool::secsToTime(int seconds, wchar_t* buf, bool hour24, std::size_t size) {
    // For non-negative input, subtracting whole days equals (seconds / 3600) % 24.
    const int hour = seconds / 3600 - seconds / 86400 * 24;
    const int minute = seconds / 60 % 60;
    const int second = seconds % 60;
    char text[64];
    if (hour24) {
        std::snprintf(text, sizeof text, "%d:%02d:%02d", hour, minute, second);
    } else if (hour == 0) {
        std::snprintf(text, sizeof text, "%d:%02d:%02d AM", 12, minute, second);
    } else if (hour < 12) {
        std::snprintf(text, sizeof text, "%d:%02d:%02d AM", hour, minute, second);
    } else if (hour == 12) {
        std::snprintf(text, sizeof text, "%d:%02d:%02d PM", 12, minute, second);
    } else {
        std::snprintf(text, sizeof text, "%d:%02d:%02d PM", hour - 12, minute, second);
    }
    put_wide(text, buf, size);
}

void string_tool::secsToYMDHMS(int seconds, wchar_t* buf, std::size_t size) {
    // A calendar-free split: years of 365 days, months of 30 days.
    const int days = seconds / 86400;
    // All fields start at 0, and days 360-364 give month 12. Month and day are space-padded to
    // width two: 31 days gives "0- 1- 1 : 00:00:00".
    const int day_of_year = days % 365;
    char text[96];
    std::snprintf(text, sizeof text, "%d-%2d-%2d : %02d:%02d:%02d", days / 365, day_of_year / 30, day_of_year % 30,
                  seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
    put_wide(text, buf, size);
}

std::wstring string_tool::get_time_string() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the local tm instead of a shared static one.
    localtime_r(&now, &local);
    char text[32];
    // Two-digit month, day and year, separated by '/', in that order.
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", local.tm_mon + 1, local.tm_mday, local.tm_year % 100);
    wchar_t wide[32];
    put_wide(text, wide, 32);
    return wide;
}

// ---- Trimming and small edits --------------------------------------------------------

const wchar_t* string_tool::trim_start(const wchar_t* text) {
    // Returns a pointer into the same text, past leading blanks; nothing is copied, and null is
    // returned as is.
    if (!text) return text;
    while (is_blank(*text)) ++text;
    return text;
}

// end is one past the last character; it moves back over blanks but never before begin.
const wchar_t* string_tool::trim_end(const wchar_t* end, const wchar_t* begin) {
    if (!end || !begin) return end;
    while (end > begin && is_blank(end[-1])) --end;
    return end;
}

// Reads exactly len characters and needs no terminator. An all-blank text gives "".
std::wstring string_tool::trim_buffer(const wchar_t* text, std::size_t len) {
    if (!text) return {};
    const wchar_t* begin = text;
    const wchar_t* end = text + len;
    while (begin < end && is_blank(*begin)) ++begin;
    end = trim_end(end, begin);
    return std::wstring(begin, end);
}

void string_tool::trim_inplace(std::wstring& text) {
    // Trims over the full size, so embedded NULs count as non-blank.
    text = trim_buffer(text.data(), text.size());
}

void string_tool::trim_string(std::string& text) {
    // Trims the end only and keeps leading blanks; an all-blank text becomes empty through the
    // npos case.
    const std::size_t last = text.find_last_not_of(" \n\r\t");
    text.erase(last == std::string::npos ? 0 : last + 1);
}

void string_tool::trim_wstring(std::wstring& text) {
    const std::size_t last = text.find_last_not_of(L" \n\r\t");
    text.erase(last == std::wstring::npos ? 0 : last + 1);
}

// Removes characters of set from both ends. An empty text, or one made only of set characters,
// gives "".
std::wstring string_tool::strip(const std::wstring& text, const std::wstring& set) {
    const std::size_t first = text.find_first_not_of(set);
    if (first == std::wstring::npos) return {};
    const std::size_t last = text.find_last_not_of(set);
    return text.substr(first, last - first + 1);
}

void string_tool::stripCR(wchar_t* buf) {
    if (!buf) return;
    // Cuts at the last '\r' only, dropping everything after it too: "a\rb\r" becomes "a\rb".
    if (wchar_t* p = std::wcsrchr(buf, L'\r')) *p = 0;
}

void string_tool::stripNL(wchar_t* buf) {
    if (!buf) return;
    if (wchar_t* p = std::wcsrchr(buf, L'\n')) *p = 0;
}

void string_tool::stripNL_A(char* buf) {
    if (!buf) return;
    if (char* p = std::strrchr(buf, '\n')) *p = 0;
}

char* string_tool::str_to_lower(char* buf) {
    if (!buf) return buf;
    // Lowers ASCII letters in place and returns the same buffer.
    for (char* p = buf; *p; ++p) *p = ascii_lower(*p);
    return buf;
}

// ---- Copies, searches and scanners ------------------------------------------------------

wchar_t* string_tool::wcsdup_alt(const wchar_t* text) {
    if (!text) return nullptr;
    const std::size_t n = std::wcslen(text) + 1;
    // The copy includes the terminator and is released with std::free.
    auto* copy = static_cast<wchar_t*>(std::malloc(n * sizeof(wchar_t)));
    if (copy) std::wmemcpy(copy, text, n);
    return copy;
}

wchar_t* string_tool::stringDup(wchar_t* old, const wchar_t* src) {
    // The copy is made before old is freed, so src may point into old. When old and src are the
    // same pointer, old is not freed; a null src gives null after freeing old.
    wchar_t* copy = wcsdup_alt(src);
    if (old && old != src) std::free(old);
    return copy;
}

char* string_tool::stringDup_A(char* old, const char* src) {
    char* copy = dup_bytes(src);
    if (old && old != src) std::free(old);
    return copy;
}

// ASCII case folding only. Texts of different lengths are never equal.
bool string_tool::compare_nocase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    }
    return true;
}

// Case-insensitive substring test over ASCII; an empty pattern always matches.
bool string_tool::search(const std::string& text, const std::string& pattern) {
    auto lower = [](std::string s) {
        for (char& c : s) c = ascii_lower(c);
        return s;
    };
    return lower(text).find(lower(pattern)) != std::string::npos;
}

// Case-sensitive test for either marker anywhere in the text.
bool string_tool::is_html(const std::string& text) {
    return text.find("<!DOCTYPE") != std::string::npos || text.find("navbar.js") != std::string::npos;
}

// Doubles each backslash and double quote, so a"b gives a""b. A null src gives "".
char* string_tool::escapeCSV(const char* src, char* dst, std::size_t size) {
    if (!dst || size == 0) return dst;
    std::size_t out = 0;
    for (std::size_t i = 0; src && i < csv_max_source && src[i]; ++i) {
        if (out >= csv_max_output) break;
        const bool doubled = src[i] == '\\' || src[i] == '"';
        const std::size_t need = doubled ? 2 : 1;
        if (out + need + 1 > size) break;  // the caller's buffer is smaller than the usual 513 bytes
        dst[out++] = src[i];
        if (doubled) dst[out++] = src[i];
    }
    dst[out] = 0;
    return dst;
}

// A non-null text starts a scan; each later call with null returns the next token. Tokens point
// into the shared buffer, and consecutive delimiters give empty tokens. "a,b" with ',' gives "a",
// then "b", then "" from then on; null is never returned.
char* string_tool::myStrtok(const char* text, char delim) {
    strtok_scan& s = g_strtok;
    if (text) {
        // Texts longer than 511 bytes are cut.
        const std::size_t n = strnlen(text, strtok_buffer_size - 1);
        std::memmove(s.buf, text, n);  // the text may be a token of the previous scan
        s.buf[n] = 0;
        s.pos = 0;
        s.len = n;
    }
    const std::size_t start = s.pos;
    while (s.pos < s.len) {
        if (s.buf[s.pos] == delim) {
            // The delimiter becomes the token's terminator, and pos moves past it.
            s.buf[s.pos++] = 0;
            return s.buf + start;
        }
        ++s.pos;
    }
    // The last token runs to the end; pos now equals len, so every later null call returns "".
    return s.buf + start;
}

bool string_tool::checkFilePathAndAddToFileList(std::vector<std::string>& list, const std::wstring& path) {
    // There are no short (8.3) path names here, so the one narrow form is all
    // there is to try.
    std::string narrow = WString2String(path);
    // The narrow path is appended even when it cannot be read; the result only reports
    // readability.
    const bool readable = filesystem_tool::check_file_readable(narrow);
    list.push_back(std::move(narrow));
    return readable;
}
