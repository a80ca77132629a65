#include "iqm/joint_poses.h"

#include <cmath>
#include <cstring>

namespace tess::iqm {
namespace {

using Matrix = double[3][3];

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
bool normalise(double v[3]) {
    const double length = std::sqrt(dot(v, v));
    if (!(length > 1e-12) || !std::isfinite(length)) return false;
    for (int k = 0; k < 3; ++k) v[k] /= length;
    return true;
}

// T x R x diag(scale): the form every joint's transform takes here, either with an even scale or
// with no turn, so that the engine's order of turning and scaling does not matter.
struct Place {
    double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double t[3] = {};
    double s[3] = {1, 1, 1};
};

// The unit quaternion (x, y, z, w) of a rotation matrix (column vectors).
void quaternionOf(const double (&m)[3][3], float out[4]) {
    double q[4];
    const double trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0) {
        const double s = 2 * std::sqrt(1 + trace);
        q[3] = s / 4, q[0] = (m[2][1] - m[1][2]) / s, q[1] = (m[0][2] - m[2][0]) / s, q[2] = (m[1][0] - m[0][1]) / s;
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        const double s = 2 * std::sqrt(std::max(0.0, 1 + m[0][0] - m[1][1] - m[2][2]));
        q[3] = (m[2][1] - m[1][2]) / s, q[0] = s / 4, q[1] = (m[0][1] + m[1][0]) / s, q[2] = (m[0][2] + m[2][0]) / s;
    } else if (m[1][1] > m[2][2]) {
        const double s = 2 * std::sqrt(std::max(0.0, 1 + m[1][1] - m[0][0] - m[2][2]));
        q[3] = (m[0][2] - m[2][0]) / s, q[0] = (m[0][1] + m[1][0]) / s, q[1] = s / 4, q[2] = (m[1][2] + m[2][1]) / s;
    } else {
        const double s = 2 * std::sqrt(std::max(0.0, 1 + m[2][2] - m[0][0] - m[1][1]));
        q[3] = (m[1][0] - m[0][1]) / s, q[0] = (m[0][2] + m[2][0]) / s, q[1] = (m[1][2] + m[2][1]) / s, q[2] = s / 4;
    }
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (int k = 0; k < 4; ++k) out[k] = length > 0 && std::isfinite(length) ? static_cast<float>(q[k] / length) : (k == 3 ? 1.0f : 0.0f);
}

Transform transformOf(const Place& p, double scale) {
    Transform t;
    quaternionOf(p.r, t.rotate);
    for (int k = 0; k < 3; ++k) t.translate[k] = static_cast<float>(p.t[k] * scale), t.scale[k] = static_cast<float>(p.s[k]);
    return t;
}

// A node's place in the model: turned, moved, and with its even scale when the joint carries it.
Place nodePlace(const NodeFrame& f, bool evenScale) {
    Place p;
    std::memcpy(p.r, f.rotation, sizeof p.r);
    std::memcpy(p.t, f.origin, sizeof p.t);
    if (evenScale) p.s[0] = p.s[1] = p.s[2] = f.scale[0];
    return p;
}

// b relative to the rigid place a: a^-1 b.
Place relative(const Place& a, const Place& b) {
    Place out;
    double d[3];
    for (int k = 0; k < 3; ++k) d[k] = b.t[k] - a.t[k];
    for (int i = 0; i < 3; ++i) {
        out.t[i] = a.r[0][i] * d[0] + a.r[1][i] * d[1] + a.r[2][i] * d[2];
        for (int j = 0; j < 3; ++j) out.r[i][j] = a.r[0][i] * b.r[0][j] + a.r[1][i] * b.r[1][j] + a.r[2][i] * b.r[2][j];
        out.s[i] = b.s[i];
    }
    return out;
}

// The place moved by m (row vectors): the player part's frame.
Place moved(const Place& p, const D3DXMATRIX& m) {
    Place out = p;
    for (int i = 0; i < 3; ++i) {
        out.t[i] = m.m[0][i] * p.t[0] + m.m[1][i] * p.t[1] + m.m[2][i] * p.t[2] + m.m[3][i];
        for (int j = 0; j < 3; ++j) out.r[i][j] = m.m[0][i] * p.r[0][j] + m.m[1][i] * p.r[1][j] + m.m[2][i] * p.r[2][j];
    }
    return out;
}

Place scalePlace(const double (&s)[3]) {
    Place p;
    std::memcpy(p.s, s, sizeof p.s);
    return p;
}

}  // namespace

