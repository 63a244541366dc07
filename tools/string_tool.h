// Static text helpers used by every subsystem: UTF-8 / wide / ANSI conversions,
// URL escaping, Base64, trimming, clock-style time texts and small scanners.
// No instances and no state, except myStrtok's process-wide scan buffer.
// Any thread may call every member except myStrtok (one scan at a time, one thread).
//
// Wide strings are std::wstring (32-bit wchar_t): one element per code point.
// Where a result depends on UTF-16 code units (the "%u" escapes of url_encode,
// a leading byte-order mark) the members produce what a UTF-16 build produces:
// a character above U+FFFF is escaped as its two surrogate halves, and a pair
// of surrogate elements in a wide string is read as the one character it spells.
// Invalid UTF-8 becomes U+FFFD (one per maximal invalid subsequence); a lone
// surrogate or an out-of-range element becomes U+FFFD in UTF-8 output.
// The "ANSI code page" (code page 0) is the process's narrow encoding: UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class string_tool {
public:
    string_tool() = delete;

    // Code pages understood by ansi_to_wstring besides any iconv knows as "CP<n>".
    static constexpr unsigned int cp_acp = 0;       // the process's narrow encoding (UTF-8)
    static constexpr unsigned int cp_utf8 = 65001;  // UTF-8
    // Source length meaning "up to the terminator" for the buffer url_encode.
    static constexpr std::size_t whole_text = static_cast<std::size_t>(-1);

    // ---- Encoding conversions ------------------------------------------------
    // UTF-8 up to the first NUL -> wide; a leading BOM is kept.
    static std::wstring UTF8ToUnicode(const std::string& str);
    // UTF-8 up to the first NUL -> wide; a leading BOM is removed.
    static std::wstring Utf82WString(const std::string& str);
    // Wide up to the first NUL -> UTF-8.
    static std::string UnicodeToUTF8(const std::wstring& str);
    // The whole wide string (embedded NULs included) -> ANSI code page (UTF-8).
    static std::string WString2String(const std::wstring& str);
    // utf8_to_wstring over the string's bytes; BOM removed.
    static std::wstring s2ws(const std::string& str);
    // wstring_to_utf8 of the string.
    static std::string ws2s(const std::wstring& str);
    // Exactly `len` UTF-8 bytes -> wide; BOM removed; null gives "".
    static std::wstring utf8_to_wstring(const char* src, std::size_t len);
    // Whole wide string -> UTF-8, cut at the first NUL of the result. Any length
    // is converted (no fixed working buffer).
    static std::string wstring_to_utf8(const std::wstring& str);
    // `len` bytes in `code_page` -> wide; BOM removed; null, an unknown code page
    // or no output gives "". Code pages 0 and 65001 are UTF-8; others go through
    // iconv ("CP<n>", 1200/1201 UTF-16, 20127 ASCII, 2859x ISO-8859-x).
    static std::wstring ansi_to_wstring(unsigned int code_page, const char* src, std::size_t len);
    // ANSI code page (UTF-8 here) -> wide; BOM removed; null gives "".
    static std::wstring latin1_to_wstring(const char* src, std::size_t len);
    // ANSI code page -> wide (BOM removed) -> UTF-8; null gives "".
    static std::string latin1_to_string(const char* src, std::size_t len);

    // ---- URL, hex and Base64 ---------------------------------------------------
    // Query-value escaping: ASCII letters, digits and ~ ! * ( ) ' stay, every other
    // byte becomes "%" + two lower-case hex digits ("a b" -> "a%20b").
    static std::string url_encode(const std::string& str);
    // Wide escaping into a 1,024-character buffer: the result is cut before it
    // would exceed 1,023 characters. Only ASCII letters and digits stay; other
    // ASCII -> "%XX", U+0080..U+00FF -> "%XX%XX" (UTF-8 bytes), above -> "%uXXXX"
    // per UTF-16 unit. Hex digits are upper case.
    static std::wstring url_encode(const std::wstring& str);
    // Buffer form. `src_len` counts source elements (whole_text = up to the NUL);
    // `dst_limit` counts destination characters including the terminator. Returns
    // the number of characters produced; a null `dst` only counts (ASCII letters
    // and digits as 1, other ASCII as 0, everything else as 6 per UTF-16 unit).
    // Never writes more than `dst_limit` characters.
    static int url_encode(const wchar_t* src, wchar_t* dst, std::size_t src_len, std::size_t dst_limit);
    // Undoes "%XX" escapes (either case); "+" stays; a "%" in the last two bytes
    // or not followed by two hex digits stays as it is. May yield NUL bytes.
    static std::string UrlDecode(const std::string& str);
    // Two lower-case hex digits of one byte: 0x0a -> "0a".
    static std::string char2hex(unsigned char byte);
    // Base64 (RFC 4648 alphabet, "=" padding, no line breaks) of `in`; `out` is
    // replaced; returns out.size(). Any length.
    static int encode_base64_string(const std::string& in, std::string& out);
    // Decodes until the input ends or a character outside the alphabet ("=",
    // blank, line feed...) is met; `out` gets the bytes up to their first NUL.
    // Returns out.size().
    static int decode_base64_string(const std::string& in, std::string& out);
    // Zero-fills buf[0..size), then stores the Base64 of `text` with its
    // terminator when it fits in `size` bytes (otherwise the buffer stays empty).
    static void db_string_encode(const std::string& text, char* buf, std::size_t size);
    // Zero-fills buf[0..size), decodes `stored` and returns the text; a non-empty
    // text is also copied with its terminator into `buf` when it fits.
    static std::string db_string_decode(const std::string& stored, char* buf, std::size_t size);
    // Copies `text` and its terminator into `buf`, cut to size - 1 characters
    // when it would not fit; size 0 writes nothing.
    static void db_string_copy(const std::string& text, char* buf, std::size_t size);

    // ---- Time texts (divisions truncate toward zero) -----------------------------
    // "%d:%02d" of minutes and seconds: 3600 -> "60:00".
    static std::string seconds_to_string(int seconds);
    // Minutes ":" two second digits: 65 -> "1:05". `size` is the buffer's bytes.
    static void secsToMS(int seconds, char* buf, std::size_t size = 16);
    // "%d:%02d:%02d" of total hours: 90061 -> "25:01:01"; cut to 15 characters.
    static void secsToHMS(int seconds, char* buf, std::size_t size = 16);
    // "%d:%02d:%02d:%02d" of days, hours, minutes, seconds: 90061 -> "1:01:01:01".
    static void secsToDHMS(int seconds, wchar_t* buf, std::size_t size = 64);
    // Clock time of the day: "13:00:00" (24-hour) or "1:00:00 PM", "12:00:00 AM".
    static void secsToTime(int seconds, wchar_t* buf, bool hour24, std::size_t size = 64);
    // "%d-%2d-%2d : %02d:%02d:%02d": years of 365 days, months of 30 days, days,
    // hours, minutes, seconds.
    static void secsToYMDHMS(int seconds, wchar_t* buf, std::size_t size = 64);
    // Today's local date as "MM/DD/YY".
    static std::wstring get_time_string();

    // ---- Trimming and small edits (blank set: ' ', '\t', '\n', '\r') ------------
    // First character that is not blank (null gives null).
    static const wchar_t* trim_start(const wchar_t* text);
    // Moves back from `end` (just past a text) over blanks, never before `begin`.
    static const wchar_t* trim_end(const wchar_t* end, const wchar_t* begin);
    // The text of `len` characters at `text` without leading and trailing blanks.
    static std::wstring trim_buffer(const wchar_t* text, std::size_t len);
    // Removes leading and trailing blanks.
    static void trim_inplace(std::wstring& text);
    // Removes trailing ' ', '\n', '\r', '\t' only.
    static void trim_string(std::string& text);
    static void trim_wstring(std::wstring& text);
    // Removes every character of `set` from both ends.
    static std::wstring strip(const std::wstring& text, const std::wstring& set);
    // Cut the text at its last '\r' / '\n' (that character becomes the terminator).
    static void stripCR(wchar_t* buf);
    static void stripNL(wchar_t* buf);
    static void stripNL_A(char* buf);
    // Lower-cases every ASCII letter in place (the C locale's mapping); returns `buf`.
    static char* str_to_lower(char* buf);

    // ---- Copies, searches and scanners ------------------------------------------
    // New copy of the text, released with std::free; null gives null.
    static wchar_t* wcsdup_alt(const wchar_t* text);
    // Copy of `src` (std::free to release); then `old` is freed unless it is null
    // or `src` itself.
    static wchar_t* stringDup(wchar_t* old, const wchar_t* src);
    static char* stringDup_A(char* old, const char* src);
    // Same length and same bytes after upper-casing ASCII letters.
    static bool compare_nocase(const std::string& a, const std::string& b);
    // Substring test ignoring ASCII case; an empty pattern is always found.
    static bool search(const std::string& text, const std::string& pattern);
    // True when the text holds "<!DOCTYPE" or "navbar.js" (case-sensitive).
    static bool is_html(const std::string& text);
    // Doubles every '\\' and '"' of the first 512 source characters; the output
    // stops at 511 characters before a new source character (a pair is never
    // split) and never exceeds size - 1 characters plus the terminator, so a
    // destination of 513 bytes always holds the whole result. Returns `dst`.
    static char* escapeCSV(const char* src, char* dst, std::size_t size);
    // Splits on one delimiter keeping empty fields ("a,,b" -> "a", "", "b", then
    // "" on every further call). A text starts a scan, null continues it. The text
    // is copied into a 512-byte buffer (longer texts are cut to 511 bytes); tokens
    // stay valid until the next call with a text. Never returns null.
    // Not thread-safe: one process-wide scan.
    static char* myStrtok(const char* text, char delim);
    // Appends the narrow (UTF-8) form of `path` to `list`; true when that file is
    // readable. Exactly one entry is appended.
    static bool checkFilePathAndAddToFileList(std::vector<std::string>& list, const std::wstring& path);
};
