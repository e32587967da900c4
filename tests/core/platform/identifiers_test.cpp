/*
 * Checks SHA-256 digests, UUID text handling and hex digit helpers against fixed values and by
 * round trips. UUIDs go from random or hand-written text through parse and back to text and raw
 * bytes, while the hex tests write a byte and read it back from its two digits. The tests share no
 * state and can run in any order.
 */
#include "platform/Hex.h"
#include "platform/Sha256.h"
#include "platform/Uuid.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string_view>
#include <unordered_set>

using namespace norvane;

TEST(Sha256, KnownDigests)
{
    EXPECT_EQ(
        Sha256::hexDigest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256::hexDigest("abc"),
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256::hexDigest("/p/a.jpg|900|1500|360"),
        Sha256::hexDigest(std::string("/p/a.jpg|900|1500|360")));
    // The raw bytes stand in the same order as the hex text: "ba" opens the digest above and "ad"
    // closes it.
    auto raw = Sha256::digest("abc");
    EXPECT_EQ(raw[0], 0xBA);
    EXPECT_EQ(raw[31], 0xAD);
    // The explicit length keeps the NUL and the b; built from the literal alone, the string would
    // end at "a" and both digests would match.
    EXPECT_NE(Sha256::hexDigest(std::string("a\0b", 3)), Sha256::hexDigest("a"));
}

TEST(Uuid, RandomIsVersion4AndRoundTrips)
{
    std::unordered_set<Uuid> seen;
    for (int i = 0; i < 200; ++i) {
        Uuid uuid = Uuid::random();
        std::string text = uuid.uuidString();
        ASSERT_EQ(text.size(), 36u);
        // Index 14 opens the third group, which holds the version digit. Index 19 opens the
        // fourth, where the variant bits 10xx leave just 8, 9, A or B.
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
        EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos) << text;
        EXPECT_EQ(Uuid::parse(text), uuid);
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(Uuid, ParseTable)
{
    const std::string canonical = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    struct Case {
        std::string text;
        bool valid;
    };
    // Four of the refused texts still have 36 characters (moved hyphen, G, leading space, plus
    // sign), so checking the length is not enough.
    const Case cases[] = {
        { canonical, true },
        { "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", true },
        { "e621E1F8-c36c-495A-93fc-0C247A3E6E5F", true },
        { "00000000-0000-0000-0000-000000000000", true },
        { "E621E1F8C36C495A93FC0C247A3E6E5F", false },
        { "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}", false },
        { "E621E1F8-C36C-495A-93FC-0C247A3E6E5", false },
        { "E621E1F8-C36C-495A-93FC-0C247A3E6E5FF", false },
        { "E621E1F-8C36C-495A-93FC-0C247A3E6E5F", false },
        { "E621E1F8-C36C-495A-93FC-0C247A3E6E5G", false },
        { " E621E1F8-C36C-495A-93FC-0C247A3E6E5", false },
        { "E621E1F8+C36C-495A-93FC-0C247A3E6E5F", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Uuid::parse(c.text).has_value(), c.valid) << c.text;
    auto parsed = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->uuidString(), canonical);
    EXPECT_EQ(parsed->bytes[0], 0xE6);
    EXPECT_EQ(parsed->bytes[15], 0x5F);
}

TEST(Hex, DigitsAtTheEdgesOfEachRange)
{
    for (int value = 0; value < 16; ++value) {
        EXPECT_EQ(hex::digitValue("0123456789abcdef"[value]), value);
        EXPECT_EQ(hex::digitValue("0123456789ABCDEF"[value]), value);
    }
    // The neighbours of each range, a space, NUL and a byte above ASCII.
    for (char c : std::string_view("/:@G`g \0\xff", 9))
        EXPECT_EQ(hex::digitValue(c), -1) << int(static_cast<unsigned char>(c));
    EXPECT_EQ(hex::byteValue('e', 'F'), 0xEF);
    // One bad digit spoils the pair. The result has to be wider than a byte, so that -1 stays
    // distinct from 0xFF.
    EXPECT_EQ(hex::byteValue('g', '0'), -1);
    EXPECT_EQ(hex::byteValue('0', 'g'), -1);
}

TEST(Hex, EveryByteReadsBackInBothCases)
{
    for (int byte = 0; byte < 256; ++byte) {
        for (auto letters : { hex::Letters::lower, hex::Letters::upper }) {
            std::string text;
            hex::appendByte(text, static_cast<uint8_t>(byte), letters);
            ASSERT_EQ(text.size(), 2u);
            EXPECT_EQ(hex::byteValue(text[0], text[1]), byte) << text;
            const bool upper = letters == hex::Letters::upper;
            // Decimal digits have no case and pass either way. The cast matters because the cctype
            // functions are undefined for negative char values.
            for (char c : text)
                EXPECT_FALSE(upper ? std::islower(static_cast<unsigned char>(c))
                                   : std::isupper(static_cast<unsigned char>(c)))
                    << text;
        }
    }
}
