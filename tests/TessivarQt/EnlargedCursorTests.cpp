/*
 * Checks how a pointer picture becomes an enlarged cursor and when the cache hands back an earlier
 * result. pointer() builds a picture of one repeated pixel value, told apart by its serial.
 * fromCursorImage turns device pixels into points at the given backing scale and draws the picture
 * three times larger. The cache is asked with a picture and a scale; pictures that show nothing
 * fall back to a theme arrow from the source, or to the drawn arrow.
 */
#include <gtest/gtest.h>

#include "Platform/Desktop/CursorImageSource.h"
#include "Platform/Testing/FakeCursorImageSource.h"
#include "Tessivar/Effects/EnlargedCursor.h"
#include "Tessivar/Effects/Private/ArrowCursorImage.h"

using tessivar::EnlargedCursor;
using tessivar::EnlargedCursorCache;

namespace {

// Every pixel holds the same value, so any pixel sampled from the enlarged image must equal it.
platform::CursorImage pointer(std::uint64_t serial, int width = 16, int height = 24) {
    return {width,
            height,
            {4, 6},
            serial,
            std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), 0xff00ff00)};
}

// Device pixels become points at the display's backing scale; the picture is
// drawn three times larger in device pixels.
TEST(EnlargedCursor, MeasuresThePointerInPointsOfTheDisplay) {
    // Points are device pixels divided by the scale: at 1.5, 16 x 24 gives 16/1.5 ≈ 10.67 by 16,
    // and the hot spot (4, 6) gives (2.67, 4).
    struct Case {
        double scale;
        platform::Size size;
        platform::Point hotSpot;
    } cases[] = {{1, {16, 24}, {4, 6}}, {2, {8, 12}, {2, 3}}, {1.5, {16 / 1.5, 16}, {4 / 1.5, 4}}};
    for (const auto& c : cases) {
        const auto enlarged = EnlargedCursor::fromCursorImage(pointer(1), c.scale);
        EXPECT_EQ(enlarged.size, c.size) << c.scale;
        EXPECT_EQ(enlarged.hotSpot, c.hotSpot) << c.scale;
        // The device-pixel size depends only on the picture: 16 x 24 times 3 is 48 x 72 at every
        // scale.
        EXPECT_EQ(enlarged.image.size(), QSize(48, 72)) << c.scale;
        EXPECT_EQ(enlarged.image.deviceIndependentSize(),
                  QSizeF(c.size.width * EnlargedCursor::kEnlargement, c.size.height * EnlargedCursor::kEnlargement));
        // (24, 36) is the centre of the 48 x 72 image.
        EXPECT_EQ(enlarged.image.pixel(24, 36), 0xff00ff00);
    }
}

TEST(EnlargedCursorCache, EnlargesEachPictureOncePerBackingScale) {
    EnlargedCursorCache cache(nullptr);
    const auto first = cache.current(pointer(1), 1).image.cacheKey();
    EXPECT_EQ(cache.current(pointer(1), 1).image.cacheKey(), first) << "same picture, same scale";
    const auto doubled = cache.current(pointer(1), 2);
    EXPECT_NE(doubled.image.cacheKey(), first);
    EXPECT_EQ(doubled.image.devicePixelRatio(), 2);
    // Asking at scale 1 after scale 2 still gives the first image, so both entries are kept.
    EXPECT_EQ(cache.current(pointer(1), 1).image.cacheKey(), first) << "each scale keeps its own";

    const auto changed = cache.current(pointer(2, 10, 10), 1);
    EXPECT_NE(changed.image.cacheKey(), first) << "a new pointer";
    EXPECT_EQ(changed.size, (platform::Size{10, 10}));
}

// A landing point whose pointer shows nothing gets the pointer theme's arrow,
// asked for once; without a theme, or without a source, the drawn arrow.
TEST(EnlargedCursorCache, APointerThatShowsNothingGivesWayToAnArrow) {
    // Five pictures that show nothing: none at all, zero width, 10 pixels where 384 are needed,
    // all pixels zero, and a 1 x 1 picture of a zero pixel.
    auto blank = pointer(5);
    std::fill(blank.pixels.begin(), blank.pixels.end(), 0u);
    auto shortOfPixels = pointer(3);
    shortOfPixels.pixels.resize(10);
    const std::optional<platform::CursorImage> nothingShown[] = {std::nullopt, pointer(4, 0, 24), shortOfPixels, blank,
                                                                 platform::CursorImage{1, 1, {0, 0}, 0, {0}}};
    platform::CursorImage themeArrow = pointer(9, 24, 24);
    themeArrow.hotSpot = {4, 4};
    platform::FakeCursorImageSource withTheme;
    withTheme.themeArrow = themeArrow;
    platform::FakeCursorImageSource withoutTheme;
    EnlargedCursorCache themed(&withTheme);
    EnlargedCursorCache unthemed(&withoutTheme);
    EnlargedCursorCache sourceless(nullptr);

    for (const auto& picture : nothingShown) {
        const auto arrow = themed.current(picture, 2);
        // The 24 x 24 theme arrow with hot spot (4, 4), at scale 2, becomes 12 x 12 points with
        // hot spot (2, 2).
        EXPECT_EQ(arrow.size, (platform::Size{12, 12}));
        EXPECT_EQ(arrow.hotSpot, (platform::Point{2, 2}));
        EXPECT_EQ(arrow.look, "theme arrow @" + std::to_string(2.0));
        for (auto* cache : {&unthemed, &sourceless}) {
            const auto drawn = cache->current(picture, 2);
            EXPECT_EQ(drawn.size, tessivar::ArrowCursorImage::size());
            EXPECT_EQ(drawn.hotSpot, tessivar::ArrowCursorImage::hotSpot());
            EXPECT_EQ(drawn.image.size(), tessivar::ArrowCursorImage::bitmapPixels(EnlargedCursor::kEnlargement, 2));
        }
        // Between the arrows, a picture that shows is asked for, yet the arrow stays cached across
        // the loop.
        EXPECT_EQ(themed.current(pointer(3), 2).size, (platform::Size{8, 12})) << "a picture that shows is its own";
    }
    // Five empty pictures, but the source's arrow is read only once per cache.
    EXPECT_EQ(withTheme.themeArrowReads, 1);
    EXPECT_EQ(withoutTheme.themeArrowReads, 1);
    EXPECT_EQ(withTheme.reads + withoutTheme.reads, 0) << "the landing point's picture is handed in";
}

}  // namespace
