#include "Base/Result.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace fleet {
namespace {

using TextResult = Result<std::string, int>;

TEST(BorrowedResult, ReadsInPlaceWhileEveryCopyHoldsItsOwnValue)
{
    std::string reply = "first reply";
    const auto borrowed = TextResult::borrowing(reply);
    EXPECT_TRUE(borrowed.isSuccess());
    EXPECT_EQ(&borrowed.value(), &reply);
    EXPECT_EQ(borrowed.valueIf(), &reply);
    EXPECT_EQ(borrowed.errorIf(), nullptr);

    // A handler that keeps the result it was given must not keep a way into the reply,
    // which goes once the handlers have run.
    const std::function<TextResult(const TextResult&)> keeps[] = {
        [](const TextResult& r) { return TextResult(r); },
        [](const TextResult& r) {
            auto copy = TextResult::borrowing(r.value());
            return TextResult(std::move(copy));
        },
        [](const TextResult& r) {
            auto kept = TextResult::failure(1);
            kept = r;
            return kept;
        },
        [](const TextResult& r) {
            auto kept = TextResult::failure(1);
            auto copy = TextResult::borrowing(r.value());
            kept = std::move(copy);
            return kept;
        },
    };
    std::vector<TextResult> kept;
    for (const auto& keep : keeps)
        kept.push_back(keep(borrowed));
    reply = "changed after the handlers";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].value(), "first reply") << "way " << i;
        EXPECT_NE(kept[i].valueIf(), &reply) << "way " << i;
    }
}

TEST(BorrowedResult, ChangingTheValueChangesACopyNotTheReply)
{
    const std::string reply = "reply";
    auto borrowed = TextResult::borrowing(reply);
    borrowed.value() += " edited";
    EXPECT_EQ(reply, "reply");
    EXPECT_EQ(borrowed.value(), "reply edited");
    EXPECT_NE(borrowed.valueIf(), &reply);
}

} // namespace
} // namespace fleet
