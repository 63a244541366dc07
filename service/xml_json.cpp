#include "service/xml_json.h"

#include <json/reader.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kErrDataLine = "err data!!\n";
constexpr const char* kTextMember = "#text";

// Deepest element nesting a reply may have. RapidXML's parser, the conversion
// below and jsoncpp's reader each recurse once per level, and jsoncpp throws
// past 1000 levels (every XML level can become two JSON levels: an array of
// objects), so a reply nested deeper would end the process. Real replies are
// a handful of levels deep.
constexpr std::size_t kMaxNesting = 256;
constexpr const char* kTooDeepError = "XML nested too deeply";

using xml_node = rapidxml::xml_node<char>;
using json_value = rapidjson::Value;
using json_allocator = rapidjson::Document::AllocatorType;

json_value text_of(const xml_node* node, json_allocator& alloc) {
    return json_value(node->value(), static_cast<rapidjson::SizeType>(node->value_size()), alloc);
}

bool is_text(const xml_node* node) {
    return node->type() == rapidxml::node_data || node->type() == rapidxml::node_cdata;
}

// Only a plain text child (not CDATA) lets an element collapse to its text.
bool has_single_data_child(const xml_node* node) {
    const xml_node* child = node->first_node();
    return child != nullptr && child->next_sibling() == nullptr && child->type() == rapidxml::node_data;
}

// Adds one converted child under `name`. A repeated name turns the member
// into an array that moves to the end of the object; RapidJSON's member
// removal fills the freed place with the object's last member, which is the
// order reply readers have always seen.
void add_member(json_value& object, const char* name, std::size_t name_size, json_value&& value,
                json_allocator& alloc) {
    json_value key_ref(rapidjson::StringRef(name, static_cast<rapidjson::SizeType>(name_size)));
    auto found = object.FindMember(key_ref);
    // Compared with the const end: RapidJSON's iterator has only a const
    // operator==, which C++20 otherwise finds both ways round.
    if (found == static_cast<const json_value&>(object).MemberEnd()) {
        object.AddMember(json_value(name, static_cast<rapidjson::SizeType>(name_size), alloc), value, alloc);
        return;
    }
    json_value array;
    if (found->value.IsArray()) {
        array = found->value;  // RapidJSON assignment moves
        array.PushBack(value, alloc);
    } else {
        array.SetArray();
        array.PushBack(found->value, alloc);
        array.PushBack(value, alloc);
    }
    object.RemoveMember(found);
    object.AddMember(json_value(name, static_cast<rapidjson::SizeType>(name_size), alloc), array, alloc);
}

bool is_xml_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
// Characters of element and attribute names as RapidXML reads them.
bool is_name_char(char c) {
    return c != '\0' && !is_xml_space(c) && std::strchr("/>?", c) == nullptr;
}
bool is_attribute_name_char(char c) {
    return c != '\0' && !is_xml_space(c) && std::strchr("/<>=?!", c) == nullptr;
}

void skip_spaces(const char*& p) {
    while (is_xml_space(*p)) ++p;
}

// Moves `p` past the first `mark` at or after it, or to the terminator.
void skip_past(const char*& p, const char* mark) {
    const char* found = std::strstr(p, mark);
    p = found != nullptr ? found + std::strlen(mark) : p + std::strlen(p);
}

