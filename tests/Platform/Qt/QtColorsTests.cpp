#include "Platform/Qt/QtColors.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

TEST(QtColors, CodesBecomeColours)
{
    EXPECT_EQ(toQColor(0xFF0000FFu), QColor(0, 0, 255, 255));
    EXPECT_EQ(toQColor(0x80FFFFFFu), QColor(255, 255, 255, 128));
    EXPECT_EQ(toQColor(0x00FF0000u).alpha(), 0);
    EXPECT_EQ(toQColor(0xFF336699u).spec(), QColor::Rgb);
}

TEST(QtColors, HexTextsBecomeColours)
{
    EXPECT_EQ(toQColor(std::string_view("#80336699")), QColor(0x33, 0x66, 0x99, 0x80));
    EXPECT_EQ(toQColor(std::string_view("#FFF")), QColor(Qt::white));
    EXPECT_EQ(toQColor(std::string_view("336699")), std::nullopt);
}

TEST(QtColors, NamedColours)
{
    EXPECT_EQ(namedQColor("red_1"), toQColor(namedColor("red_1")));
    EXPECT_EQ(namedQColor("black_with_alpha_70").alpha(), 0xB3);
}

} // namespace
} // namespace fleet
