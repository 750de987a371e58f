#pragma once
#include <QLayout>
#include <QList>

namespace tessivar {

// A row of two widgets, a leading one (a label, titles) and a trailing one (a
// field, a picker): side by side, the trailing one at the row's right end,
// where the row is wide enough for both at their preferred widths; else one
// above the other, the trailing one below at the left. A narrow window thus
// shows every field whole rather than pushing it past its right edge. Its
// height follows its width, so the box or scroll area around it makes room
// for a row that stacks.
class WrappingRow : public QLayout {
public:
    explicit WrappingRow(QWidget* parent = nullptr);
    ~WrappingRow() override;
    WrappingRow(const WrappingRow&) = delete;
    WrappingRow& operator=(const WrappingRow&) = delete;

    // Whether the two stack at this width (margins included).
    bool stacksAt(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect& rect) override;

private:
    bool stacksWithin(int innerWidth) const;
    // The items' heights at an inner width: the leading one's (it may wrap its text) and the row's.
    int leadingHeight(int width) const;
    int innerHeight(int width) const;
    int innerWidth(int width) const;
    QLayoutItem* leading() const { return items_.value(0); }
    QLayoutItem* trailing() const { return items_.value(1); }

    QList<QLayoutItem*> items_;
};

}  // namespace tessivar
