/*
 * Pairs a Qt offscreen surface with a context of its own, built together and usable only if both
 * succeed.
 */
#include "preview/gl/offscreen_surface.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include "preview/gl/gl_device.h"

namespace tess::gl {

OffscreenSurface::OffscreenSurface(int width, int height)
    : surface_(std::make_unique<QOffscreenSurface>()),
      context_(std::make_unique<QOpenGLContext>()),
      width_(width),
      height_(height) {
    const QSurfaceFormat format = previewSurfaceFormat();
    surface_->setFormat(format);
    surface_->create();
    context_->setFormat(format);
    // Creating the context can yield a lower version than requested, so it is checked again: 3.2
    // fails, 4.1 passes.
    valid_ = surface_->isValid() && context_->create() &&
             context_->format().version() >= qMakePair(3, 3);
}

OffscreenSurface::~OffscreenSurface() {
    // A context still current is released before the members are destroyed.
    if (context_ && QOpenGLContext::currentContext() == context_.get()) context_->doneCurrent();
}

bool OffscreenSurface::makeCurrent() { return valid_ && context_->makeCurrent(surface_.get()); }

void OffscreenSurface::doneCurrent() {
    if (valid_) context_->doneCurrent();
}

}  // namespace tess::gl
