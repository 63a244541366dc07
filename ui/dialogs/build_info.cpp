#include "ui/dialogs/build_info.h"

#include <cstdio>
#include <cwchar>

#ifndef LM_VERSION
#error "LM_VERSION must be defined by the build (the project's version)"
#endif

namespace {
// The month is the word's position in this run of abbreviations divided by 3, plus 1.
constexpr std::string_view month_words = "JanFebMarAprMayJunJulAugSepOctNovDec";
}  // namespace

std::string product_version() {
    return LM_VERSION;
}

std::string build_date_text() {
    return __DATE__;
}

std::wstring format_build_date(std::string_view compiler_date) {
    const std::string text(compiler_date);  // sscanf needs a terminated string
    char word[4] = {};
    int day = 0, year = 0;
    std::sscanf(text.c_str(), "%3s %d %d", word, &day, &year);

    int month = 0;
    // Only a whole three-letter word at a word boundary counts ("anF" is not a month).
    const std::string_view w(word);
    if (w.size() == 3) {
        const auto at = month_words.find(w);
        if (at != std::string_view::npos && at % 3 == 0) month = static_cast<int>(at / 3) + 1;
    }

    wchar_t out[32] = {};
    std::swprintf(out, sizeof out / sizeof out[0], L"%02d/%02d/%04d", month, day, year);
    return out;
}

std::wstring format_build_date() {
    return format_build_date(build_date_text());
}