NodeFrame nodeFrame(const D3DXMATRIX& m, const float pivot[3], const NodeFrame* previous) {
    NodeFrame f;
    for (int k = 0; k < 3; ++k)
        f.origin[k] = double{pivot[0]} * m.m[0][k] + double{pivot[1]} * m.m[1][k] + double{pivot[2]} * m.m[2][k] + m.m[3][k];
    double q[3][3];
    bool zero[3];
    int zeros = 0;
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) q[i][k] = m.m[i][k];
        f.scale[i] = std::sqrt(dot(q[i], q[i]));
        zero[i] = !normalise(q[i]);
        zeros += zero[i];
        if (zero[i]) f.scale[i] = 0;
    }
    if (zeros >= 2) {
        // Collapsed to a line or a point: its turn no longer shows, so it keeps the last one.
        if (previous) std::memcpy(f.rotation, previous->rotation, sizeof f.rotation);
        return f;
    }
    if (zeros == 1) {
        const int i = zero[0] ? 0 : zero[1] ? 1 : 2;
        cross(q[(i + 1) % 3], q[(i + 2) % 3], q[i]);
    }
    // At right angles (they are, up to rounding), the third from the first two; a mirrored frame
    // keeps its mirroring as a negative scale along z.
    const double along = dot(q[1], q[0]);
    for (int k = 0; k < 3; ++k) q[1][k] -= along * q[0][k];
    normalise(q[1]);
    double z[3];
    cross(q[0], q[1], z);
    if (dot(z, q[2]) < 0) f.scale[2] = -f.scale[2];
    std::memcpy(q[2], z, sizeof z);
    // The rows of the bone matrix are the rotation's columns.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) f.rotation[i][j] = q[j][i];
    return f;
}

void poseJoints(const JointPlan& plan, const FramePlaces& frame, std::span<Transform> locals) {
    const size_t n = plan.joints.size();
    std::vector<Place> model(n);  // each joint's place in the model, unmoved (rigid where a joint has children)
    for (size_t j = 0; j < n; ++j) {
        const PlannedJoint& joint = plan.joints[j];
        const NodeFrame* node = joint.node >= 0 ? &frame.nodes[static_cast<size_t>(joint.node)] : nullptr;
        Place local;
        bool root = joint.parent < 0;
        switch (joint.role) {
            case JointRole::Tag: {
                const TagPlace& tag = frame.tags[static_cast<size_t>(joint.tag)];
                for (int i = 0; i < 3; ++i) {
                    local.t[i] = tag.origin[i];
                    for (int k = 0; k < 3; ++k) local.r[i][k] = tag.axis[k][i];
                }
                root = false;  // in the part's own frame already: not moved
                break;
            }
            case JointRole::Node:
                model[j] = nodePlace(*node, joint.evenScale);
                local = root ? model[j] : relative(model[static_cast<size_t>(joint.parent)], model[j]);
                break;
            case JointRole::Copy:
                model[j] = nodePlace(*node, joint.evenScale);
                local = model[j];
                break;
            case JointRole::NodeScale:
            case JointRole::CopyScale:
                local = scalePlace(node->scale);
                break;
            case JointRole::Visibility: {
                const double v = frame.shown[static_cast<size_t>(joint.group)] ? 1 : 0;
                local.s[0] = local.s[1] = local.s[2] = v;
                break;
            }
        }
        if (root && frame.moved) local = moved(local, *frame.moved);
        locals[j] = transformOf(local, frame.scale);
    }
}

std::vector<Transform> bindJoints(const JointPlan& plan, std::span<const std::array<float, 3>> pivots,
                                  std::span<const TagPlace> firstTags, double scale) {
    std::vector<Transform> out(plan.joints.size());
    for (size_t j = 0; j < plan.joints.size(); ++j) {
        const PlannedJoint& joint = plan.joints[j];
        Transform& t = out[j];
        if (joint.role == JointRole::Tag) {
            Place p;
            const TagPlace& tag = firstTags[static_cast<size_t>(joint.tag)];
            for (int i = 0; i < 3; ++i) {
                p.t[i] = tag.origin[i];
                for (int k = 0; k < 3; ++k) p.r[i][k] = tag.axis[k][i];
            }
            t = transformOf(p, scale);
        } else if (joint.role == JointRole::Node || joint.role == JointRole::Copy) {
            const std::array<float, 3>& pivot = pivots[static_cast<size_t>(joint.node)];
            const PlannedJoint* parent = joint.parent >= 0 ? &plan.joints[static_cast<size_t>(joint.parent)] : nullptr;
            const bool fromNode = parent && parent->role == JointRole::Node;
            for (int k = 0; k < 3; ++k) {
                const double above = fromNode ? pivots[static_cast<size_t>(parent->node)][static_cast<size_t>(k)] : 0.0;
                t.translate[k] = static_cast<float>((pivot[static_cast<size_t>(k)] - above) * scale);
            }
        }
    }
    return out;
}

}  // namespace tess::iqm
