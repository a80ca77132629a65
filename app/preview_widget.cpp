#include "app/preview_widget.h"

#include <cmath>

#include <QOpenGLContext>
#include <QPainter>

#include "preview/gl/gl_device.h"

namespace tess::app {

PreviewWidget::PreviewWidget(QWidget* parent) : QOpenGLWidget(parent) { setFormat(gl::previewSurfaceFormat()); }

int PreviewWidget::pixelWidth() const { return static_cast<int>(std::lround(width() * devicePixelRatioF())); }

int PreviewWidget::pixelHeight() const { return static_cast<int>(std::lround(height() * devicePixelRatioF())); }

bool PreviewWidget::makeCurrent() {
    if (!isValid()) return false;
    QOpenGLWidget::makeCurrent();
    return QOpenGLContext::currentContext() == context();
}

void PreviewWidget::doneCurrent() { QOpenGLWidget::doneCurrent(); }

void PreviewWidget::framePresented() {
    framePresented_ = true;
    update();
}

void PreviewWidget::paintGL() {
    if (!framePresented_) {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.setPen(Qt::black);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        return;
    }
    gl::paintPreviewFrame(deviceSource_ ? deviceSource_() : nullptr, defaultFramebufferObject(), pixelWidth(),
                          pixelHeight());
}

}  // namespace tess::app
