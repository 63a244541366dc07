/*
 * Tests xml_to_json_text, which returns compact JSON text, and xml_to_json, which fills a
 * Json::Value. Attributes become "@name" members placed before children, and text becomes "#text"
 * when it sits next to other members. Repeated elements become arrays moved after the other
 * members, and an empty element becomes null. Every value stays a string, with entities decoded.
 * Malformed or too deeply nested XML returns false with the parser's message, and the output is
 * left as it was.
 */
#include "service/xml_json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each case is an XML reply and the compact JSON text it becomes, member
// order included.
TEST(XmlJsonTest, ConvertsByTheRules) {
    // Each entry has a label for failure messages, an XML input and the exact JSON text expected.
    struct conversion {
        const char* what;
        const char* xml;
        const char* json;
    };
    // Worked example for the second case: the order a, item, b, c becomes a, c, b, item. When
    // "item" becomes an array it moves to the end, and c, the last member, moves into the place it
    // left.
    const conversion cases[] = {
        {"a repeated element becomes an array at the end", "<r><item>1</item><n>x</n><item>2</item></r>",
         R"({"r":{"n":"x","item":["1","2"]}})"},
        {"the last member takes the freed place", "<r><a>1</a><item>i</item><b>2</b><c>3</c><item>j</item></r>",
         R"({"r":{"a":"1","c":"3","b":"2","item":["i","j"]}})"},
        {"a third repeat appends", "<r><i>1</i><i>2</i><x/><i>3</i></r>", R"({"r":{"x":null,"i":["1","2","3"]}})"},
        {"attribute and text", R"(<e x="1">v</e>)", R"({"e":{"#text":"v","@x":"1"}})"},
        {"attributes come before children", R"(<s id="7" k="v"><n>a</n><n>b</n></s>)",
         R"({"s":{"@id":"7","@k":"v","n":["a","b"]}})"},
        {"attributes only", R"(<s id="7"/>)", R"({"s":{"@id":"7"}})"},
        {"empty element is null", "<r><e/><f></f></r>", R"({"r":{"e":null,"f":null}})"},
        {"mixed content keeps #text", "<p>t<b>u</b>w</p>", R"({"p":{"b":"u","#text":["t","w"]}})"},
        {"CDATA alone is a #text member", "<r><![CDATA[a<b]]></r>", R"({"r":{"#text":"a<b"}})"},
        {"repeated objects", "<r><s><n>a</n></s><s><n>b</n></s></r>", R"({"r":{"s":[{"n":"a"},{"n":"b"}]}})"},
        {"values stay text, entities decoded", "<r><n>42</n><t>a &amp; b</t><y>true</y></r>",
         R"({"r":{"n":"42","t":"a & b","y":"true"}})"},
        {"layout white space and the declaration vanish",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n  <a>1</a>\n  <b>2</b>\n</r>\n",
         R"({"r":{"a":"1","b":"2"}})"},
        {"text keeps its own blanks", "<r> a b </r>", R"({"r":" a b "})"},
        {"quotes and controls are escaped", "<r>\"q\"\t</r>", R"({"r":"\"q\"\t"})"},
    };
    for (const conversion& c : cases) {
        std::string json;
        std::string error;
        // Prints the label and the parser's error if the conversion fails.
        EXPECT_TRUE(xml_to_json_text(c.xml, json, error)) << c.what << ": " << error;
        EXPECT_EQ(json, c.json) << c.what;
    }
}

TEST(XmlJsonTest, MalformedXmlIsRejectedWithTheParsersMessage) {
    // The inputs are a mismatched close tag, text with no element, an unclosed element and an
    // unquoted attribute value.
    for (const char* bad : {"<r><a></r>", "plain text", "<r>", "<r a=1/>"}) {
        // The sentinel shows that a failure leaves the output string unwritten.
        std::string json = "untouched";
        std::string error;
        EXPECT_FALSE(xml_to_json_text(bad, json, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
        EXPECT_EQ(json, "untouched") << bad;
    }
    // The same holds for the Json::Value form: an existing member survives a failed conversion.
    Json::Value result(Json::objectValue);
    result["keep"] = "me";
    std::string error;
    EXPECT_FALSE(xml_to_json("<r><a></r>", result, error));
    EXPECT_EQ(result["keep"].asString(), "me");
}

TEST(XmlJsonTest, ReadsIntoAJsonObject) {
    Json::Value result;
    std::string error;
    ASSERT_TRUE(xml_to_json(R"(<login><Session_ID>abc</Session_ID><user id="3">ann</user></login>)", result, error));
    EXPECT_EQ(result["login"]["Session_ID"].asString(), "abc");
    EXPECT_EQ(result["login"]["user"]["#text"].asString(), "ann");
    EXPECT_EQ(result["login"]["user"]["@id"].asString(), "3");
}

}  // namespace

namespace {

// Writes every opening tag and then every closing tag; for example, nested(2) gives
// "<a><a></a></a>".
std::string nested(std::size_t levels, const std::string& open = "<a>", const std::string& close = "</a>") {
    std::string xml;
    for (std::size_t i = 0; i < levels; ++i) xml += open;
    for (std::size_t i = 0; i < levels; ++i) xml += close;
    return xml;
}

// A reply nested deeper than any real one is refused like malformed XML
// instead of overflowing the parser's stack or making jsoncpp throw; what
// the parser merely skips (comments, CDATA, DOCTYPE, attribute values) or
// refuses on its own does not count as nesting.
TEST(XmlJsonTest, DeepNestingIsRefusedNotFatal) {
    // Each filler puts 300 or 600 would-be tags where the parser does not count them as depth, so
    // the matching cases are accepted.
    const std::string comment_full_of_tags = "<r><!--" + nested(300) + "--></r>";
    const std::string cdata_full_of_tags = "<r><![CDATA[" + std::string(600, '<') + "a>]]></r>";
    const std::string doctype_full_of_tags = "<!DOCTYPE r [" + nested(300) + "]><r/>";
    const std::string value_full_of_tags = "<r v=\"" + std::string(600, '<') + "\"/>";
    std::string many_siblings = "<r>";
    // 2000 siblings at depth two show that the limit is on depth, not on element count.
    for (int i = 0; i < 2000; ++i) many_siblings += "<b><c/></b>";
    many_siblings += "</r>";
    const struct {
        const char* what;
        std::string xml;
        bool accepted;
    } cases[] = {
        {"256 levels", nested(256), true},
        {"257 levels", nested(257), false},
        {"1001 levels (past jsoncpp's limit)", nested(1001), false},
        {"200000 levels (past the stack)", nested(200000), false},
        {"deep repeated children (arrays double the JSON depth)", nested(256, "<a><x/>", "</a>"), true},
        {"quotes in names are not attribute values", nested(600, "<a\">", "</a\">"), false},
        {"tags inside a comment", comment_full_of_tags, true},
        {"tags inside CDATA", cdata_full_of_tags, true},
        {"tags inside a DOCTYPE subset", doctype_full_of_tags, true},
        {"tags inside an attribute value", value_full_of_tags, true},
        {"thousands of siblings", many_siblings, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string json = "untouched";
        std::string error;
        // Both entry points must agree on every case.
        EXPECT_EQ(xml_to_json_text(c.xml, json, error), c.accepted) << error;
        Json::Value result;
        EXPECT_EQ(xml_to_json(c.xml, result, error), c.accepted);
        // A refused case must set an error and leave the text output untouched.
        if (!c.accepted) {
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(json, "untouched");
        }
    }
}

}  // namespace
