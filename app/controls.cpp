/*
 * Adjusts Qt's stock list selection and paints a plain colour area.
 */
#include "app/controls.h"

#include <QPainter>

namespace tess::app {

QItemSelectionModel::SelectionFlags SingleSelectionList::selectionCommand(const QModelIndex& index,
                                                                          const QEvent* event) const {
    auto flags = QListWidget::selectionCommand(index, event);
    // Ctrl+click on the selected row yields Deselect alone and is dropped, as is a click below the
    // rows; ClearAndSelect contains Select and passes.
    if (!index.isValid() || ((flags & QItemSelectionModel::Deselect) && !(flags & QItemSelectionModel::Select)))
        return QItemSelectionModel::NoUpdate;
    return flags;
}

void ColorSwatch::setColor(const QColor& color) {
    color_ = color;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), color_);
}

}  // namespace tess::app
