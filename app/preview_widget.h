#pragma once
// The preview control: an OpenGL widget the preview device renders into. The device draws each
// frame into its own framebuffer; the widget shows the last one whenever it paints. Until the
// first frame it looks like the black frame it stands in for: an outline on the window's colour.
#include <functional>
#include <vector>

#include <QOpenGLWidget>

class QLabel;

#include "preview/device.h"

namespace tess::app {

class PreviewWidget final : public QOpenGLWidget, public IPreviewSurface {
public:
    explicit PreviewWidget(QWidget* parent = nullptr);

    // The device whose frames the widget shows (null before there is one).
    void setDeviceSource(std::function<IDevice*()> source) { deviceSource_ = std::move(source); }

    // What the pointer does over the preview: a drag with its buttons and movement in pixels, the
    // wheel in eighths of a degree, a double click, and files dropped on it.
    struct PointerHandlers {
        std::function<void(Qt::MouseButtons buttons, QPointF delta)> drag;
        std::function<void(int angleDelta)> wheel;
        std::function<void()> doubleClick;
    };
    void setPointerHandlers(PointerHandlers handlers) { pointer_ = std::move(handlers); }

    // Text written over the frame, at pixels of the frame.
    struct Label {
        QPointF at;
        QString text;
    };
    void setOverlaySource(std::function<std::vector<Label>()> source) { overlay_ = std::move(source); }
    // Frames are rendered at this size rather than the widget's while it is valid (a screenshot of
    // a chosen size).
    void setRenderSize(QSize size) { renderSize_ = size; }

    int pixelWidth() const override;
    int pixelHeight() const override;
    bool makeCurrent() override;
    void doneCurrent() override;
    void framePresented() override;

protected:
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // The right button pans here; the window's own menu stays outside the preview.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The overlay's labels, moved to where the last frame put their points.
    void placeLabels();

    std::function<IDevice*()> deviceSource_;
    bool framePresented_ = false;
    PointerHandlers pointer_;
    std::function<std::vector<Label>()> overlay_;
    std::vector<QLabel*> labels_;  // children, reused from frame to frame
    QSize renderSize_;
    QPointF lastPointer_;
};

}  // namespace tess::app
