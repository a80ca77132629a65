/*
 * Shows the preview device's last frame in a Qt widget and passes pointer input to handlers that
 * may be unset. A presented frame reaches framePresented, which places the overlay labels and asks
 * Qt for a repaint; paintGL then has that frame painted into the widget's framebuffer. Frame sizes
 * and label points are in physical pixels, while Qt's geometry is in logical ones, so the device
 * pixel ratio converts between them.
 */
#include "app/preview_widget.h"

#include <cmath>

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QWheelEvent>
#include <QLabel>
#include <QPainter>

#include "preview/gl/gl_device.h"

namespace tess::app {

PreviewWidget::PreviewWidget(QWidget* parent) : QOpenGLWidget(parent) { setFormat(gl::previewSurfaceFormat()); }

int PreviewWidget::pixelWidth() const {
    // Rounded to the nearest pixel: 333 logical pixels at a ratio of 1.5 make 499.5, reported as
    // 500.
    return renderSize_.isValid() ? renderSize_.width() : static_cast<int>(std::lround(width() * devicePixelRatioF()));
}

int PreviewWidget::pixelHeight() const {
    return renderSize_.isValid() ? renderSize_.height() : static_cast<int>(std::lround(height() * devicePixelRatioF()));
}

bool PreviewWidget::makeCurrent() {
    // Qt has no context for the widget before its OpenGL initialisation, so a caller must be ready
    // for false.
    if (!isValid()) return false;
    QOpenGLWidget::makeCurrent();
    return QOpenGLContext::currentContext() == context();
}

void PreviewWidget::doneCurrent() { QOpenGLWidget::doneCurrent(); }

void PreviewWidget::framePresented() {
    framePresented_ = true;
    if (renderSize_.isValid()) return;  // a frame of another size, for a picture
    placeLabels();
    update();
}

void PreviewWidget::mousePressEvent(QMouseEvent* event) {
    lastPointer_ = event->position();
    event->accept();
}

void PreviewWidget::mouseMoveEvent(QMouseEvent* event) {
    // Movement since the last event, not since the press, so a handler adds the deltas up.
    const QPointF delta = event->position() - lastPointer_;
    lastPointer_ = event->position();
    if (event->buttons() != Qt::NoButton && pointer_.drag) pointer_.drag(event->buttons(), delta);
    event->accept();
}

void PreviewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && pointer_.doubleClick) pointer_.doubleClick();
    event->accept();
}

void PreviewWidget::wheelEvent(QWheelEvent* event) {
    if (pointer_.wheel) pointer_.wheel(event->angleDelta().y());
    event->accept();
}

void PreviewWidget::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

void PreviewWidget::paintGL() {
    if (!framePresented_) {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.setPen(Qt::black);
        // A one-pixel pen draws the right and bottom edges just outside the rectangle given;
        // without the adjustment they would be cut off.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        return;
    }
    // The widget's own size even while a render size is set, since the target framebuffer is the
    // widget's.
    const int width = static_cast<int>(std::lround(this->width() * devicePixelRatioF()));
    const int height = static_cast<int>(std::lround(this->height() * devicePixelRatioF()));
    gl::paintPreviewFrame(deviceSource_ ? deviceSource_() : nullptr, defaultFramebufferObject(), width, height);
}

void PreviewWidget::placeLabels() {
    const std::vector<Label> labels = overlay_ ? overlay_() : std::vector<Label>{};
    // Widgets of their own over the picture: the device draws into its own framebuffer, and the
    // widget only shows it.
    while (labels_.size() < labels.size()) {
        auto* tag = new QLabel(this);
        tag->setAttribute(Qt::WA_TransparentForMouseEvents);
        tag->setStyleSheet(QStringLiteral("color: #FFC040; background: transparent;"));
        labels_.push_back(tag);
    }
    const double scale = 1.0 / devicePixelRatioF();
    for (size_t i = 0; i < labels_.size(); ++i) {
        QLabel* tag = labels_[i];
        // Labels left over from a frame with more of them are hidden, ready for reuse.
        if (i >= labels.size()) {
            tag->hide();
            continue;
        }
        tag->setText(labels[i].text);
        tag->adjustSize();
        // At a ratio of 2, a point at (300, 200) becomes (150, 100): the tag starts at x 154 and
        // its bottom edge lies at y 100. The height is known only after adjustSize.
        const QPointF at = labels[i].at * scale;
        tag->move(static_cast<int>(at.x()) + 4, static_cast<int>(at.y()) - tag->height());
        tag->show();
    }
}

}  // namespace tess::app
