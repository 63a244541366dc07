/*
 * Tests crt_tool's colour packing and shared colour list, file sizing, millisecond tick counter,
 * UTF-8/wide buffer conversions, rating-to-star mapping and wide-text number parsing. Each test
 * calls the tool functions directly and checks return values together with the exact contents of
 * fixed buffers. Buffers are often filled with '#' first, so any write past the allowed size shows
 * up. The colour list persists across calls, so the list test measures from its current size
 * instead of assuming it is empty.
 */
#include "tools/crt_tool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(CrtToolColors, PackingIsZeroBlueGreenRed) {
    struct rgb_case {
        std::uint8_t r, g, b;
        crt_tool::colorref expected;
    };
    // Red lands in the low byte and blue in the third: for 246, 221, 185 the value is 185*65536 +
    // 221*256 + 246 = 12180982.
    const std::vector<rgb_case> cases = {
        {246, 221, 185, 12180982}, {255, 255, 255, 0x00FFFFFF}, {0, 0, 0, 0},
        {255, 0, 0, 0x000000FF},   {0, 255, 0, 0x0000FF00},     {0, 0, 255, 0x00FF0000},
    };
    for (const auto& c : cases) EXPECT_EQ(crt_tool::make_colorref(c.r, c.g, c.b), c.expected);
}

TEST(CrtToolColors, ListAppendsInOrder) {
    const std::size_t start = crt_tool::get_colorref_list().size();
    crt_tool::set_colorref_to_list(crt_tool::make_colorref(1, 2, 3));
    crt_tool::set_colorref_to_list(crt_tool::make_colorref(4, 5, 6));
    ASSERT_EQ(crt_tool::get_colorref_list().size(), start + 2);
    // make_colorref(1, 2, 3) reads back as 0x030201, so entries keep both their insertion order
    // and their packed form.
    EXPECT_EQ(crt_tool::get_colorref_index(start), 0x030201u);
    EXPECT_EQ(crt_tool::get_colorref_index(start + 1), 0x060504u);
    // Two calls give the same address, so the getter hands out a reference to one list.
    EXPECT_EQ(&crt_tool::get_colorref_list(), &crt_tool::get_colorref_list());
    EXPECT_EQ(crt_tool::get_colorref_index(start + 2), 0u);  // past the end
}

