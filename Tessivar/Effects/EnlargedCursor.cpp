/*
 * Builds the cursor-scale effect's enlarged pointer pictures and keeps one per backing scale. A
 * pointer or theme picture is scaled smoothly to kEnlargement times its pixel size, with its size
 * and hot spot turned from device pixels into points. The drawn arrow arrives ready-made. Each
 * picture also gets a copy whose faint dark pixels are cleared. The cache redraws only when the
 * serial seen at a scale changes, and it asks the theme for its arrow at most once.
 */
#include "Tessivar/Effects/EnlargedCursor.h"

#include <algorithm>

#include "Platform/Desktop/CursorImageSource.h"
#include "Tessivar/Effects/Private/ArrowCursorImage.h"

namespace tessivar {

namespace {

// Serves as both the alpha bound and the brightness bound of a shadow pixel: under half of 255.
constexpr int kHalfAlpha = 128;

bool isShadow(QRgb premultiplied) {
    if (qAlpha(premultiplied) >= kHalfAlpha) return false;
    // The channels are unpremultiplied so that a faint light pixel reads as light. For example,
    // alpha 64 with a premultiplied grey of 60 becomes about 239, so that pixel stays.
    const QRgb colour = qUnpremultiply(premultiplied);
    return std::max({qRed(colour), qGreen(colour), qBlue(colour)}) < kHalfAlpha;
}

EnlargedCursor enlarged(const platform::CursorImage& cursor, double backingScale, const std::string& name) {
    // Only a view of the pixels: scaled() below makes the image that is kept.
    const QImage source(reinterpret_cast<const uchar*>(cursor.pixels.data()), cursor.width, cursor.height,
                        cursor.width * 4, QImage::Format_ARGB32_Premultiplied);
    // With kEnlargement 3, a 24 x 24 pixel pointer becomes 72 x 72 pixels. At backing scale 2 that
    // image measures 36 x 36 points, three times the 12-point pointer.
    const auto enlargement = static_cast<int>(EnlargedCursor::kEnlargement);
    QImage image = source.scaled(cursor.width * enlargement, cursor.height * enlargement, Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
    image.setDevicePixelRatio(backingScale);
    return {image,
            EnlargedCursor::leftWithoutShadow(image),
            {cursor.width / backingScale, cursor.height / backingScale},
            {cursor.hotSpot.x / backingScale, cursor.hotSpot.y / backingScale},
            name + " @" + std::to_string(backingScale)};
}

}  // namespace

EnlargedCursor EnlargedCursor::fromCursorImage(const platform::CursorImage& cursor, double backingScale) {
    return enlarged(cursor, backingScale, "pointer " + std::to_string(cursor.serial));
}

EnlargedCursor EnlargedCursor::fromThemeArrow(const platform::CursorImage& arrow, double backingScale) {
    return enlarged(arrow, backingScale, "theme arrow");
}

EnlargedCursor EnlargedCursor::drawnArrow(double backingScale) {
    const QImage image = ArrowCursorImage::render(kEnlargement, backingScale);
    return {image, leftWithoutShadow(image), ArrowCursorImage::size(), ArrowCursorImage::hotSpot(),
            "arrow @" + std::to_string(backingScale)};
}

QImage EnlargedCursor::leftWithoutShadow(const QImage& enlarged) {
    QImage cleared = enlarged.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < cleared.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(cleared.scanLine(y));
        std::replace_if(row, row + cleared.width(), isShadow, QRgb{0});
    }
    return cleared;
}

EnlargedCursor EnlargedCursorCache::current(const std::optional<platform::CursorImage>& pointer, double backingScale) {
    const bool shown = pointer && pointer->showsSomething();
    // An empty serial marks the arrow, so switching between a picture and the arrow at one scale
    // misses the cache.
    const std::optional<std::uint64_t> serial = shown ? std::optional(pointer->serial) : std::nullopt;
    const auto found = entries_.find(backingScale);
    // Each scale holds a single entry, so alternating between two pointers at one scale redraws
    // the picture every time.
    if (found != entries_.end() && found->second.serial == serial) return found->second.cursor;
    auto cursor = shown ? EnlargedCursor::fromCursorImage(*pointer, backingScale) : arrow(backingScale);
    entries_.insert_or_assign(backingScale, Entry{serial, cursor});
    return cursor;
}

EnlargedCursor EnlargedCursorCache::arrow(double backingScale) {
    // The outer optional records that the theme was asked. The inner one is kept even when empty,
    // so the question is not repeated.
    if (!themeArrow_) themeArrow_ = themeArrows_ ? themeArrows_->defaultCursorImage() : std::nullopt;
    if (*themeArrow_ && (*themeArrow_)->showsSomething())
        return EnlargedCursor::fromThemeArrow(**themeArrow_, backingScale);
    return EnlargedCursor::drawnArrow(backingScale);
}

}  // namespace tessivar
