#pragma once
// The viewer's camera: it frames a model's bounds, orbits and pans around it, and keeps the
// projection's aspect to the view's. The zoom is the window's own factor (its "+" and "-" buttons
// and the wheel change it): it multiplies the framing distance.
#include "app/model_bounds.h"
#include "math/d3dx_types.h"

namespace tess {

struct CameraMatrices {
    D3DXMATRIX view;
    D3DXMATRIX projection;
};

inline constexpr float kCameraFieldOfView = 0.785398163f;  // pi / 4, vertically
// The elevation the classic fixed camera looked down at its target from.
inline constexpr float kCameraStartPitch = 0.32175055f;  // atan(100 / 300)

class PreviewCamera {
public:
    // Aims at the bounds' centre from the start direction, from where the whole model fits a view of
    // that aspect at zoom 1, however the camera animation turns it about its upright axis (the
    // bounds are taken as the upright cylinder around them); forgets orbit and pan. A view narrower
    // than the one framed for steps back to keep it whole. Empty bounds frame a cylinder of radius
    // 50 about the origin.
    void frame(const ModelBounds& bounds, float aspect);
    bool framed() const { return framed_; }

    // A drag of the mouse, in pixels of a view viewHeight pixels high.
    void orbit(float dxPixels, float dyPixels);
    // Looks at the target from a direction: yaw turns the eye about the upright axis from the start
    // direction, pitch raises it (kept short of the poles); the pan is forgotten.
    void look(float yaw, float pitch);
    void pan(float dxPixels, float dyPixels, int viewHeight, float zoom);

    // View and projection for a model placed by world, at the zoom, on a view of that aspect.
    CameraMatrices matrices(const D3DXMATRIX& world, float zoom, float aspect) const;
    // The distance from the target at zoom 1.
    float framingDistance() const { return distance_; }
    float yaw() const { return yaw_; }
    float pitch() const { return pitch_; }

private:
    bool framed_ = false;
    D3DXVECTOR3 centre_{0, 0, 0};
    float radius_ = 50;
    float distance_ = 100;
    float yaw_ = 0;
    float pitch_ = kCameraStartPitch;
    float panRight_ = 0, panUp_ = 0;  // in model units, along the view's axes
    float aspectAtFrame_ = 1;
};

// The wheel's effect on the zoom factor: eighths of a notch as Qt reports them, 10 % per notch,
// kept between the zoom buttons' floor and a far limit.
float zoomAfterWheel(float zoom, int angleDeltaEighths);

}  // namespace tess
