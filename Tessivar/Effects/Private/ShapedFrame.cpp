#include "Tessivar/Effects/Private/ShapedFrame.h"

#include <QRgb>
#include <algorithm>
#include <cmath>
#include <vector>

namespace tessivar {

namespace {
// A pixel that holds at least an eighth of full alpha is shown, in its own
// colour made opaque. Every pixel that a thin anti-aliased line or outline
// crosses in earnest is kept, so the line stays whole; the faintest fringe,
// which would only thicken it, is left out.
constexpr int kShownAlpha = 32;

bool isShown(QRgb premultiplied) { return qAlpha(premultiplied) >= kShownAlpha; }

// The device pixels a device-independent pixel covers, as [first, end).
std::pair<int, int> devicePixelsOf(int cell, double ratio, int extent) {
    const int first = std::min(extent, static_cast<int>(std::floor(cell * ratio)));
    const int end = std::min(extent, std::max(first + 1, static_cast<int>(std::ceil((cell + 1) * ratio))));
    return {first, end};
}

// One flag per device-independent pixel, the grid the window's shape is given
// in: a pixel is shown when any device pixel it covers is, so a line thinner
// than a device-independent pixel is not lost.
struct ShownGrid {
    int width = 0;
    int height = 0;
    std::vector<char> shown;

    bool at(int x, int y) const { return shown[static_cast<std::size_t>(y * width + x)] != 0; }
};

ShownGrid shownGrid(const QImage& premultiplied) {
    const double ratio = premultiplied.devicePixelRatio();
    const QSize logical = (QSizeF(premultiplied.size()) / ratio).toSize();
    ShownGrid grid{logical.width(), logical.height(), {}};
    grid.shown.resize(static_cast<std::size_t>(grid.width * grid.height), 0);
    for (int y = 0; y < grid.height; ++y) {
        const auto [top, bottom] = devicePixelsOf(y, ratio, premultiplied.height());
        for (int x = 0; x < grid.width; ++x) {
            const auto [left, right] = devicePixelsOf(x, ratio, premultiplied.width());
            bool any = false;
            for (int row = top; row < bottom && !any; ++row) {
                const auto* line = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(row));
                any = std::any_of(line + left, line + right, isShown);
            }
            grid.shown[static_cast<std::size_t>(y * grid.width + x)] = any ? 1 : 0;
        }
    }
    return grid;
}

// Each shown pixel's own colour, made opaque: leaving the premultiplied form.
// A device pixel too faint to be shown itself may still lie in a shown
// device-independent pixel of a dense display; it takes the colour of a shown
// neighbour instead of the black its lack of colour would give.
QImage opaqueColours(const QImage& premultiplied) {
    const int width = premultiplied.width();
    const int height = premultiplied.height();
    QImage opaque(premultiplied.size(), QImage::Format_RGB32);
    opaque.fill(Qt::black);
    std::vector<char> known(static_cast<std::size_t>(width * height), 0);
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(opaque.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (!isShown(in[x])) continue;
            out[x] = qUnpremultiply(in[x]) | 0xff000000u;
            known[static_cast<std::size_t>(y * width + x)] = 1;
        }
    }
    // A device-independent pixel spans at most ceil(ratio) device pixels a side.
    const int passes = static_cast<int>(std::ceil(premultiplied.devicePixelRatio()));
    for (int pass = 0; pass < passes; ++pass) {
        const QImage before = opaque;
        const std::vector<char> knownBefore = known;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (knownBefore[static_cast<std::size_t>(y * width + x)]) continue;
                for (int n = 0; n < 9; ++n) {
                    const int nx = x + n % 3 - 1;
                    const int ny = y + n / 3 - 1;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                    if (!knownBefore[static_cast<std::size_t>(ny * width + nx)]) continue;
                    opaque.setPixel(x, y, before.pixel(nx, ny));
                    known[static_cast<std::size_t>(y * width + x)] = 1;
                    break;
                }
            }
        }
    }
    opaque.setDevicePixelRatio(premultiplied.devicePixelRatio());
    return opaque;
}

// The runs of shown pixels along one row of the grid, as [start, end) pairs.
std::vector<std::pair<int, int>> shownRuns(const ShownGrid& grid, int y) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < grid.width;) {
        if (!grid.at(x, y)) {
            ++x;
            continue;
        }
        const int start = x;
        while (x < grid.width && grid.at(x, y)) ++x;
        runs.emplace_back(start, x);
    }
    return runs;
}

// The shown pixels as the bands a region keeps: rows with the same runs
// become one band of taller rectangles, so the window system gets few.
QRegion shownPixels(const QImage& premultiplied, QPoint at) {
    const ShownGrid grid = shownGrid(premultiplied);
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> bandRuns;
    std::size_t bandStart = 0;
    for (int y = 0; y < grid.height; ++y) {
        auto runs = shownRuns(grid, y);
        const bool continuesBand =
            !runs.empty() && runs == bandRuns && rects.size() > bandStart && rects.back().bottom() == at.y() + y - 1;
        if (continuesBand) {
            for (auto i = bandStart; i < rects.size(); ++i) rects[i].setBottom(at.y() + y);
            continue;
        }
        bandStart = rects.size();
        for (const auto& [start, end] : runs) rects.emplace_back(at.x() + start, at.y() + y, end - start, 1);
        bandRuns = std::move(runs);
    }
    if (rects.empty()) return ShapedFrame::nothingShown();
    QRegion region;
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}
}  // namespace

QRegion ShapedFrame::nothingShown() { return QRegion(-1, -1, 1, 1); }

ShapedFrame ShapedFrame::from(const QImage& translucent, QPoint at) {
    const QImage premultiplied = translucent.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return {opaqueColours(premultiplied), shownPixels(premultiplied, at)};
}

}  // namespace tessivar
