// kovsim's --keys escapes: each one stands for exactly one byte.
#include <gtest/gtest.h>

#include <string>

#include "c_escapes.h"

namespace {

using kovsim::decode_c_escapes;

TEST(KeyEscapes, EachEscapeIsItsByte) {
    const std::pair<const char*, std::string> cases[] = {
        {"y", "y"},
        {R"(\r\n\t\a\b\e\f\v)", "\r\n\t\a\b\x1b\f\v"},
        {R"(\\\'\"\?)", "\\'\"?"},
        {R"(\x1b\x1B\xff)", "\x1b\x1b\xff"},
        {R"(\x41B)", "AB"},    // two hex digits at most
        {R"(\x4)", "\x04"},    // one is enough
        {R"(\xag)", "\x0ag"},  // the first non-digit ends the escape
        {R"(\101\0)", std::string("A\0", 2)},
        {R"(\1011)", "A1"},  // three octal digits at most
        {R"(\377)", "\xff"},
    };
    for (const auto& [text, bytes] : cases) {
        auto decoded = decode_c_escapes(text);
        ASSERT_TRUE(decoded) << text;
        EXPECT_EQ(*decoded, bytes) << text;
    }
}

TEST(KeyEscapes, MalformedEscapesAreRefused) {
    for (const char* text : {R"(\)", R"(a\)", R"(\q)", R"(\x)", R"(\xg)", R"(\400)"})
        EXPECT_FALSE(decode_c_escapes(text)) << text;
}

}  // namespace
