#include "Base/Md5.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fleet {
namespace {

struct Digest {
    std::string input;
    std::string hex;
};

TEST(Md5Test, GivesTheDigestsOfTheRfc1321SuiteInUpperCase)
{
    const std::vector<Digest> suite = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& [input, hex] : suite)
        EXPECT_EQ(md5Hex(input), hex) << '"' << input << '"';
}

// The padding needs a second block from 56 bytes of rest on; bytes above 0x7f must not be
// taken as negative.
TEST(Md5Test, PadsAtEveryBlockBoundaryAndReadsBytesUnsigned)
{
    const std::vector<Digest> cases = {
        {std::string(55, 'x'), "04364420E25C512FD958A70738AA8F72"},
        {std::string(56, 'x'), "668A72D5BA17F08E62DABCAFAD6DB14B"},
        {std::string(63, 'x'), "7DC2CA208106A2F703567BDFF99D8981"},
        {std::string(64, 'x'), "C1BB4F81D892B2D57947682AEB252456"},
        {std::string(65, 'x'), "1BC932052302D074BDEC39795FE00CF6"},
        {std::string(119, 'x'), "AB347A5F68C8A443CFCDDC633F12C24F"},
        {std::string(120, 'x'), "FB98667F98096DE92620B64F46E1C5B5"},
        {"Grüße €", "C2D9CB867A8247EC486E7CB3D510FD7A"},
    };
    for (const auto& [input, hex] : cases)
        EXPECT_EQ(md5Hex(input), hex) << input.size() << " bytes";

    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte += static_cast<char>(byte);
    EXPECT_EQ(md5Hex(everyByte), "E2C865DB4162BED963BFAA9EF6AC18F0");
}

} // namespace
} // namespace fleet
