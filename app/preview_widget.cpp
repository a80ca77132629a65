#include "app/preview_widget.h"

#include <cmath>

#include <QOpenGLContext>

namespace tess::app {

PreviewWidget::PreviewWidget(QWidget* parent) : QOpenGLWidget(parent) {
    // The device draws between ticks, outside paintGL; what it drew must survive until composed.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
}

int PreviewWidget::pixelWidth() const { return static_cast<int>(std::lround(width() * devicePixelRatioF())); }

int PreviewWidget::pixelHeight() const { return static_cast<int>(std::lround(height() * devicePixelRatioF())); }

bool PreviewWidget::makeCurrent() {
    if (!isValid()) return false;
    QOpenGLWidget::makeCurrent();
    return QOpenGLContext::currentContext() == context();
}

void PreviewWidget::doneCurrent() { QOpenGLWidget::doneCurrent(); }

void PreviewWidget::framePresented() { update(); }

void PreviewWidget::initializeGL() {
    if (contextReady_) contextReady_();
}

void PreviewWidget::paintGL() {}

}  // namespace tess::app
