#pragma once
// The preview control: an OpenGL widget the preview device renders into. The device draws each
// frame into its own framebuffer; the widget shows the last one whenever it paints. Until the
// first frame it looks like the black frame it stands in for: an outline on the window's colour.
#include <functional>

#include <QOpenGLWidget>

#include "preview/device.h"

namespace tess::app {

class PreviewWidget final : public QOpenGLWidget, public IPreviewSurface {
public:
    explicit PreviewWidget(QWidget* parent = nullptr);

    // The device whose frames the widget shows (null before there is one).
    void setDeviceSource(std::function<IDevice*()> source) { deviceSource_ = std::move(source); }

    int pixelWidth() const override;
    int pixelHeight() const override;
    bool makeCurrent() override;
    void doneCurrent() override;
    void framePresented() override;

protected:
    void paintGL() override;

private:
    std::function<IDevice*()> deviceSource_;
    bool framePresented_ = false;
};

}  // namespace tess::app
