// SHA-256 against the digests published with the algorithm (FIPS 180-4's
// examples), fed whole and in pieces that straddle the 64-byte blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "digest/sha256.h"

namespace {

struct Case {
    std::string message;
    const char* digest;
};

std::vector<Case> published() {
    return {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the block, padding takes another.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
         "m"
         "nopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
}

TEST(Sha256, PublishedDigestsWholeAndInPieces) {
    for (const Case& c : published()) {
        EXPECT_EQ(kovtools::sha256_hex(c.message), c.digest) << c.message.size() << " bytes whole";
        // Pieces of 1, 63 and 65 bytes leave a partial block pending between calls.
        for (size_t piece : {size_t{1}, size_t{63}, size_t{65}}) {
            kovtools::Sha256 sha;
            for (size_t at = 0; at < c.message.size(); at += piece) {
                const std::string part = c.message.substr(at, piece);
                sha.update({reinterpret_cast<const uint8_t*>(part.data()), part.size()});
            }
            EXPECT_EQ(sha.hex_digest(), c.digest) << c.message.size() << " bytes in " << piece;
        }
    }
}

}  // namespace
