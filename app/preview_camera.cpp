#include "app/preview_camera.h"

#include <algorithm>
#include <cmath>

#include "math/d3dx_math.h"

namespace tess {

namespace {

constexpr float kMaxPitch = 1.55f;  // just short of straight down or up, where "up" would flip
constexpr float kRadiansPerPixel = 0.01f;
constexpr float kFramingMargin = 1.06f;

D3DXVECTOR3 add(D3DXVECTOR3 a, D3DXVECTOR3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3DXVECTOR3 scaled(D3DXVECTOR3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }

}  // namespace

void PreviewCamera::frame(const ModelBounds& bounds, float aspect) {
    framed_ = true;
    aspectAtFrame_ = aspect > 0 && std::isfinite(aspect) ? aspect : 1.0f;
    centre_ = bounds.empty ? D3DXVECTOR3{0, 0, 0} : bounds.centre();
    radius_ = bounds.empty ? 50.0f : std::max(bounds.radius(), 1e-3f);
    const float across = bounds.empty ? 50.0f : 0.5f * std::hypot(bounds.max.x - bounds.min.x, bounds.max.y - bounds.min.y);
    const float halfHeight = bounds.empty ? 50.0f : 0.5f * (bounds.max.z - bounds.min.z);
    yaw_ = 0;
    pitch_ = kCameraStartPitch;
    panRight_ = panUp_ = 0;

    // Points around the cylinder's top and bottom rims, in the view's axes at the start direction
    // (x right, y up, z away from the eye), each asking for the distance that keeps it in the view.
    const float tanV = std::tan(kCameraFieldOfView / 2), tanH = tanV * aspectAtFrame_;
    const float sp = std::sin(pitch_), cp = std::cos(pitch_);
    float needed = 1e-3f;
    constexpr int kRimPoints = 32;
    for (int k = 0; k < kRimPoints; ++k) {
        const float angle = 6.28318531f * static_cast<float>(k) / kRimPoints;
        const float x = across * std::cos(angle), depth = across * std::sin(angle);
        for (float z : {-halfHeight, halfHeight}) {
            // Looking down by the pitch: the model's up (z) and the depth away from the eye mix into
            // the view's up and its depth.
            const float vy = z * cp + depth * sp, vz = depth * cp - z * sp;
            needed = std::max({needed, std::abs(x) / tanH - vz, std::abs(vy) / tanV - vz});
        }
    }
    // The rim is sampled: a little more covers what lies between the points.
    distance_ = needed * kFramingMargin;
}

void PreviewCamera::orbit(float dxPixels, float dyPixels) {
    // As a trackball: the model turns the way the pointer moves (a drag right brings its right
    // side away and its left side into view), and a drag down tips its top towards the eye.
    yaw_ = std::remainder(yaw_ - dxPixels * kRadiansPerPixel, 6.28318531f);
    pitch_ = std::clamp(pitch_ + dyPixels * kRadiansPerPixel, -kMaxPitch, kMaxPitch);
}

void PreviewCamera::look(float yaw, float pitch) {
    yaw_ = std::remainder(yaw, 6.28318531f);
    pitch_ = std::clamp(pitch, -kMaxPitch, kMaxPitch);
    panRight_ = panUp_ = 0;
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

    // A view narrower than the one framed for has the narrower field across: step back to keep it.
    const float fit = aspect < aspectAtFrame_ ? aspectAtFrame_ / aspect : 1.0f;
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
