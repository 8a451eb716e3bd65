/*
 * Pins down how MarkerViewModel turns a Unit and a MarkerContext into what a map draws:
 * coordinates, state image, arrow, angles and icon address. The tests build their units directly
 * or through unitAt, call fromUnit or atCoordinate, and compare the fields of the result, with no
 * server or window involved. Time comes in through the context, so the age of a position is the
 * context's first value minus the position's own time. The last tests cover identity against
 * redrawing, and markers made from bare coordinates.
 */
#include "Maps/MarkerViewModel.hpp"

#include "Models/Item.hpp"
#include "Models/Unit.hpp"

#include <gtest/gtest.h>

#include <numbers>

namespace fleet {
namespace {

// Builds unit 42 at a fixed place. The default time of 1000 equals the server time in most
// contexts below, so the position has age zero unless a test moves one of the two. Without imgRot
// the customProps are left untouched, which lets a test tell a missing img_rot property from one
// that holds "0".
Unit unitAt(std::int64_t speed, std::int64_t course, std::optional<std::string> imgRot = std::nullopt,
            std::optional<double> time = 1000)
{
    Unit unit(42);
    unit.name = "Truck";
    Position position;
    position.latitude = 52.5;
    position.longitude = 13.4;
    position.speed = speed;
    position.course = course;
    position.time = time;
    unit.position = position;
    if (imgRot)
        unit.customProps = std::vector<CustomProp>{{"img_rot", *imgRot}};
    return unit;
}

TEST(MarkerViewModel, AUnitWithoutAPositionIsAStoppedMarkerWithoutCoordinates)
{
    Unit unit(5);
    // The context reads in order: server time, server address, session, screen scale. Address and
    // session stay empty here because no icon is involved.
    const auto model = MarkerViewModel::fromUnit(unit, {1000, {}, {}, 1});
    EXPECT_FALSE(model.latitude || model.longitude);
    EXPECT_EQ(model.stateImage, MarkerImage::stopped());
    EXPECT_EQ(model.stateImageSize, (MarkerSize{24, 24}));
    EXPECT_TRUE(model.isStayIcon);
    EXPECT_FALSE(model.rotationUnitIconAngle || model.rotationStateIconAngle || model.rotationDirectionIconAngle);
    EXPECT_FALSE(model.directionImage);
    EXPECT_EQ(model.type, MarkerType::unit);
}

// Course 0 is a real heading and must give an angle of 0.0, while -1 stands for no course at all.
// Code that tested the course or the angle for being non-zero would lose the units heading to 0.
TEST(MarkerViewModel, AnglesFollowTheCourseOnlyWhenItIsNotNegative)
{
    const auto none = MarkerViewModel::fromUnit(unitAt(5, -1, "1"), {1000, {}, {}, 1});
    EXPECT_FALSE(none.rotationUnitIconAngle || none.rotationStateIconAngle || none.rotationDirectionIconAngle);
    const auto zero = MarkerViewModel::fromUnit(unitAt(5, 0, "1"), {1000, {}, {}, 1});
    // Comparing the optional itself with 0.0 also fails when it is empty, so this tells a zero
    // angle from a missing one.
    EXPECT_EQ(zero.rotationUnitIconAngle, 0.0);
    EXPECT_EQ(zero.rotationStateIconAngle, 0.0);
    EXPECT_EQ(zero.rotationDirectionIconAngle, 0.0);
}

TEST(MarkerViewModel, AMovingRotatedUnitWithDirectionGetsAllThreeAngles)
{
    const auto model = MarkerViewModel::fromUnit(unitAt(5, 90, "1"), {1000, {}, {}, 1});
    // Courses are in degrees and angles in radians: 90 * pi / 180 = pi / 2.
    EXPECT_DOUBLE_EQ(*model.rotationUnitIconAngle, std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(*model.rotationStateIconAngle, std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(*model.rotationDirectionIconAngle, std::numbers::pi / 2);
    EXPECT_EQ(model.stateImage, MarkerImage::moving());
    EXPECT_EQ(model.stateImageSize, (MarkerSize{32, 32}));
    EXPECT_EQ(model.iconImageSize, (MarkerSize{36, 36}));
    EXPECT_EQ(model.directionImage, MarkerImage::direction());
    EXPECT_FALSE(model.isStayIcon);
    EXPECT_EQ(model.title, "Truck");

    // More than an hour behind the server time: only the arrow image goes.
    const auto old = MarkerViewModel::fromUnit(unitAt(5, 90, "1", 1000), {1000 + 3601, {}, {}, 1});
    // The age is 4601 - 1000 = 3601 seconds, one past the limit. The angle checked next stays set,
    // so a caller must look at directionImage to know whether an arrow is drawn.
    EXPECT_FALSE(old.directionImage);
    EXPECT_TRUE(old.rotationDirectionIconAngle);
    // An age of exactly 3600 seconds still keeps the arrow: the limit belongs to the fresh side.
    const auto hour = MarkerViewModel::fromUnit(unitAt(5, 90, "1", 1000), {1000 + 3600, {}, {}, 1});
    EXPECT_TRUE(hour.directionImage);
}

TEST(MarkerViewModel, IconRotationFollowsItsPropertyAndTheArrowIsNotTheUsersToDecide)
{
    struct Case {
        std::optional<std::string> imgRot;
        bool rotated;
    };
    // Of these values only "1" turns the icon. Zero, text that is no number and a missing property
    // all leave rotationUnitIconAngle empty.
    const Case cases[] = {{"0", false}, {"abc", false}, {std::nullopt, false}, {"1", true}};
    for (const Case& test : cases) {
        const auto model = MarkerViewModel::fromUnit(unitAt(5, 45, test.imgRot), {1000, {}, {}, 1});
        EXPECT_EQ(model.rotationUnitIconAngle.has_value(), test.rotated) << test.imgRot.value_or("-");
        // The user's direction switch is the map's to apply (its marker layer), so that turning
        // it on or off redraws what is drawn: the model always says where the arrow points.
        EXPECT_TRUE(model.directionImage) << test.imgRot.value_or("-");
        EXPECT_TRUE(model.rotationDirectionIconAngle) << test.imgRot.value_or("-");
    }
}

TEST(MarkerViewModel, TheIconAddressIsTheOneItsServerAndSessionMake)
{
    // A fleet's markers share one maker of addresses: each must still be the address the
    // server, the session and the scale make for that icon alone.
    const std::optional<std::string> paths[] = {
        "/avl_item_image/5/64/a.png", "/a b.png?x=1", "//other.example/x", "@other.example/x", "", std::nullopt,
    };
    // The contexts cover a session with characters that need encoding, a server address with its
    // own path and query, a missing session, and an address that cannot be parsed. With the six
    // paths above this makes 24 pairs.
    const MarkerContext contexts[] = {
        {1000, "https://host.example", std::string("a+b/c"), 1},
        {1000, "https://host.example/sub?k=v", std::string("abc"), 2},
        {1000, "https://host.example", std::nullopt, 3},
        {1000, "not a url", std::string("abc"), 1},
    };
    for (const auto& context : contexts) {
        // Built once per context and reused for six paths, so anything the builder kept from one
        // icon would show up in the address of the next.
        const IconURLBuilder icons(context.sdkUrl, context.sessionId, context.screenScale);
        for (const auto& path : paths) {
            Unit unit = unitAt(5, 90);
            unit.imageInfo = ItemImage{path, {}};
            // The expected value comes from makeIconURLString, not from a literal. The test
            // therefore holds the two ways of making an address together, and says nothing about
            // the format itself.
            const auto expected =
                makeIconURLString(*unit.imageInfo, context.sdkUrl, context.sessionId, context.screenScale);
            EXPECT_EQ(MarkerViewModel::fromUnit(unit, context, icons).unitIconImagePath, expected)
                << context.sdkUrl << " " << path.value_or("none");
            // The overload without a builder has to give the same address as the one that shares
            // it.
            EXPECT_EQ(MarkerViewModel::fromUnit(unit, context).unitIconImagePath, expected)
                << context.sdkUrl << " " << path.value_or("none");
        }
    }
}

// Equality and isImageDifferent answer separate questions: the first whether two models are the
// same marker, the second whether its picture must be drawn again. A marker that only moved or was
// renamed is equal and keeps its picture.
TEST(MarkerViewModel, EqualByIdAndImagesDifferOnlyByWhatIsDrawn)
{
    auto a = MarkerViewModel::fromUnit(unitAt(5, 90), {1000, {}, {}, 1});
    auto b = a;
    b.latitude = 10;
    b.title = "Other";
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.isImageDifferent(b));

    // Each variant starts as a fresh copy of a and changes one field, so a failure points at the
    // field that the comparison misses.
    auto turned = a;
    turned.rotationStateIconAngle = 1.0; // the movement arrow is drawn turned
    EXPECT_TRUE(a.isImageDifferent(turned));
    auto stopped = a;
    stopped.stateImage = MarkerImage::stopped();
    EXPECT_TRUE(a.isImageDifferent(stopped));
    auto noArrow = a;
    noArrow.directionImage.reset();
    EXPECT_TRUE(a.isImageDifferent(noArrow));
}

TEST(MarkerViewModel, CoordinateMarkersGetTheirOwnIds)
{
    const auto a =
        MarkerViewModel::atCoordinate(1, 2, MarkerImage::resource("pin_start"), MarkerSize{28, 42}, MarkerType::track);
    const auto b =
        MarkerViewModel::atCoordinate(1, 2, MarkerImage::resource("pin_start"), MarkerSize{28, 42}, MarkerType::track);
    // Both calls pass identical arguments, so the ids cannot be derived from the place, image or
    // type. Since equality goes by id, a shared id would make two separate pins count as one
    // marker.
    EXPECT_NE(a.id, b.id);
    EXPECT_GE(a.id, 0);
    EXPECT_EQ(a.stateImageSize, (MarkerSize{28, 42}));
    EXPECT_FALSE(a.isStayIcon);
    EXPECT_FALSE(a.title);
    EXPECT_EQ(markerType(3), MarkerType::unit);
    // 3 still maps to a type and 4 does not: a number beyond the known types yields nullopt, not
    // some default type.
    EXPECT_EQ(markerType(4), std::nullopt);
}

} // namespace
} // namespace fleet