TEST(CrtToolFiles, FileSize) {
    // The folder name carries the process id so concurrent test processes do not share it.
    const fs::path dir = fs::temp_directory_path() / ("lm_crt_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "f.bin", std::ios::binary) << std::string(1234, 'x');
    // Opening an ofstream and letting it close creates a zero-byte file.
    std::ofstream(dir / "empty.bin", std::ios::binary);
    EXPECT_EQ(crt_tool::get_file_size((dir / "f.bin").c_str()), 1234);
    EXPECT_EQ(crt_tool::get_file_size((dir / "empty.bin").c_str()), 0);
    // -1 is the failure value: a missing path, a folder and a null name all give it, while a real
    // empty file gives 0.
    EXPECT_EQ(crt_tool::get_file_size((dir / "missing").c_str()), -1);
    EXPECT_EQ(crt_tool::get_file_size(dir.c_str()), -1);
    EXPECT_EQ(crt_tool::get_file_size(nullptr), -1);
    fs::remove_all(dir);
}

TEST(CrtToolClock, TickCountIsMonotonicMilliseconds) {
    const std::uint32_t t1 = crt_tool::get_tickcount();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::uint32_t t2 = crt_tool::get_tickcount();
    const std::uint32_t elapsed = t2 - t1;  // unsigned difference survives the wrap
    EXPECT_GE(elapsed, 30u);
    // The sleep is 30 ms, so the upper bound only catches a clock in the wrong unit or a broken
    // difference.
    EXPECT_LT(elapsed, 60000u);
}

TEST(CrtToolConversion, Utf8IntoWideBuffer) {
    std::array<wchar_t, 512> dst;
    // The count includes the terminator: é and € plus the NUL give 3.
    EXPECT_EQ(crt_tool::mbchar_to_wchar("\xC3\xA9\xE2\x82\xAC", dst.data()), 3);
    EXPECT_EQ(std::wstring(dst.data()), L"\u00E9\u20AC");
    EXPECT_EQ(crt_tool::mbchar_to_wchar("\xEF\xBB\xBFx\xFF", dst.data()), 4);  // BOM kept, bad byte replaced
    EXPECT_EQ(std::wstring(dst.data()), L"\uFEFFx\uFFFD");
    // An empty text still writes the terminator, so the count is 1; a null source gives 0.
    EXPECT_EQ(crt_tool::mbchar_to_wchar("", dst.data()), 1);
    EXPECT_EQ(crt_tool::mbchar_to_wchar(nullptr, dst.data()), 0);

    // 511 characters and the terminator fill the buffer; one more does not fit.
    EXPECT_EQ(crt_tool::mbchar_to_wchar(std::string(511, 'a').c_str(), dst.data()), 512);
    // Failure returns 0 and, as the next check shows, leaves an empty string in the buffer.
    EXPECT_EQ(crt_tool::mbchar_to_wchar(std::string(512, 'a').c_str(), dst.data()), 0);
    EXPECT_EQ(dst[0], 0);

    std::array<wchar_t, 6> guarded;
    guarded.fill(L'#');
    // With a limit of 4 elements, "abcd" needs 5 and fails; elements 1 to 5 stay '#', so nothing
    // past the first element is written.
    EXPECT_EQ(crt_tool::mbchar_to_wchar("abcd", guarded.data(), 4), 0);
    EXPECT_EQ(std::wstring(guarded.data() + 1, 5), L"#####");
}

TEST(CrtToolConversion, WideIntoUtf8Buffer) {
    struct case_t {
        std::wstring in;
        int size;
        int result;
        std::string out;
    };
    const std::vector<case_t> cases = {
        {L"\u00E9\u20AC", 16, 6, "\xC3\xA9\xE2\x82\xAC"},
        {L"\u00E9\u20AC", 6, 6, "\xC3\xA9\xE2\x82\xAC"},
        {L"\u00E9\u20AC", 5, 0, ""},
        {{0xD83D, 0xDE00}, 8, 5, "\xF0\x9F\x98\x80"},
        {L"", 1, 1, ""},
    };
    for (const auto& c : cases) {
        std::array<char, 20> dst;
        dst.fill('#');
        // The result counts bytes including the NUL: é (2) + € (3) + 1 = 6, so a size of 5 fails
        // and leaves an empty string; the surrogate pair becomes one four-byte sequence, giving 5.
        EXPECT_EQ(crt_tool::wchar_to_mbchar(c.in.c_str(), dst.data(), c.size), c.result);
        EXPECT_EQ(std::string(dst.data()), c.out);
        // dst[size] must still be '#': no byte is written at or beyond the given size.
        EXPECT_EQ(dst[c.size], '#');
    }
    char one[1];
    EXPECT_EQ(crt_tool::wchar_to_mbchar(nullptr, one, 1), 0);
    // A null source and a zero size both give 0.
    EXPECT_EQ(crt_tool::wchar_to_mbchar(L"x", one, 0), 0);
}

TEST(CrtToolNumbers, RatingSteps) {
    const std::vector<std::pair<float, float>> cases = {
        {-3.0f, 0.0f}, {0.0f, 0.0f},  {0.1f, 0.5f},  {1.5f, 0.5f},   {1.51f, 1.0f}, {2.5f, 1.0f},
        {3.0f, 1.5f},  {4.5f, 2.0f},  {5.5f, 2.5f},  {6.5f, 3.0f},   {7.5f, 3.5f},  {8.5f, 4.0f},
        {9.5f, 4.5f},  {9.51f, 5.0f}, {10.0f, 5.0f}, {100.0f, 5.0f},
    };
    // Boundaries sit at the halves: 0 or below gives 0, anything up to 1.5 gives half a star, and
    // each further whole step ending at .5 adds half a star (3.0 gives 1.5, 4.5 gives 2.0) until
    // anything above 9.5 gives the full 5.
    for (const auto& [rating, stars] : cases) EXPECT_EQ(crt_tool::powerrating_to_star(rating), stars) << rating;
}

TEST(CrtToolNumbers, WideTextParsing) {
    const std::vector<std::pair<std::wstring, float>> floats = {
        {L"3.25", 3.25f}, {L"  -1.5xyz", -1.5f}, {L"abc", 0.0f}, {L"", 0.0f}, {L"1e2", 100.0f},
    };
    // Parsing skips leading blanks, stops at the first character that cannot continue a number,
    // accepts exponent form and yields 0 when no number starts the text.
    for (const auto& [text, value] : floats) EXPECT_FLOAT_EQ(crt_tool::wstring_to_float(text), value);
    const std::vector<std::pair<std::wstring, long>> longs = {
        {L"42", 42}, {L"  -17 apples", -17}, {L"0x10", 0}, {L"x", 0}, {L"007", 7},
    };
    // Only base 10 is read: "0x10" stops after the 0 and gives 0, and the leading zeros in "007"
    // do not switch to octal.
    for (const auto& [text, value] : longs) EXPECT_EQ(crt_tool::wstring_to_long(text), value);

    std::wstring untouched = L"keep";
    // For this input the call returns 0 and leaves the output string as it was.
    EXPECT_EQ(crt_tool::utf8_to_unicode("abc", untouched), 0);
    EXPECT_EQ(untouched, L"keep");
}

}  // namespace
