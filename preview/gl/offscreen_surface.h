#pragma once
// A preview surface without a window: an offscreen surface with its own OpenGL context, for tests,
// screenshots and tools. Needs a QGuiApplication with a platform that offers OpenGL.
#include <memory>

#include "preview/device.h"

class QOffscreenSurface;
class QOpenGLContext;

namespace tess::gl {

class OffscreenSurface final : public IPreviewSurface {
public:
    OffscreenSurface(int width, int height);
    ~OffscreenSurface() override;
    OffscreenSurface(const OffscreenSurface&) = delete;
    OffscreenSurface& operator=(const OffscreenSurface&) = delete;

    // False when no OpenGL 3.3 context could be made.
    bool valid() const { return valid_; }
    void resize(int width, int height) {
        width_ = width;
        height_ = height;
    }
    int framesPresented() const { return framesPresented_; }

    int pixelWidth() const override { return width_; }
    int pixelHeight() const override { return height_; }
    bool makeCurrent() override;
    void doneCurrent() override;
    void framePresented() override { ++framesPresented_; }

private:
    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLContext> context_;
    int width_, height_;
    int framesPresented_ = 0;
    bool valid_ = false;
};

}  // namespace tess::gl
