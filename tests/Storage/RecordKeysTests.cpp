#include "Storage/RecordKeys.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fleet {
namespace {

// Texts that would shift a boundary under a plain or a naively separated join.
const std::vector<std::string> trickyTexts = {"", "1", "12", ":", "1:", "2:ab", "a", "ab", "a|b", "Speed", "2Speed"};

TEST(RecordKeysTest, TheKeysAreFixedForStoredFilesToFindTheirRecords)
{
    EXPECT_EQ(compoundKey(1, "2Speed", 100), "1:16:2Speed3:100");
    EXPECT_EQ(receivedMessageUniqueId(1700000000, 42, "Speeding", 7, "Speed"), "E4F96F77705390427FABFDB65E3A7B73");
    EXPECT_EQ(receivedMessageUniqueId(1700000000, 42, "Speeding", 7, "Speed"),
              receivedMessageUniqueId(1700000000, 42, "Speeding", 7, "Speed"));
    EXPECT_TRUE(std::regex_match(receivedMessageUniqueId(0, 0, "", 0, ""), std::regex("[0-9A-F]{32}")));
}

TEST(RecordKeysTest, FieldsThatJoinToTheSameTextStillGiveDifferentKeys)
{
    EXPECT_NE(compoundKey(1, "2Speed", 3), compoundKey(12, "Speed", 3));
    EXPECT_NE(compoundKey(1, "23", 4), compoundKey(1, "2", 34));
    EXPECT_NE(receivedMessageUniqueId(5, 12, "3abc", 7, "n"), receivedMessageUniqueId(5, 123, "abc", 7, "n"));
    EXPECT_NE(receivedMessageUniqueId(51, 2, "x", 7, "n"), receivedMessageUniqueId(5, 12, "x", 7, "n"));
    EXPECT_NE(receivedMessageUniqueId(5, 2, "x1", 2, "n"), receivedMessageUniqueId(5, 2, "x", 12, "n"));
    EXPECT_NE(receivedMessageUniqueId(5, 2, "x", 7, "1n"), receivedMessageUniqueId(5, 2, "x", 71, "n"));
}

TEST(RecordKeysTest, EveryCombinationOfTrickyFieldsHasAKeyOfItsOwn)
{
    std::set<std::string> compoundKeys;
    size_t compoundCount = 0;
    for (std::int64_t id : {1, 12, -1})
        for (const auto& header : trickyTexts)
            for (std::int64_t time : {1, 21, 0}) {
                compoundKeys.insert(compoundKey(id, header, time));
                ++compoundCount;
            }
    EXPECT_EQ(compoundKeys.size(), compoundCount);

    std::set<std::string> uniqueIds;
    size_t messageCount = 0;
    for (std::int64_t time : {1, 12})
        for (std::int64_t unitId : {2, 23})
            for (const auto& text : trickyTexts)
                for (std::int64_t userId : {3, -3})
                    for (const auto& name : trickyTexts) {
                        uniqueIds.insert(receivedMessageUniqueId(time, unitId, text, userId, name));
                        ++messageCount;
                    }
    EXPECT_EQ(uniqueIds.size(), messageCount);
}

} // namespace
} // namespace fleet
