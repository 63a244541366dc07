/*
 * Tests string_tool's text conversions between UTF-8, UTF-16 and code pages, URL escaping and
 * unescaping, base64, time and duration texts, trimming, heap duplicates, searches and small
 * scanners. Conversion tests share case tables in which each row gives the expected output of
 * several related functions side by side. Each row therefore shows how those functions differ:
 * whether a byte-order mark is kept and whether a NUL ends the text. Fixed-buffer tests prefill
 * with '#' and check past the limit to show the call wrote nothing beyond the size it was given.
 */
#include "tools/string_tool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// U+FFFD, the replacement character that invalid input turns into in these tables.
constexpr wchar_t fffd = 0xFFFD;

// ---- Conversions ---------------------------------------------------------------

struct utf8_case {
    const char* name;
    std::string utf8;
    std::wstring kept_bom;      // UTF8ToUnicode: up to the NUL, BOM kept
    std::wstring no_bom;        // Utf82WString: up to the NUL, BOM removed
    std::wstring whole_no_bom;  // s2ws / utf8_to_wstring: every byte, BOM removed
};

TEST(StringToolConversion, Utf8ToWideHandlesBomNulAndInvalidBytes) {
    // Each byte of an overlong form, an encoded surrogate or a value above U+10FFFF becomes its
    // own replacement character, while a sequence cut short by a plain character becomes a single
    // one; only s2ws and utf8_to_wstring read past an embedded NUL.
    const std::vector<utf8_case> cases = {
        {"ascii", "abc", L"abc", L"abc", L"abc"},
        {"two three four byte forms", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", L"\u00E9\u20AC\U0001F600",
         L"\u00E9\u20AC\U0001F600", L"\u00E9\u20AC\U0001F600"},
        {"leading bom", "\xEF\xBB\xBFx", L"\uFEFFx", L"x", L"x"},
        {"only the first bom goes", "\xEF\xBB\xBF\xEF\xBB\xBF", L"\uFEFF\uFEFF", L"\uFEFF", L"\uFEFF"},
        {"embedded nul", "ab\0cd"s, L"ab", L"ab", L"ab\0cd"s},
        {"stray byte",
         "a\xFF"
         "b",
         L"a\uFFFDb", L"a\uFFFDb", L"a\uFFFDb"},
        {"cut-off sequence is one replacement",
         "\xE2\x82"
         "z",
         {fffd, L'z'},
         {fffd, L'z'},
         {fffd, L'z'}},
        {"overlong form", "\xC0\xAF", {fffd, fffd}, {fffd, fffd}, {fffd, fffd}},
        {"encoded surrogate", "\xED\xA0\x80", {fffd, fffd, fffd}, {fffd, fffd, fffd}, {fffd, fffd, fffd}},
        {"above U+10FFFF",
         "\xF4\x90\x80\x80",
         {fffd, fffd, fffd, fffd},
         {fffd, fffd, fffd, fffd},
         {fffd, fffd, fffd, fffd}},
        {"empty", "", L"", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(string_tool::UTF8ToUnicode(c.utf8), c.kept_bom);
        EXPECT_EQ(string_tool::Utf82WString(c.utf8), c.no_bom);
        EXPECT_EQ(string_tool::s2ws(c.utf8), c.whole_no_bom);
        EXPECT_EQ(string_tool::utf8_to_wstring(c.utf8.data(), c.utf8.size()), c.whole_no_bom);
    }
    // A null pointer gives an empty result whatever length is passed.
    EXPECT_EQ(string_tool::utf8_to_wstring(nullptr, 5), L"");
    // Exactly the given bytes, not up to a terminator.
    EXPECT_EQ(string_tool::utf8_to_wstring("abcdef", 3), L"abc");
}

struct wide_case {
    const char* name;
    std::wstring wide;
    std::string to_nul;  // UnicodeToUTF8, ws2s, wstring_to_utf8
    std::string whole;   // WString2String
};

TEST(StringToolConversion, WideToUtf8JoinsSurrogatePairsAndReplacesLoneOnes) {
    // A high surrogate followed by a low one becomes one four-byte sequence; a surrogate without
    // its partner, or a value above 0x10FFFF, becomes the three bytes of U+FFFD.
    const std::vector<wide_case> cases = {
        {"ascii", L"abc", "abc", "abc"},
        {"code points", L"\u00E9\u20AC\U0001F600", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"utf-16 pair as two elements", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"lone high surrogate",
         {L'a', 0xD800, L'b'},
         "a\xEF\xBF\xBD"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"low before high", {0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"outside unicode", {static_cast<wchar_t>(0x110000)}, "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"embedded nul", L"ab\0cd"s, "ab", "ab\0cd"s},
        {"bom is kept", L"\uFEFFx", "\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(string_tool::UnicodeToUTF8(c.wide), c.to_nul);
        EXPECT_EQ(string_tool::ws2s(c.wide), c.to_nul);
        EXPECT_EQ(string_tool::wstring_to_utf8(c.wide), c.to_nul);
        // Only WString2String carries on past an embedded NUL.
        EXPECT_EQ(string_tool::WString2String(c.wide), c.whole);
    }
}

TEST(StringToolConversion, LongTextsConvertWholeBothWays) {
    std::wstring wide;
    for (int i = 0; i < 700; ++i) wide += L"\u00E9\u20AC";  // 3,500 UTF-8 bytes
    const std::string utf8 = string_tool::ws2s(wide);
    EXPECT_EQ(utf8.size(), 3500u);
    EXPECT_EQ(string_tool::s2ws(utf8), wide);
    // latin1_to_string returns UTF-8 input without a BOM byte for byte.
    EXPECT_EQ(string_tool::latin1_to_string(utf8.data(), utf8.size()), utf8);
}

TEST(StringToolConversion, CodePages) {
    struct cp_case {
        const char* name;
        unsigned int cp;
        std::string bytes;
        std::wstring expected;
    };
    // Code page 0 is read as UTF-8 with its BOM dropped, UTF-16LE input loses its BOM too, and an
    // unknown code page yields an empty string.
    const std::vector<cp_case> cases = {
        {"ansi is utf-8", 0, "\xEF\xBB\xBF\xC3\xA9", L"\u00E9"},
        {"utf-8", 65001, "\xE2\x82\xAC", L"\u20AC"},
        {"utf-8 invalid byte", 65001, "a\x80", {L'a', fffd}},
        {"windows-1252", 1252, "\x80\xE9", L"\u20AC\u00E9"},
        {"iso-8859-1", 28591, "\xE9", L"\u00E9"},
        {"utf-16le with bom", 1200,
         "\xFF\xFE"
         "a\0"s,
         L"a"},
        {"ascii rejects high bytes",
         20127,
         "a\xE9"
         "b",
         {L'a', fffd, L'b'}},
        {"unknown code page", 99999, "abc", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(string_tool::ansi_to_wstring(c.cp, c.bytes.data(), c.bytes.size()), c.expected);
    }
    EXPECT_EQ(string_tool::ansi_to_wstring(1252, nullptr, 3), L"");
    // Both latin1 helpers drop a leading UTF-8 BOM; latin1_to_wstring then reads the rest as
    // UTF-8, giving "xé" from six bytes.
    EXPECT_EQ(string_tool::latin1_to_wstring("\xEF\xBB\xBFx\xC3\xA9", 6), L"x\u00E9");
    EXPECT_EQ(string_tool::latin1_to_string("\xEF\xBB\xBFx", 4), "x");
    EXPECT_EQ(string_tool::latin1_to_string(nullptr, 4), "");
}

// ---- URL escaping ----------------------------------------------------------------

TEST(StringToolUrl, ByteFormKeepsOnlyAlnumAndSixMarks) {
    // The byte form keeps letters, digits and ~!*()' and writes every other byte as % plus two
    // lower-case hex digits, including '-', '_', '.', a NUL and each byte of a UTF-8 sequence.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a b-c_d.e~f", "a%20b%2dc%5fd%2ee~f"}, {"~!*()'", "~!*()'"}, {"\xC3\xA9", "%c3%a9"},
        {"a=b&c/d+e", "a%3db%26c%2fd%2be"},     {"\0"s, "%00"},       {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(string_tool::url_encode(in), out) << in;
}

TEST(StringToolUrl, WideFormEscapesPerUtf16Unit) {
    // The wide form writes units below 0x100 as upper-case %XX escapes of their UTF-8 bytes and
    // anything higher as %u with four hex digits per UTF-16 unit, so a surrogate pair gives two %u
    // escapes; unlike the byte form it escapes '~'.
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"a-\u00E9\u20AC", L"a%2D%C3%A9%u20AC"},
        {L"Az09", L"Az09"},
        {L"~ ", L"%7E%20"},
        {L"\U0001F600", L"%uD83D%uDE00"},
        {{static_cast<wchar_t>(0xD800)}, L"%uD800"},
        {L"\u00FF\u0100", L"%C3%BF%u0100"},
        {L"", L""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(string_tool::url_encode(in), out);

    std::array<wchar_t, 64> buf{};
    // The return value is the output length: 1 + 3 + 6 + 6 = 16 for a, -, é and €.
    EXPECT_EQ(string_tool::url_encode(L"a-\u00E9\u20AC", buf.data(), string_tool::whole_text, buf.size()), 16);
    EXPECT_EQ(std::wstring(buf.data()), L"a%2D%C3%A9%u20AC");
    // Source length counts elements of the source.
    EXPECT_EQ(string_tool::url_encode(L"abcdef", buf.data(), 2, buf.size()), 2);
    EXPECT_EQ(std::wstring(buf.data()), L"ab");
}

TEST(StringToolUrl, CountingWithoutDestination) {
    EXPECT_EQ(string_tool::url_encode(L"a-b", nullptr, string_tool::whole_text, 1024), 2);
    // é costs 6 and the pair two %u escapes of 6 each, so 18.
    EXPECT_EQ(string_tool::url_encode(L"\u00E9\U0001F600", nullptr, string_tool::whole_text, 1024), 18);
    EXPECT_EQ(string_tool::url_encode(nullptr, nullptr, string_tool::whole_text, 1024), 0);
    // The room test runs after each UTF-16 unit: a limit reached by the high half
    // leaves the low half out.
    EXPECT_EQ(string_tool::url_encode(L"\U0001F600", nullptr, string_tool::whole_text, 12), 6);
    EXPECT_EQ(string_tool::url_encode(L"\U0001F600", nullptr, string_tool::whole_text, 13), 12);
}

TEST(StringToolUrl, WideFormStopsBeforeTheBufferEnds) {
    struct limit_case {
        const char* name;
        std::wstring source;
        std::size_t expected_size;
        std::wstring expected_tail;
    };
    // The results match a stop once 1018 elements are out: 2000 letters give 1018, 400 é escapes
    // give 1020 because 1014 was still short of the mark, and 1012 letters plus the 6-element high
    // half reach 1018 exactly, dropping the low half.
    const std::vector<limit_case> cases = {
        {"letters stop with six of room left", std::wstring(2000, L'a'), 1018, L"aaa"},
        {"two-byte escapes", std::wstring(400, L'\u00E9'), 1020, L"%C3%A9"},
        {"stop between surrogate halves", std::wstring(1012, L'a') + L"\U0001F600", 1018, L"a%uD83D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring out = string_tool::url_encode(c.source);
        ASSERT_EQ(out.size(), c.expected_size);
        EXPECT_EQ(out.substr(out.size() - c.expected_tail.size()), c.expected_tail);
    }

    // A destination smaller than one escape receives nothing beyond its limit.
    std::array<wchar_t, 8> guarded;
    guarded.fill(L'#');
    // € needs six elements against a limit of 4, so the call returns 0, writes only the terminator
    // at [0] and leaves [4] to [7] as '#'.
    EXPECT_EQ(string_tool::url_encode(L"\u20AC", guarded.data(), string_tool::whole_text, 4), 0);
    EXPECT_EQ(guarded[0], 0);
    EXPECT_EQ(std::wstring(guarded.data() + 4, 4), L"####");
}

TEST(StringToolUrl, DecodeOnlyCompleteEscapes) {
    // Only % followed by two hex digits in either case is decoded; '+' stays '+', an incomplete or
    // non-hex escape is copied as is, and in "%%41" the first % is literal before %41 becomes 'A'.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"100%25", "100%"}, {"a+b%2", "a+b%2"}, {"%zz", "%zz"},     {"%41%42", "AB"}, {"%c3%A9", "\xC3\xA9"},
        {"%4", "%4"},       {"%%41", "%A"},     {"a%00b", "a\0b"s}, {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(string_tool::UrlDecode(in), out) << in;
    const std::string all = "A b\xC3\xA9~-_";
    // Decoding undoes url_encode for both plain and UTF-8 input.
    EXPECT_EQ(string_tool::UrlDecode(string_tool::url_encode(all)), all);
}

TEST(StringToolUrl, Char2Hex) {
    // Always two lower-case hex digits, zero-padded.
    EXPECT_EQ(string_tool::char2hex(0x0A), "0a");
    EXPECT_EQ(string_tool::char2hex(0xFF), "ff");
    EXPECT_EQ(string_tool::char2hex(0x00), "00");
    EXPECT_EQ(string_tool::char2hex(static_cast<unsigned char>('\xC3')), "c3");
}

// ---- Base64 -------------------------------------------------------------------------

TEST(StringToolBase64, KnownVectorsAndRoundTrips) {
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFF\xFE\xFD", "//79"},
    };
    for (const auto& [plain, encoded] : vectors) {
        std::string out = "old";
        // The return value is the output length, and the "old" prefill shows the output string is
        // replaced rather than appended to.
        EXPECT_EQ(string_tool::encode_base64_string(plain, out), static_cast<int>(encoded.size()));
        EXPECT_EQ(out, encoded);
        std::string back = "old";
        EXPECT_EQ(string_tool::decode_base64_string(encoded, back), static_cast<int>(plain.size()));
        EXPECT_EQ(back, plain);
    }
    // Longer than any fixed working buffer would hold.
    std::string big;
    // Bytes cycle through 1 to 255 and never include 0, because decoding ends at a NUL; 3000 bytes
    // encode to 3000 / 3 × 4 = 4000 characters.
    for (int i = 0; i < 3000; ++i) big.push_back(static_cast<char>(1 + i % 255));
    std::string enc, dec;
    string_tool::encode_base64_string(big, enc);
    EXPECT_EQ(enc.size(), 4000u);
    string_tool::decode_base64_string(enc, dec);
    EXPECT_EQ(dec, big);
}

TEST(StringToolBase64, DecodingStopsAtTheFirstForeignCharacter) {
    // Decoding stops at padding or at the first character outside the standard alphabet, such as a
    // newline, a space, '-' or '_', keeping what it has so far; a final group of 3 or 2 characters
    // still yields 2 or 1 bytes, a lone character none, and a decoded NUL ends the result, so
    // "AGI=" gives nothing.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Zm9v\nYmFy", "foo"},
        {"Zm9v YmFy", "foo"},
        {"Zm9vYmFy-_", "foobar"},
        {"Zg==Zm9v", "f"},
        {"Zm9", "fo"},
        {"Zg", "f"},
        {"Z", ""},
        {"YQBi", "a"},  // "a\0b": taken up to the NUL
        {"AGI=", ""},
        {"!!!!", ""},
    };
    for (const auto& [in, out] : cases) {
        std::string got;
        EXPECT_EQ(string_tool::decode_base64_string(in, got), static_cast<int>(out.size())) << in;
        EXPECT_EQ(got, out) << in;
    }
}

TEST(StringToolBase64, DbStringBuffersNeverOverrun) {
    std::array<char, 16> buf;
    buf.fill('#');
    // Size 12 fits the 8 characters and the terminator; buf[12] stays '#'.
    string_tool::db_string_encode("foobar", buf.data(), 12);
    EXPECT_STREQ(buf.data(), "Zm9vYmFy");
    EXPECT_EQ(buf[12], '#');

    buf.fill('#');
    string_tool::db_string_encode("foobar", buf.data(), 8);  // needs 9 bytes: left empty
    // The whole given size is zeroed instead of holding a cut-off encoding.
    EXPECT_EQ(std::string(buf.data(), 8), std::string(8, '\0'));
    EXPECT_EQ(buf[8], '#');

    buf.fill('#');
    EXPECT_EQ(string_tool::db_string_decode("Zm9vYmFy", buf.data(), 10), "foobar");
    EXPECT_STREQ(buf.data(), "foobar");
    buf.fill('#');
    // The decoded text still comes back as a std::string when the 6-byte buffer cannot hold
    // "foobar" and its NUL; the buffer is zeroed and nothing past it is touched.
    EXPECT_EQ(string_tool::db_string_decode("Zm9vYmFy", buf.data(), 6), "foobar");
    EXPECT_EQ(std::string(buf.data(), 6), std::string(6, '\0'));
    EXPECT_EQ(buf[6], '#');

    buf.fill('#');
    string_tool::db_string_copy("hello", buf.data(), 16);
    EXPECT_STREQ(buf.data(), "hello");
    buf.fill('#');
    // The copy is cut to size - 1 characters plus a terminator: 5 characters of "hello world" in 6
    // bytes.
    string_tool::db_string_copy("hello world", buf.data(), 6);
    EXPECT_STREQ(buf.data(), "hello");
    EXPECT_EQ(buf[6], '#');
}

// ---- Time texts ---------------------------------------------------------------------

TEST(StringToolTime, ClockTimes) {
    struct time_case {
        int seconds;
        bool hour24;
        const wchar_t* expected;
    };
    // Twelve-hour texts use 12 for midnight and noon and an unpadded hour; seconds beyond a day
    // wrap, so 90000 gives 1:00:00 in 24-hour form.
    const std::vector<time_case> cases = {
        {0, false, L"12:00:00 AM"},     {43200, false, L"12:00:00 PM"}, {46800, false, L"1:00:00 PM"},
        {46800, true, L"13:00:00"},     {90000, true, L"1:00:00"},      {3661, false, L"1:01:01 AM"},
        {86399, false, L"11:59:59 PM"}, {0, true, L"0:00:00"},
    };
    for (const auto& c : cases) {
        std::array<wchar_t, 64> buf{};
        string_tool::secsToTime(c.seconds, buf.data(), c.hour24);
        EXPECT_EQ(std::wstring(buf.data()), c.expected) << c.seconds;
    }
}

TEST(StringToolTime, DurationTexts) {
    // Minutes are neither padded nor carried into hours, so 3600 seconds reads 60:00.
    const std::vector<std::pair<int, std::string>> ms = {{65, "1:05"}, {600, "10:00"}, {9, "0:09"}, {70, "1:10"}};
    for (const auto& [s, text] : ms) {
        char buf[16];
        string_tool::secsToMS(s, buf);
        EXPECT_STREQ(buf, text.c_str()) << s;
    }
    EXPECT_EQ(string_tool::seconds_to_string(3600), "60:00");
    EXPECT_EQ(string_tool::seconds_to_string(3599), "59:59");

    char hms[16];
    string_tool::secsToHMS(90061, hms);
    EXPECT_STREQ(hms, "25:01:01");
    // Hours are not wrapped: 2147483647 = 596523 × 3600 + 847, and 847 s = 14 min 7 s.
    string_tool::secsToHMS(2147483647, hms);
    EXPECT_STREQ(hms, "596523:14:07");
    std::array<char, 20> guarded;
    guarded.fill('#');
    string_tool::secsToHMS(90061, guarded.data(), 5);  // a smaller buffer cuts the text
    // Size 5 holds four characters and the terminator, so "25:01:01" becomes "25:0".
    EXPECT_STREQ(guarded.data(), "25:0");
    EXPECT_EQ(guarded[5], '#');

    std::array<wchar_t, 64> wide{};
    // 90061 s = 1 day + 3661 s, so days:hours:minutes:seconds reads 1:01:01:01.
    string_tool::secsToDHMS(90061, wide.data());
    EXPECT_EQ(std::wstring(wide.data()), L"1:01:01:01");
    // The result fits 365-day years and 30-day months: 400 days = 1 year + 35 days = 1 month + 5
    // days, then 3661 s = 01:01:01.
    string_tool::secsToYMDHMS(400 * 86400 + 3661, wide.data());
    EXPECT_EQ(std::wstring(wide.data()), L"1- 1- 5 : 01:01:01");
    // A limit of 5 elements keeps four characters, "1:01".
    string_tool::secsToDHMS(90061, wide.data(), 5);
    EXPECT_EQ(std::wstring(wide.data()), L"1:01");
}

TEST(StringToolTime, DateTextIsMonthDayYear) {
    const std::string text = string_tool::ws2s(string_tool::get_time_string());
    int month = 0, day = 0, year = -1;
    char tail = 0;
    ASSERT_EQ(text.size(), 8u) << text;
    // With the length already fixed at 8, three fields and the slashes at 2 and 5 pin the form to
    // mm/dd/yy.
    ASSERT_EQ(std::sscanf(text.c_str(), "%2d/%2d/%2d%c", &month, &day, &year, &tail), 3) << text;
    EXPECT_EQ(text[2], '/');
    EXPECT_EQ(text[5], '/');
    EXPECT_TRUE(month >= 1 && month <= 12) << text;
    EXPECT_TRUE(day >= 1 && day <= 31) << text;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The year is compared with the two-digit local year read just after the call.
    EXPECT_EQ(year, local.tm_year % 100);
}

// ---- Trimming -------------------------------------------------------------------------

TEST(StringToolTrim, TrailingAndBothEnds) {
    struct trim_case {
        std::wstring in, trailing, both;
    };
    // trim_wstring and trim_string remove trailing blanks, tabs, CR and LF only; trim_inplace and
    // trim_buffer remove them at both ends; an all-blank text becomes empty.
    const std::vector<trim_case> cases = {
        {L"  x \r\n", L"  x", L"x"}, {L"\t a b \t", L"\t a b", L"a b"}, {L"   ", L"", L""}, {L"", L"", L""},
        {L"x", L"x", L"x"},
    };
    for (const auto& c : cases) {
        std::wstring t = c.in;
        string_tool::trim_wstring(t);
        EXPECT_EQ(t, c.trailing);
        std::string n = string_tool::ws2s(c.in);
        string_tool::trim_string(n);
        EXPECT_EQ(n, string_tool::ws2s(c.trailing));
        std::wstring b = c.in;
        string_tool::trim_inplace(b);
        EXPECT_EQ(b, c.both);
        EXPECT_EQ(string_tool::trim_buffer(c.in.data(), c.in.size()), c.both);
    }
}

TEST(StringToolTrim, BlankTextsNeverReadBeforeTheirStart) {
    // A heap block of blanks only: the sanitizer build catches any read before it.
    std::vector<wchar_t> blanks(5, L' ');
    const wchar_t* begin = blanks.data();
    // trim_end walks back from the end and returns the position after the last non-blank
    // character, or begin itself when everything is blank.
    EXPECT_EQ(string_tool::trim_end(begin + blanks.size(), begin), begin);
    EXPECT_EQ(string_tool::trim_buffer(begin, blanks.size()), L"");
    std::vector<wchar_t> text = {L'a', L' ', L'\n', 0};
    // For "a \n" the blank and the newline are skipped, leaving the end at a + 1.
    EXPECT_EQ(string_tool::trim_end(text.data() + 3, text.data()), text.data() + 1);
    EXPECT_EQ(string_tool::trim_start(L" \t\r\nz"), std::wstring(L"z"));
    // A null text comes back as null.
    EXPECT_EQ(string_tool::trim_start(nullptr), nullptr);
}

TEST(StringToolTrim, StripAndCuts) {
    // strip removes characters of the set from both ends and keeps inner ones, such as the x in
    // "axb"; an empty set changes nothing.
    EXPECT_EQ(string_tool::strip(L"", L"x"), L"");
    EXPECT_EQ(string_tool::strip(L"xxaxx", L"x"), L"a");
    EXPECT_EQ(string_tool::strip(L"xxxx", L"x"), L"");
    EXPECT_EQ(string_tool::strip(L"xyaxbyx", L"xy"), L"axb");
    EXPECT_EQ(string_tool::strip(L"abc", L""), L"abc");

    wchar_t cr[] = L"a\rb\rc";
    // stripCR ends the text at its last CR, so only the final "\rc" goes.
    string_tool::stripCR(cr);
    EXPECT_STREQ(cr, L"a\rb");
    wchar_t nl[] = L"line\n";
    // stripNL does the same at the last newline and leaves text without one alone; stripNL_A is
    // the narrow form.
    string_tool::stripNL(nl);
    EXPECT_STREQ(nl, L"line");
    wchar_t none[] = L"none";
    string_tool::stripNL(none);
    EXPECT_STREQ(none, L"none");
    char nla[] = "a\nb\n";
    string_tool::stripNL_A(nla);
    EXPECT_STREQ(nla, "a\nb");
    char mixed[] = "MiXeD 1!";
    // str_to_lower changes the buffer in place and returns the same pointer.
    EXPECT_EQ(string_tool::str_to_lower(mixed), mixed);
    EXPECT_STREQ(mixed, "mixed 1!");
}

// ---- Copies, searches, scanners ---------------------------------------------------------

TEST(StringToolCopies, DuplicatesReleaseTheOldBuffer) {
    EXPECT_EQ(string_tool::wcsdup_alt(nullptr), nullptr);
    // stringDup takes the previous buffer and the text and returns a heap copy that is released
    // with std::free.
    wchar_t* a = string_tool::stringDup(nullptr, L"first");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a, L"first");
    a = string_tool::stringDup(a, L"second");  // the leak checker sees a lost "first"
    EXPECT_STREQ(a, L"second");
    wchar_t* same = string_tool::stringDup(a, a);  // the source survives the copy
    EXPECT_STREQ(same, L"second");
    std::free(a);
    std::free(same);

    char* n = string_tool::stringDup_A(nullptr, "x");
    n = string_tool::stringDup_A(n, "yz");
    EXPECT_STREQ(n, "yz");
    EXPECT_EQ(string_tool::stringDup_A(n, nullptr), nullptr);  // frees n
}

TEST(StringToolSearch, CaseRules) {
    // compare_nocase needs equal length and equal letters apart from case; search is a
    // case-insensitive substring test in which an empty needle is found.
    EXPECT_TRUE(string_tool::compare_nocase("Abc", "aBC"));
    EXPECT_FALSE(string_tool::compare_nocase("abc", "abcd"));
    EXPECT_FALSE(string_tool::compare_nocase("abc", "abd"));
    EXPECT_TRUE(string_tool::compare_nocase("", ""));
    EXPECT_TRUE(string_tool::search("Hello World", "WORLD"));
    EXPECT_TRUE(string_tool::search("Hello", ""));
    EXPECT_FALSE(string_tool::search("Hello", "worlds"));
    // is_html matches the upper-case DOCTYPE but not the lower-case one, counts a script tag as
    // HTML and rejects XML.
    EXPECT_TRUE(string_tool::is_html("<!DOCTYPE html><html>"));
    EXPECT_FALSE(string_tool::is_html("<!doctype html><html>"));
    EXPECT_TRUE(string_tool::is_html("<script src=\"/js/navbar.js\">"));
    EXPECT_FALSE(string_tool::is_html("<?xml version=\"1.0\"?><result/>"));
}

TEST(StringToolScan, EscapeCsvDoublesAndCaps) {
    std::array<char, 600> dst;
    // Quotes and backslashes are doubled; a null source gives an empty string.
    EXPECT_STREQ(string_tool::escapeCSV("\"\\", dst.data(), dst.size()), "\"\"\\\\");
    EXPECT_STREQ(string_tool::escapeCSV("", dst.data(), dst.size()), "");
    EXPECT_STREQ(string_tool::escapeCSV(nullptr, dst.data(), dst.size()), "");

    // Plain characters stop at 511; a pair is never split, so at most 512.
    EXPECT_EQ(std::strlen(string_tool::escapeCSV(std::string(600, 'a').c_str(), dst.data(), 513)), 511u);
    // 600 quotes become 256 doubled pairs, 512 characters, since a pair that would pass the cap is
    // left out whole.
    EXPECT_EQ(std::strlen(string_tool::escapeCSV(std::string(600, '"').c_str(), dst.data(), 513)), 512u);

    // A smaller destination is honoured.
    std::array<char, 8> small;
    small.fill('#');
    // Size 5 leaves room for four characters: ab plus the doubled quote, and small[5] stays '#'.
    EXPECT_STREQ(string_tool::escapeCSV("ab\"cd", small.data(), 5), "ab\"\"");
    EXPECT_EQ(small[5], '#');
    // Here the quote's pair would need the fourth and fifth characters with only one left, so the
    // text stops at abc.
    EXPECT_STREQ(string_tool::escapeCSV("abc\"", small.data(), 5), "abc");
}

TEST(StringToolScan, MyStrtokKeepsEmptyFields) {
    // Empty fields before, between and after separators come back as empty tokens, and once the
    // text is used up each further call returns an empty string, not null.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"a,,b", {"a", "", "b", "", ""}},
        {",x", {"", "x", ""}},
        {"x,", {"x", "", ""}},
        {"", {"", ""}},
        {"one", {"one", ""}},
    };
    for (const auto& [text, tokens] : cases) {
        SCOPED_TRACE(text);
        // The first call takes the text and later calls pass nullptr to continue in it.
        const char* arg = text.c_str();
        for (const auto& expected : tokens) {
            const char* token = string_tool::myStrtok(arg, ',');
            ASSERT_NE(token, nullptr);
            EXPECT_EQ(std::string(token), expected);
            arg = nullptr;
        }
    }
    // A text longer than the working buffer is cut to 511 bytes.
    const std::string long_text = std::string(600, 'z') + ",tail";
    EXPECT_EQ(std::string(string_tool::myStrtok(long_text.c_str(), ',')), std::string(511, 'z'));
    // The next call continues in the cut copy, which holds no separator or tail, so it returns an
    // empty field.
    EXPECT_EQ(std::string(string_tool::myStrtok(nullptr, ',')), "");
}

TEST(StringToolScan, CheckFilePathAppendsExactlyOneEntry) {
    const auto dir = std::filesystem::temp_directory_path() / ("st_list_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "t\u00E9st.mp3";
    std::ofstream(file) << "x";

    std::vector<std::string> list;
    // The path goes in as wide text and is stored as UTF-8, so the é in the name round-trips.
    EXPECT_TRUE(string_tool::checkFilePathAndAddToFileList(list, string_tool::s2ws(file.string())));
    // A missing file returns false but is still added, so the list grows by one on every call.
    EXPECT_FALSE(string_tool::checkFilePathAndAddToFileList(list, string_tool::s2ws((dir / "missing").string())));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], file.string());
    EXPECT_EQ(list[1], (dir / "missing").string());
    std::filesystem::remove_all(dir);
}

}  // namespace