// True when RapidXML's default parse of `p` (up to its terminator, where the
// parser stops too) would nest elements deeper than `limit`. The scan reads
// tags, comments, CDATA, declarations and DOCTYPE as the parser reads them,
// so the count is exact; where the parser would throw, the scan stops and
// leaves the refusal to it.
bool nesting_exceeds(const char* p, std::size_t limit) {
    // Byte by byte: each test stops at the terminator of a shorter text.
    if (p[0] == '\xEF' && p[1] == '\xBB' && p[2] == '\xBF') p += 3;
    std::size_t depth = 0;
    while (*p != '\0') {
        if (*p != '<') {
            if (depth == 0 && !is_xml_space(*p)) return false;  // text outside the root
            ++p;
            continue;
        }
        ++p;
        if (*p == '/') {  // end tag
            if (depth == 0) return false;
            for (++p; is_name_char(*p); ++p) {
            }
            skip_spaces(p);
            if (*p != '>') return false;
            ++p;
            --depth;
        } else if (*p == '?') {
            skip_past(++p, "?>");
        } else if (std::strncmp(p, "!--", 3) == 0) {
            skip_past(p += 3, "-->");
        } else if (std::strncmp(p, "![CDATA[", 8) == 0) {
            skip_past(p += 8, "]]>");
        } else if (std::strncmp(p, "!DOCTYPE", 8) == 0 && is_xml_space(p[8])) {
            // To the first '>' outside square brackets, which may nest.
            int brackets = 0;
            for (p += 9; *p != '\0' && (brackets > 0 || *p != '>'); ++p) {
                if (*p == '[')
                    ++brackets;
                else if (*p == ']' && brackets > 0)
                    --brackets;
            }
            if (*p != '\0') ++p;
        } else if (*p == '!') {
            skip_past(p, ">");
        } else {  // start tag: name, attributes, then "/>" or ">"
            const char* name = p;
            while (is_name_char(*p)) ++p;
            if (p == name) return false;
            skip_spaces(p);
            while (is_attribute_name_char(*p)) {
                while (is_attribute_name_char(*p)) ++p;
                skip_spaces(p);
                if (*p != '=') return false;
                ++p;
                skip_spaces(p);
                const char quote = *p;
                if (quote != '"' && quote != '\'') return false;
                for (++p; *p != '\0' && *p != quote; ++p) {
                }
                if (*p != quote) return false;
                ++p;
                skip_spaces(p);
            }
            if (p[0] == '/' && p[1] == '>') {
                p += 2;
            } else if (*p == '>') {
                ++p;
                if (++depth > limit) return true;
            } else {
                return false;
            }
        }
    }
    return false;
}

json_value convert(const xml_node* node, json_allocator& alloc);

void add_children(json_value& object, const xml_node* node, json_allocator& alloc) {
    for (const xml_node* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() == rapidxml::node_element) {
            add_member(object, child->name(), child->name_size(), convert(child, alloc), alloc);
        } else if (is_text(child)) {
            add_member(object, kTextMember, 5, text_of(child, alloc), alloc);
        } else {
            // Declarations, comments and the like are not produced by the parser's
            // default options; should one appear it becomes an empty object.
            add_member(object, child->name(), child->name_size(), convert(child, alloc), alloc);
        }
    }
}

json_value convert(const xml_node* node, json_allocator& alloc) {
    if (is_text(node)) return text_of(node, alloc);
    if (node->type() != rapidxml::node_element) {
        std::printf("%s", kErrDataLine);
        return json_value(rapidjson::kObjectType);
    }
    if (node->first_attribute() != nullptr) {
        json_value object(rapidjson::kObjectType);
        if (has_single_data_child(node)) {
            json_value text = text_of(node->first_node(), alloc);
            object.AddMember(rapidjson::StringRef(kTextMember), text, alloc);
        }
        for (const auto* attr = node->first_attribute(); attr != nullptr; attr = attr->next_attribute()) {
            std::string key = "@";
            key.append(attr->name(), attr->name_size());
            add_member(object, key.data(), key.size(),
                       json_value(attr->value(), static_cast<rapidjson::SizeType>(attr->value_size()), alloc), alloc);
        }
        if (!has_single_data_child(node)) add_children(object, node, alloc);
        return object;
    }
    if (node->first_node() == nullptr) return json_value();  // null
    if (has_single_data_child(node)) return text_of(node->first_node(), alloc);
    json_value object(rapidjson::kObjectType);
    add_children(object, node, alloc);
    return object;
}

}  // namespace

bool xml_to_json_text(const std::string& xml, std::string& json, std::string& error) {
    // RapidXML parses in place and needs a terminated, writable copy.
    std::vector<char> buffer(xml.begin(), xml.end());
    buffer.push_back('\0');
    if (nesting_exceeds(buffer.data(), kMaxNesting)) {
        error = kTooDeepError;
        return false;
    }
    rapidxml::xml_document<char> xml_doc;
    try {
        xml_doc.parse<rapidxml::parse_default>(buffer.data());
    } catch (const rapidxml::parse_error& e) {
        error = e.what();
        return false;
    }

    rapidjson::Document json_doc;
    json_doc.SetObject();
    add_children(json_doc, &xml_doc, json_doc.GetAllocator());

    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    json_doc.Accept(writer);
    json.assign(out.GetString(), out.GetSize());
    return true;
}

bool xml_to_json(const std::string& xml, Json::Value& result, std::string& error) {
    std::string text;
    if (!xml_to_json_text(xml, text, error)) return false;
    Json::Value parsed;
    Json::Reader reader;
    if (!reader.parse(text, parsed)) {
        error = reader.getFormattedErrorMessages();
        return false;
    }
    result = std::move(parsed);
    return true;
}
