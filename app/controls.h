#pragma once
// Small widgets the templates need beyond what Qt offers as is.
#include <QColor>
#include <QListWidget>
#include <QWidget>

namespace tess::app {

// A single-selection list the user cannot empty: a selected row stays selected until another
// row is chosen, as the animation list needs one current row whenever it has rows.
class SingleSelectionList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
};

// The colour swatch: the whole control filled with one colour.
class ColorSwatch : public QWidget {
public:
    explicit ColorSwatch(QWidget* parent = nullptr) : QWidget(parent) {}
    void setColor(const QColor& color);
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_ = Qt::black;
};

}  // namespace tess::app
