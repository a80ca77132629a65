#include "app/preview_camera.h"

#include <algorithm>
#include <cmath>

#include "math/d3dx_math.h"

namespace tess {

namespace {

constexpr float kMaxPitch = 1.55f;  // just short of straight down or up, where "up" would flip
constexpr float kRadiansPerPixel = 0.01f;
constexpr float kFramingMargin = 1.08f;

D3DXVECTOR3 add(D3DXVECTOR3 a, D3DXVECTOR3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3DXVECTOR3 scaled(D3DXVECTOR3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }

}  // namespace

void PreviewCamera::frame(const ModelBounds& bounds) {
    framed_ = true;
    centre_ = bounds.empty ? D3DXVECTOR3{0, 0, 0} : bounds.centre();
    radius_ = bounds.empty ? 50.0f : std::max(bounds.radius(), 1e-3f);
    // The sphere fits the narrower of the two fields of view whatever the aspect turns out to be
    // (matrices() widens the distance for views narrower than tall).
    distance_ = radius_ * kFramingMargin / std::sin(kCameraFieldOfView / 2);
    yaw_ = 0;
    pitch_ = kCameraStartPitch;
    panRight_ = panUp_ = 0;
}

void PreviewCamera::orbit(float dxPixels, float dyPixels) {
    yaw_ = std::remainder(yaw_ + dxPixels * kRadiansPerPixel, 6.28318531f);
    pitch_ = std::clamp(pitch_ + dyPixels * kRadiansPerPixel, -kMaxPitch, kMaxPitch);
}

void PreviewCamera::pan(float dxPixels, float dyPixels, int viewHeight, float zoom) {
    // What a pixel covers at the target's depth, so the model follows the pointer.
    const float unitsPerPixel =
        2.0f * distance_ * zoom * std::tan(kCameraFieldOfView / 2) / static_cast<float>(std::max(viewHeight, 1));
    panRight_ -= dxPixels * unitsPerPixel;
    panUp_ += dyPixels * unitsPerPixel;
}

CameraMatrices PreviewCamera::matrices(const D3DXMATRIX& world, float zoom, float aspect) const {
    aspect = aspect > 0 && std::isfinite(aspect) ? aspect : 1.0f;
    float c[3] = {centre_.x, centre_.y, centre_.z}, target[3];
    transformPoint(world, c, target);

    // A view narrower than tall has the narrower horizontal field: step back until it fits that too.
    const float halfFovX = std::atan(std::tan(kCameraFieldOfView / 2) * aspect);
    const float fit = aspect < 1 ? std::sin(kCameraFieldOfView / 2) / std::sin(halfFovX) : 1.0f;
    const float distance = distance_ * fit * zoom;

    const D3DXVECTOR3 back{std::cos(pitch_) * std::sin(yaw_), std::sin(pitch_), -std::cos(pitch_) * std::cos(yaw_)};
    const D3DXVECTOR3 right{std::cos(yaw_), 0, std::sin(yaw_)};
    D3DXVECTOR3 up;
    D3DXVECTOR3 forward = scaled(back, -1);
    D3DXVec3Cross(&up, &forward, &right);
    const D3DXVECTOR3 at = add(add({target[0], target[1], target[2]}, scaled(right, panRight_)), scaled(up, panUp_));
    const D3DXVECTOR3 eye = add(at, scaled(back, distance));
    const D3DXVECTOR3 worldUp{0, 1, 0};

    CameraMatrices m;
    D3DXMatrixLookAtLH(&m.view, &eye, &at, &worldUp);
    // Planes around the model's sphere, wide enough for the ground grid around it.
    const float zn = std::max(distance - 3 * radius_, distance * 0.001f);
    const float zf = distance + 6 * radius_;
    D3DXMatrixPerspectiveFovLH(&m.projection, kCameraFieldOfView, aspect, zn, zf);
    return m;
}

float zoomAfterWheel(float zoom, int angleDeltaEighths) {
    const float notches = static_cast<float>(angleDeltaEighths) / 120.0f;
    return std::clamp(zoom * std::pow(0.9f, notches), 0.1f, 50.0f);
}

}  // namespace tess
