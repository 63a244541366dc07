/*
 * Checks base_value, a Json::Value record read and written through typed calls keyed by member
 * name. The parse helper builds expected JSON from literal text. present_reads runs every typed
 * read at once to show that an absent member reports false and leaves each output as it was. The
 * tests cover fresh null records, replacing members, scalar and list conversions, whole copies
 * between records, clear and remove, member order in styled text, and the JSON library type errors
 * that reach the caller.
 */
#include "core/base_value.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <list>
#include <sstream>
#include <string>
#include <vector>

namespace {

Json::Value parse(const std::string& text) {
    Json::Value v;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    // EXPECT is used rather than ASSERT because gtest's ASSERT macros can only appear in functions
    // returning void. A malformed literal therefore fails the test with the reader's error text,
    // and the helper still returns.
    EXPECT_TRUE(Json::parseFromStream(builder, in, &v, &errors)) << errors;
    return v;
}

// Runs every typed read against `r` for member `key`; returns how many
// reported the member present. Outputs start from sentinels so a read that
// writes while reporting false is caught.
int present_reads(const base_value& r, const std::string& key) {
    bool b = true;
    int i = 77;
    unsigned u = 77;
    double d = 7.5;
    std::string s = "keep";
    std::list<std::string> sl{"keep"};
    std::vector<std::string> sa{"keep"};
    std::list<int> il{77};
    std::vector<unsigned> ua{77};
    base_value o(Json::Value("keep"));
    Json::Value j("keep");
    // Each read returns bool, which promotes to int in the sum, so found counts the reads that
    // reported the member. For example, a record holding only "id" gives 0 for "user".
    const int found = r.read_bool_value(key, b) + r.read_int_value(key, i) + r.read_uint_value(key, u) +
                      r.read_double_value(key, d) + r.read_string_value(key, s) + r.read_string_list_value(key, sl) +
                      r.read_string_array_value(key, sa) + r.read_int_list_value(key, il) +
                      r.read_uint_array_value(key, ua) + r.read_object_value(key, o) + r.read_json_value(key, j);
    // Sentinels are checked only when every read said absent; a read that found the member may
    // legitimately have overwritten its output.
    if (found == 0) {
        EXPECT_TRUE(b);
        EXPECT_EQ(i, 77);
        EXPECT_EQ(u, 77u);
        EXPECT_EQ(d, 7.5);
        EXPECT_EQ(s, "keep");
        EXPECT_EQ(sl, std::list<std::string>{"keep"});
        EXPECT_EQ(sa, std::vector<std::string>{"keep"});
        EXPECT_EQ(il, std::list<int>{77});
        EXPECT_EQ(ua, std::vector<unsigned>{77});
        EXPECT_EQ(o.json_value(), Json::Value("keep"));
        EXPECT_EQ(j, Json::Value("keep"));
    }
    return found;
}

TEST(BaseValue, FreshRecordReadsNothingAndCreatesNothing) {
    base_value r;
    EXPECT_EQ(present_reads(r, "id"), 0);
    // The record stays null after the reads and after removing a missing member, so neither turns
    // it into an empty object. A null record prints as the bare word null and a newline.
    EXPECT_TRUE(r.json_value().isNull());
    EXPECT_TRUE(r.remove_value("id").isNull());
    EXPECT_TRUE(r.json_value().isNull());
    EXPECT_EQ(r.styled_string(), "null\n");

    // The same holds for an absent member of an object.
    r.write_int_value("id", 1);
    // After the write the record is an object with one member. Its size staying 1 shows that
    // reading an absent member creates nothing.
    EXPECT_EQ(present_reads(r, "user"), 0);
    EXPECT_EQ(r.json_value().size(), 1u);
}

TEST(BaseValue, WritingIdMakesAnObjectAndRewritingReplaces) {
    base_value r;
    r.write_int_value("id", 1);
    // The first write turns the null record into an object holding just that member.
    EXPECT_EQ(r.json_value(), parse(R"({"id":1})"));
    r.write_int_value("id", 513);
    EXPECT_EQ(r.json_value(), parse(R"({"id":513})"));
    // A write of another form replaces the earlier value whatever its form.
    r.write_string_value("id", "x");
    EXPECT_EQ(r.json_value(), parse(R"({"id":"x"})"));
}

TEST(BaseValue, ScalarsRoundTripAndConvertAsTheSystemRelies) {
    base_value r;
    r.write_bool_value("yes", true);
    r.write_bool_value("no", false);
    r.write_int_value("neg", -42);
    r.write_uint_value("big", 4000000000u);
    r.write_double_value("half", 0.5);
    // Non-ASCII bytes must come back unchanged through a string write and read.
    r.write_string_value("text", "caf\xc3\xa9");
    r.write_json_value("nothing", Json::Value());

    int i = 0;
    ASSERT_TRUE(r.read_int_value("yes", i));
    EXPECT_EQ(i, 1);  // the save-account "remember" flag
    ASSERT_TRUE(r.read_int_value("no", i));
    EXPECT_EQ(i, 0);
    ASSERT_TRUE(r.read_int_value("neg", i));
    EXPECT_EQ(i, -42);
    // 4000000000 exceeds int's maximum of 2147483647 on a 32-bit int, so it only round-trips
    // through the unsigned path.
    unsigned u = 0;
    ASSERT_TRUE(r.read_uint_value("big", u));
    EXPECT_EQ(u, 4000000000u);
    double d = 0;
    ASSERT_TRUE(r.read_double_value("half", d));
    EXPECT_EQ(d, 0.5);
    std::string s;
    ASSERT_TRUE(r.read_string_value("text", s));
    EXPECT_EQ(s, "caf\xc3\xa9");
    bool b = true;
    ASSERT_TRUE(r.read_bool_value("no", b));
    EXPECT_FALSE(b);

    // null reads as 0, false and the empty string.
    i = 5;
    s = "x";
    b = true;
    // A stored null still counts as present. The reads report true and write the zero value of
    // each type.
    ASSERT_TRUE(r.read_int_value("nothing", i));
    ASSERT_TRUE(r.read_string_value("nothing", s));
    ASSERT_TRUE(r.read_bool_value("nothing", b));
    EXPECT_EQ(i, 0);
    EXPECT_EQ(s, "");
    EXPECT_FALSE(b);

    // JSON forms as stored.
    EXPECT_TRUE(r.json_value()["yes"].isBool());
    EXPECT_TRUE(r.json_value()["neg"].isInt());
    EXPECT_EQ(r.json_value()["big"].type(), Json::uintValue);
    EXPECT_EQ(r.json_value()["half"].type(), Json::realValue);
}

TEST(BaseValue, ListsAndArraysShareOneFormAndKeepOrder) {
    base_value r;
    r.write_int_list_value("ints", {3, 1, 2});
    r.write_string_list_value("names", {"b", "a"});
    r.write_string_array_value("more", {"z", "y", "x"});
    r.write_uint_array_value("ids", {7u, 4000000000u});
    r.write_string_list_value("empty", {});
    r.write_int_value("single", 5);

    EXPECT_EQ(r.json_value()["ints"], parse("[3,1,2]"));
    // An empty list written to a new key leaves the member null rather than an empty array.
    EXPECT_TRUE(r.json_value()["empty"].isNull());

    std::list<int> ints;
    ASSERT_TRUE(r.read_int_list_value("ints", ints));
    EXPECT_EQ(ints, (std::list<int>{3, 1, 2}));
    std::vector<std::string> names;
    // Members written as lists read back as vectors and the reverse, because both forms store one
    // JSON array.
    ASSERT_TRUE(r.read_string_array_value("names", names));
    EXPECT_EQ(names, (std::vector<std::string>{"b", "a"}));
    std::list<std::string> more;
    ASSERT_TRUE(r.read_string_list_value("more", more));
    EXPECT_EQ(more, (std::list<std::string>{"z", "y", "x"}));
    std::vector<unsigned> ids;
    ASSERT_TRUE(r.read_uint_array_value("ids", ids));
    EXPECT_EQ(ids, (std::vector<unsigned>{7u, 4000000000u}));

    // Empty list on a new key, and a list read of a scalar: true, empty.
    std::vector<std::string> empty{"stale"};
    // The stale element is cleared even though the member is null.
    ASSERT_TRUE(r.read_string_array_value("empty", empty));
    EXPECT_TRUE(empty.empty());
    std::list<int> from_scalar{9};
    // A scalar member gives true and an empty output, not a one-element list.
    ASSERT_TRUE(r.read_int_list_value("single", from_scalar));
    EXPECT_TRUE(from_scalar.empty());

    // Rewriting with fewer or no elements empties the old array first.
    r.write_int_list_value("ints", {8});
    EXPECT_EQ(r.json_value()["ints"], parse("[8]"));
    // An existing array rewritten with no elements becomes [], unlike the new "empty" key above,
    // which stayed null.
    r.write_int_list_value("ints", {});
    EXPECT_EQ(r.json_value()["ints"], parse("[]"));
}

TEST(BaseValue, ObjectsAreCopiedWholeAndRecordsNeverShare) {
    base_value inner;
    inner.write_string_value("desc", "Login...");
    base_value outer;
    outer.write_object_value("inner", inner);
    // Changing inner after the write must not reach outer, which holds its own copy.
    inner.write_string_value("desc", "changed");

    base_value out;
    ASSERT_TRUE(outer.read_object_value("inner", out));
    EXPECT_EQ(out.json_value(), parse(R"({"desc":"Login..."})"));

    // Copy construction and assignment both give independent records. Writing to one and clearing
    // the other leave outer with its single "inner" member.
    base_value copy = outer;
    base_value assigned;
    assigned = outer;
    copy.write_int_value("id", 1);
    assigned.clear();
    EXPECT_FALSE(outer.json_value().isMember("id"));
    EXPECT_EQ(outer.json_value().size(), 1u);

    base_value from_json(parse(R"({"a":[1,2]})"));
    Json::Value taken;
    ASSERT_TRUE(from_json.read_json_value("a", taken));
    // read_json_value hands out a copy, so appending to it leaves the stored array at two
    // elements.
    taken.append(3);
    EXPECT_EQ(from_json.json_value()["a"].size(), 2u);
}

TEST(BaseValue, ClearRemoveAndStyledText) {
    base_value r;
    r.write_int_value("id", 1);
    // Clear empties an object but keeps it an object. On a null record (below) it leaves null.
    r.clear();
    EXPECT_TRUE(r.json_value().isObject());
    EXPECT_EQ(r.json_value().size(), 0u);

    base_value null_record;
    null_record.clear();
    EXPECT_TRUE(null_record.json_value().isNull());

    r.write_string_value("b", "2");
    r.write_int_value("a", 1);
    EXPECT_EQ(r.remove_value("b"), Json::Value("2"));
    // Removing a member that is already gone returns null and changes nothing.
    EXPECT_TRUE(r.remove_value("b").isNull());
    EXPECT_EQ(r.json_value(), parse(R"({"a":1})"));

    // Members print in byte-wise name order, whatever the write order.
    base_value order;
    order.write_int_value("zeta", 1);
    order.write_int_value("Zeta", 2);
    order.write_int_value("alpha", 3);
    const std::string text = order.styled_string();
    // Byte-wise order puts uppercase 'Z' (0x5A) before lowercase 'a' (0x61), which comes before
    // 'z'.
    EXPECT_LT(text.find("\"Zeta\""), text.find("\"alpha\""));
    EXPECT_LT(text.find("\"alpha\""), text.find("\"zeta\""));
    // The styled text parses back to the same value.
    EXPECT_EQ(parse(text), order.json_value());

    // copy_value replaces the whole record, even with a non-object such as an array.
    order.copy_value(parse("[1]"));
    EXPECT_EQ(order.json_value(), parse("[1]"));
}

// The JSON library's type errors reach the caller; outputs keep their value.
TEST(BaseValue, LibraryTypeErrorsReachTheCaller) {
    base_value r(parse(R"({"s":"abc","o":{"k":1},"mixed":["a","b",{"k":1},"d"]})"));

    int i = 11;
    // A string member read as int throws, and i keeps 11.
    EXPECT_THROW(r.read_int_value("s", i), Json::LogicError);
    EXPECT_EQ(i, 11);
    std::string s = "old";
    EXPECT_THROW(r.read_string_value("o", s), Json::LogicError);
    EXPECT_EQ(s, "old");

    std::vector<std::string> partial;
    EXPECT_THROW(r.read_string_array_value("mixed", partial), Json::LogicError);
    // Elements before the failing one stay in the output. Here "a" and "b" remain when the object
    // at index 2 throws.
    EXPECT_EQ(partial, (std::vector<std::string>{"a", "b"}));

    std::list<int> from_object;
    // An object member read as a list throws, whereas a scalar gave an empty list.
    EXPECT_THROW(r.read_int_list_value("o", from_object), Json::LogicError);

    // A list write to a member holding a scalar.
    EXPECT_THROW(r.write_int_list_value("s", {1}), Json::LogicError);

    // Member access and clear on a record that is not an object.
    base_value number(Json::Value(5));
    // A record holding the number 5 has no members. Read, write and clear all throw.
    EXPECT_THROW(number.read_int_value("id", i), Json::LogicError);
    EXPECT_THROW(number.write_int_value("id", 1), Json::LogicError);
    EXPECT_THROW(number.clear(), Json::LogicError);
}

}  // namespace
