#pragma once
// The preview control: an OpenGL widget the preview device renders into.
#include <QOpenGLWidget>

#include "platform/device.h"

namespace tess::app {

class PreviewWidget final : public QOpenGLWidget, public IPreviewSurface {
public:
    explicit PreviewWidget(QWidget* parent = nullptr);

    int pixelWidth() const override;
    int pixelHeight() const override;
    bool makeCurrent() override;
    void doneCurrent() override;
    void framePresented() override;

    // Called once the widget has its OpenGL context (before its first paint).
    void setContextReadyHandler(std::function<void()> handler) { contextReady_ = std::move(handler); }

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    std::function<void()> contextReady_;
};

}  // namespace tess::app
