#include "platform/Sha256.h"
#include "platform/Uuid.h"

#include <gtest/gtest.h>
#include <set>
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
    auto raw = Sha256::digest("abc");
    EXPECT_EQ(raw[0], 0xBA);
    EXPECT_EQ(raw[31], 0xAD);
    EXPECT_NE(Sha256::hexDigest(std::string("a\0b", 3)), Sha256::hexDigest("a"));
}

TEST(Uuid, RandomIsVersion4AndRoundTrips)
{
    std::unordered_set<Uuid> seen;
    for (int i = 0; i < 200; ++i) {
        Uuid uuid = Uuid::random();
        std::string text = uuid.uuidString();
        ASSERT_EQ(text.size(), 36u);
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
