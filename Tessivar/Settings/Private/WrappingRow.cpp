/*
 * A two-item layout that sets the first item beside the second when the inner width holds both
 * preferred widths plus a 6-pixel gap, and stacks them with a 4-pixel gap otherwise. The one test
 * in stacksWithin decides both heightForWidth and setGeometry, so the height the parent reserves
 * matches where the items land. The layout owns its items and deletes them when it is destroyed.
 */
#include "Tessivar/Settings/Private/WrappingRow.h"

#include <QWidget>
#include <algorithm>

namespace tessivar {

namespace {
constexpr int kGap = 6;
constexpr int kStackedGap = 4;
}  // namespace

WrappingRow::WrappingRow(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }

WrappingRow::~WrappingRow() { qDeleteAll(items_); }

void WrappingRow::addItem(QLayoutItem* item) { items_.append(item); }

int WrappingRow::count() const { return static_cast<int>(items_.size()); }

// QList::value yields null for an index out of range, which leading() and trailing() rely on when
// fewer than two items were added.
QLayoutItem* WrappingRow::itemAt(int index) const { return items_.value(index); }

QLayoutItem* WrappingRow::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

int WrappingRow::innerWidth(int width) const {
    const QMargins margins = contentsMargins();
    return width - margins.left() - margins.right();
}

bool WrappingRow::stacksAt(int width) const { return stacksWithin(innerWidth(width)); }

bool WrappingRow::stacksWithin(int inner) const {
    // With one item or none there is nothing to stack.
    if (!leading() || !trailing()) return false;
    // Example: a leading hint of 200 and a trailing hint of 180 stack below an inner width of 386.
    return inner < leading()->sizeHint().width() + kGap + trailing()->sizeHint().width();
}

int WrappingRow::leadingHeight(int width) const {
    if (!leading()) return 0;
    return leading()->hasHeightForWidth() ? leading()->heightForWidth(width) : leading()->sizeHint().height();
}

int WrappingRow::innerHeight(int width) const {
    const int trailingHeight = trailing() ? trailing()->sizeHint().height() : 0;
    // The width here is already the inner one, so it goes to stacksWithin directly.
    if (!stacksWithin(width)) return std::max(leadingHeight(width), trailingHeight);
    return leadingHeight(width) + kStackedGap + trailingHeight;
}

QSize WrappingRow::sizeHint() const {
    const QMargins margins = contentsMargins();
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    if (items_.size() > 1) width += kGap;
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

// As narrow as its widest item: narrower than both side by side, the two stack.
QSize WrappingRow::minimumSize() const {
    const QMargins margins = contentsMargins();
    QSize least;
    for (const QLayoutItem* item : items_) least = least.expandedTo(item->minimumSize());
    return least.grownBy(margins);
}

int WrappingRow::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    return innerHeight(innerWidth(width)) + margins.top() + margins.bottom();
}

void WrappingRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    if (!leading()) return;
    const QRect inner = rect.marginsRemoved(contentsMargins());
    if (!trailing()) return leading()->setGeometry(inner);
    // The inner size is clamped at zero first, so a rect smaller than the margins never gives the
    // trailing item a negative size.
    const QSize trailingSize = trailing()->sizeHint().boundedTo(inner.size().expandedTo({0, 0}));
    if (stacksWithin(inner.width())) {
        const int top = leadingHeight(inner.width());
        leading()->setGeometry({inner.x(), inner.y(), inner.width(), top});
        trailing()->setGeometry({QPoint(inner.x(), inner.y() + top + kStackedGap), trailingSize});
        return;
    }
    // The leading item takes what the trailing item and the gap leave; with an inner width of 400
    // and a trailing width of 180, that is 214, and its height is asked at that width so wrapped
    // text gets its lines.
    const int leadingWidth = inner.width() - trailingSize.width() - kGap;
    const int top = leadingHeight(leadingWidth);
    // Both items are centred vertically in the row's height.
    leading()->setGeometry({inner.x(), inner.y() + (inner.height() - top) / 2, leadingWidth, top});
    trailing()->setGeometry(
        {QPoint(inner.right() + 1 - trailingSize.width(), inner.y() + (inner.height() - trailingSize.height()) / 2),
         trailingSize});
}

}  // namespace tessivar
