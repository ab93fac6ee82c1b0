// kovsim's --key-at WHEN:KEYS: when each key is pressed, and what it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_at.h"

namespace {

using kovsim::parse_key_at;

TEST(KeyAt, WhenAndKeys) {
    const struct {
        const char* text;
        // The counter that WHEN does not name is expected to be 0, so output=0 leaves both at 0.
        uint64_t cycle, output;
        bool ctrl_break;
        std::string characters;
    } cases[] = {
        {R"(cycle=2000000:\x03)", 2000000, 0, false, "\x03"},
        {"output=731:ab", 0, 731, false, "ab"},
        {"output=0:a:b", 0, 0, false, "a:b"},  // the first colon ends WHEN
        {"cycle=5:ctrl-break", 5, 0, true, ""},
        {R"(cycle=5:ctrl-break\r)", 5, 0, false, "ctrl-break\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parse_key_at(c.text);
        // The error text is fetched only when the assertion fails; on a parsed result std::get of
        // the string would throw.
        ASSERT_TRUE(std::holds_alternative<std::vector<sim::TypedKey>>(parsed))
            << std::get<std::string>(parsed);
        const auto& keys = std::get<std::vector<sim::TypedKey>>(parsed);
        // A lone ctrl-break is one key without a character; with \r after it, the same text is
        // typed as 11 ordinary keys. Stopping on a wrong count keeps the index below within
        // characters.
        ASSERT_EQ(keys.size(), c.ctrl_break ? 1u : c.characters.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            // Keys of one option share their moment: both a and b of output=731:ab carry 731.
            EXPECT_EQ(keys[i].cycle, c.cycle);
            EXPECT_EQ(keys[i].output, c.output);
            EXPECT_EQ(keys[i].ctrl_break, c.ctrl_break);
            if (!c.ctrl_break) {
                EXPECT_EQ(keys[i].character, uint8_t(c.characters[i]));
            }
        }
    }
}

// The last number exceeds 64 bits.
TEST(KeyAt, MalformedTextIsRefused) {
    for (const char* text :
         {"", "x", "cycle=5", "5:a", "time=5:a", "cycle=:a", "cycle=5x:a", "cycle=-1:a",
          "output=1:", R"(output=1:\q)", "cycle=99999999999999999999:a"})
        EXPECT_TRUE(std::holds_alternative<std::string>(parse_key_at(text))) << text;
}

}  // namespace
