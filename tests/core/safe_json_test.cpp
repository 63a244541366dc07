/*
 * Checks safe_json's helpers, which read a string or an int from nested JSON objects by one to
 * three keys without changing the document. The kDoc fixture mixes string, number, null, array and
 * nested-object members so that each case hits one rule. A missing or null level yields a default,
 * and a non-string leaf yields the empty string or -1. A level that is an array, number or string
 * raises the library's LogicError.
 */
#include "core/safe_json.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The "info" strings are shaped to probe number parsing: a leading space with trailing letters,
// empty, a non-number, a negative and a value beyond int range.
const char* const kDoc = R"({
  "code": "42",
  "n": 42,
  "info": {"code": "42", "spaced": " 7x", "empty": "", "word": "abc", "num": 42,
           "neg": "-15", "huge": "99999999999", "null": null,
           "deep": {"name": "station", "num": 1}},
  "list": ["a"],
  "nothing": null
})";

Json::Value doc() {
    Json::Value v;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(kDoc);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &v, &errors)) << errors;
    return v;
}

TEST(SafeJson, IntFieldReadsLikeAtoiAndMinusOneWhenAbsent) {
    const struct {
        const char* k1;
        const char* k2;
        int expected;
    } cases[] = {
        {"info", "code", 42},    {"info", "spaced", 7},        {"info", "empty", -1}, {"info", "word", 0},
        {"info", "num", -1},  // a JSON number is not a string
        {"info", "neg", -15},    {"info", "huge", 2147483647}, {"info", "null", -1},  {"info", "missing", -1},
        {"missing", "code", -1}, {"nothing", "code", -1},  // null level: absent, not an error
    };
    // Worked cases: " 7x" gives 7, skipping the space and stopping at 'x'. "abc" gives 0, but ""
    // gives -1, as if absent. "99999999999" clamps to 2147483647. The JSON number 42 gives -1
    // because only strings are parsed.
    const Json::Value d = doc();
    for (const auto& c : cases) {
        EXPECT_EQ(safe_json::get_int_filed(d, c.k1, c.k2), c.expected) << c.k1 << "/" << c.k2;
    }
}

TEST(SafeJson, StringFieldAtEveryDepth) {
    const Json::Value d = doc();
    const struct {
        std::vector<std::string> keys;
        std::string expected;
    } cases[] = {
        {{"code"}, "42"},
        {{"n"}, ""},  // a number gives the empty string
        {{"info"}, ""},
        {{"missing"}, ""},
        {{"info", "spaced"}, " 7x"},
        {{"info", "num"}, ""},
        {{"info", "missing"}, ""},
        {{"missing", "code"}, ""},
        {{"info", "deep", "name"}, "station"},
        {{"info", "deep", "num"}, ""},
        {{"info", "deep", "missing"}, ""},
        {{"info", "missing", "name"}, ""},
    };
    for (const auto& c : cases) {
        std::string got;
        // The key count picks the one-, two- or three-key overload. The default branch covers the
        // three-key cases.
        switch (c.keys.size()) {
            case 1:
                got = safe_json::get_string_filed(d, c.keys[0]);
                break;
            case 2:
                got = safe_json::get_string_filed(d, c.keys[0], c.keys[1]);
                break;
            default:
                got = safe_json::get_string_filed(d, c.keys[0], c.keys[1], c.keys[2]);
                break;
        }
        EXPECT_EQ(got, c.expected) << c.keys.front() << " depth " << c.keys.size();
    }
    // Nothing was created on the way.
    EXPECT_EQ(d, doc());
}

TEST(SafeJson, LevelThatIsNeitherObjectNorNullRaises) {
    const Json::Value d = doc();
    // The test expects a throw whenever a level that must be looked into is a number, an array or
    // a string, including a top-level Json::Value(3).
    EXPECT_THROW(safe_json::get_string_filed(d, "n", "x"), Json::LogicError);
    EXPECT_THROW(safe_json::get_int_filed(d, "list", "x"), Json::LogicError);
    EXPECT_THROW(safe_json::get_string_filed(d, "code", "x", "y"), Json::LogicError);
    EXPECT_THROW(safe_json::get_string_filed(Json::Value(3), "x"), Json::LogicError);
}

}  // namespace
