/*
 * Builds a small figure out of boxes as MDX bytes, and paints the skin image it is textured with.
 * body() and chest() stack boxes into geosets whose vertices carry a group number, groups() maps
 * those numbers to bones, and bones() animates the bones on one timeline that the spans cut into
 * sequences. humanoidMdx() passes all of it to MdxBuilder. The parts are tied together by
 * position: bone ids index pivots(), group numbers index groups(), and the texture rectangles
 * match the quadrants humanoidSkin() paints, so reordering one means reordering its partner.
 */
#include "tests/support/humanoid_model.h"

#include "tests/support/mdx_builder.h"
#include "tests/support/steady_trig.h"

namespace tess::test {
namespace {

float f(double v) { return static_cast<float>(v); }

// A turn of `degrees` about the unit axis (x, y, z).
Vec4 turn(double x, double y, double z, double degrees) {
    // A quaternion holds the sine and cosine of half the angle, and dividing by 360 instead of 180
    // does the halving: 90 degrees gives h = pi/4, with s and c both about 0.707. The scalar part
    // goes last.
    const double h = degrees * kPi / 360, s = steadySine(h), c = steadyCosine(h);
    return {f(x * s), f(y * s), f(z * s), f(c)};
}

// Object ids as the file stores them. They follow the order of the list bones() returns and of the
// first seven pivots; the attachments go on from 7.
enum Bone : int32_t { kPelvis, kLegLeft, kLegRight, kChest, kHead, kArmRight, kArmLeft };
// Indices into groups(), kept in one byte per vertex. They number groups, not bones, although both
// enums run in the same order.
enum Group : uint8_t { kPelvisGroup, kLegLeftGroup, kLegRightGroup, kChestGroup, kHeadGroup, kArmRightGroup, kArmLeftGroup };

struct Span {
    int32_t start, end;
};
// The spans don't overlap, so a key time belongs to one sequence: 3500 is the middle of the walk.
constexpr Span kStand{0, 2000}, kWalk{3000, 4000}, kAttack{5000, 6000}, kDeath{7000, 8500};

// Texture rectangles (of 32 x 32): armour, skin, cloth, steel; the chest's cloth is see-through.
constexpr Vec2 kArmour0{0, 0}, kArmour1{0.5f, 0.5f}, kSkin0{0.5f, 0}, kSkin1{1, 0.5f};
constexpr Vec2 kCloth0{0, 0.5f}, kCloth1{0.5f, 1}, kSteel0{0.5f, 0.5f}, kSteel1{1, 1};

class Mesh {
public:
    GeosetDesc geoset;

    // An axis-aligned box, flat-shaded, every face showing the rectangle t0..t1.
    void box(const Vec3& lo, const Vec3& hi, Vec2 t0, Vec2 t1, uint8_t group) {
        // Picks a corner by flags: 0 takes the low coordinate of that axis, 1 the high one.
        const auto p = [&](int x, int y, int z) { return Vec3{x ? hi[0] : lo[0], y ? hi[1] : lo[1], z ? hi[2] : lo[2]}; };
        // v grows downwards in the image, so a and b, the lower corners of a side face, take the
        // larger v.
        const Vec2 a{t0[0], t1[1]}, b{t1[0], t1[1]}, c{t1[0], t0[1]}, d{t0[0], t0[1]};
        // Each face lists its corners counter-clockwise as seen from outside, so the winding
        // agrees with the normal given. Swapping two corners would break that.
        quad(p(0, 0, 0), p(1, 0, 0), p(1, 0, 1), p(0, 0, 1), {0, -1, 0}, a, b, c, d, group);
        quad(p(1, 1, 0), p(0, 1, 0), p(0, 1, 1), p(1, 1, 1), {0, 1, 0}, a, b, c, d, group);
        quad(p(1, 0, 0), p(1, 1, 0), p(1, 1, 1), p(1, 0, 1), {1, 0, 0}, a, b, c, d, group);
        quad(p(0, 1, 0), p(0, 0, 0), p(0, 0, 1), p(0, 1, 1), {-1, 0, 0}, a, b, c, d, group);
        quad(p(0, 0, 1), p(1, 0, 1), p(1, 1, 1), p(0, 1, 1), {0, 0, 1}, a, b, c, d, group);
        quad(p(0, 1, 0), p(1, 1, 0), p(1, 0, 0), p(0, 0, 0), {0, 0, -1}, a, b, c, d, group);
    }

private:
    void quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& n, Vec2 ta, Vec2 tb, Vec2 tc,
              Vec2 td, uint8_t group) {
        // Taken before the four vertices are added, so it is the index of the first one. Faces
        // share no corners because each needs its own normal: a box adds 24 vertices and 36
        // indices. body() with its 11 boxes reaches 264 vertices, far below what 16-bit indices
        // can address.
        const auto base = static_cast<uint16_t>(geoset.vertices.size());
        for (const Vec3& p : {a, b, c, d}) {
            geoset.vertices.push_back(p);
            geoset.normals.push_back(n);
            geoset.vertexGroups.push_back(group);
        }
        for (const Vec2 t : {ta, tb, tc, td}) geoset.uvs.push_back(t);
        // Two triangles split along the diagonal from a to c. The first face of a second box has
        // base 24 and gets 24, 25, 26, 24, 26, 27.
        for (const int i : {0, 1, 2, 0, 2, 3}) geoset.indices.push_back(static_cast<uint16_t>(base + i));
    }
};

// Every group moves with one bone; the arms' name the chest too, as skinned files do (only the first
// moves a vertex, and the arm's part is the chest's anyway).
std::vector<std::vector<int32_t>> groups() {
    return {{kPelvis}, {kLegLeft}, {kLegRight}, {kChest}, {kHead}, {kArmRight, kChest}, {kArmLeft, kChest}};
}

GeosetDesc body() {
    Mesh m;
    m.box({-4, 4, 0}, {4, 12, 46}, kCloth0, kCloth1, kLegLeftGroup);
    m.box({-4, -12, 0}, {4, -4, 46}, kCloth0, kCloth1, kLegRightGroup);
    m.box({-3, 4, 0}, {9, 12, 4}, kArmour0, kArmour1, kLegLeftGroup);  // feet, toes forward
    m.box({-3, -12, 0}, {9, -4, 4}, kArmour0, kArmour1, kLegRightGroup);
    m.box({-5, -12, 44}, {5, 12, 54}, kArmour0, kArmour1, kPelvisGroup);
    m.box({-4, -18, 52}, {4, -12, 78}, kArmour0, kArmour1, kArmRightGroup);
    m.box({-4, 12, 52}, {4, 18, 78}, kArmour0, kArmour1, kArmLeftGroup);
    m.box({-5, -5, 80}, {5, 5, 96}, kSkin0, kSkin1, kHeadGroup);
    m.box({5, -2, 86}, {7, 2, 90}, kSkin0, kSkin1, kHeadGroup);  // the nose says where the front is
    m.box({-4, -21, 50}, {8, -15, 54}, kSteel0, kSteel1, kArmRightGroup);  // the hand and the hilt
    m.box({8, -19.5f, 51}, {40, -16.5f, 53}, kSteel0, kSteel1, kArmRightGroup);  // the blade, forward
    GeosetDesc g = m.geoset;
    g.matrixGroups = groups();
    return g;
}

GeosetDesc chest() {
    Mesh m;
    m.box({-6, -12, 54}, {6, 12, 80}, kCloth0, kCloth1, kChestGroup);
    GeosetDesc g = m.geoset;
    g.matrixGroups = groups();
    // Index into the materials of humanoidMdx(), where 1 is the cloth with the team colour.
    g.materialId = 1;
    return g;
}

QuaternionTrack swing(double x, double y, double z, Span s, std::initializer_list<std::pair<int32_t, double>> keys) {
    QuaternionTrack t;
    // Key times are given from the start of the sequence: offset 500 in the walk becomes 3500.
    for (const auto& [at, degrees] : keys) t.keys.push_back({s.start + at, turn(x, y, z, degrees)});
    return t;
}

// Joins the keys of one bone's sequences into one track.
QuaternionTrack join(std::initializer_list<QuaternionTrack> parts) {
    QuaternionTrack t;
    // Only the keys are carried over, no other setting of the parts. Nothing sorts them
    // afterwards, so the parts must come in timeline order.
    for (const QuaternionTrack& p : parts) t.keys.insert(t.keys.end(), p.keys.begin(), p.keys.end());
    return t;
}

std::vector<NodeDesc> bones() {
    // Two keys without a turn, at both ends of the span, hold the bone at rest. Without them it
    // would drift between the keys of the neighbouring sequences.
    const auto still = [](Span s) { return swing(0, 0, 1, s, {{0, 0}, {s.end - s.start, 0}}); };
    NodeDesc pelvis{.name = "Bone_Root", .objectId = kPelvis};
    // Dying: a fall backwards about the pelvis, then down to the ground.
    pelvis.rotation = join({still(kStand), still(kWalk), still(kAttack), swing(0, 1, 0, kDeath, {{0, 0}, {1000, -85}, {1500, -85}})});
    // The walk lifts the body by 2 units twice per cycle, once per step. In death the pelvis sinks
    // by 42 as it turns, from its pivot height of 50 down to 8, and stays there to the end.
    pelvis.translation = VectorTrack{.keys = {{kStand.start, {0, 0, 0}}, {kWalk.start, {0, 0, 0}}, {kWalk.start + 250, {0, 0, 2}},
                                              {kWalk.start + 500, {0, 0, 0}}, {kWalk.start + 750, {0, 0, 2}}, {kWalk.end, {0, 0, 0}},
                                              {kAttack.start, {0, 0, 0}}, {kDeath.start, {0, 0, 0}}, {kDeath.start + 1000, {0, 0, -42}},
                                              {kDeath.end, {0, 0, -42}}}};
    // The sign puts the legs in opposite phase: at 3000 the left is at 30 degrees and the right at
    // -30, at 3500 the reverse. The last key equals the first, so the walk loops without a jump.
    const auto leg = [&](double sign) {
        return join({still(kStand), swing(0, 1, 0, kWalk, {{0, 30 * sign}, {500, -30 * sign}, {1000, 30 * sign}}),
                     still(kAttack), still(kDeath)});
    };
    NodeDesc legLeft{.name = "Bone_Leg_Left", .objectId = kLegLeft, .parentId = kPelvis, .rotation = leg(1)};
    NodeDesc legRight{.name = "Bone_Leg_Right", .objectId = kLegRight, .parentId = kPelvis, .rotation = leg(-1)};
    NodeDesc chestBone{.name = "Bone_Chest", .objectId = kChest, .parentId = kPelvis,
                       .rotation = join({swing(0, 1, 0, kStand, {{0, 0}, {1000, 4}, {2000, 0}}), still(kWalk),
                                         swing(0, 0, 1, kAttack, {{0, 0}, {300, 25}, {600, -20}, {1000, 0}}), still(kDeath)})};
    NodeDesc head{.name = "Bone_Head", .objectId = kHead, .parentId = kChest,
                  .rotation = join({swing(0, 0, 1, kStand, {{0, 0}, {500, 20}, {1500, -20}, {2000, 0}}), still(kWalk),
                                    still(kAttack), still(kDeath)})};
    // The arm swings in phase with the opposite leg. In the attack it goes back to 110 degrees by
    // 5350, then forward past its rest position to -30 at 5650.
    NodeDesc armRight{.name = "Bone_Arm_Right", .objectId = kArmRight, .parentId = kChest,
                      .rotation = join({still(kStand), swing(0, 1, 0, kWalk, {{0, 20}, {500, -20}, {1000, 20}}),
                                        swing(0, 1, 0, kAttack, {{0, 0}, {350, 110}, {650, -30}, {1000, 0}}), still(kDeath)})};
    NodeDesc armLeft{.name = "Bone_Arm_Left", .objectId = kArmLeft, .parentId = kChest,
                     .rotation = join({still(kStand), swing(0, 1, 0, kWalk, {{0, -20}, {500, 20}, {1000, -20}}),
                                       still(kAttack), still(kDeath)})};
    return {pelvis, legLeft, legRight, chestBone, head, armRight, armLeft};
}

std::vector<AttachmentDesc> attachments() {
    return {{.node = {.name = "Head Ref", .objectId = 7, .parentId = kHead}, .attachmentId = 0},
            {.node = {.name = "Chest Ref", .objectId = 8, .parentId = kChest}, .attachmentId = 1},
            {.node = {.name = "Weapon Ref", .objectId = 9, .parentId = kArmRight}, .attachmentId = 2},
            {.node = {.name = "Origin Ref", .objectId = 10}, .attachmentId = 3}};
}

std::vector<Vec3> pivots() {
    // One joint per object id, bones first and then attachments. The hips sit at the top of the
    // leg boxes, and entry 9, the weapon's, is the centre of the hand's box.
    return {{0, 0, 50},  {0, 8, 46},  {0, -8, 46}, {0, 0, 56}, {0, 0, 80}, {0, -15, 76}, {0, 15, 76},
            {0, 0, 88},  {0, 0, 68},  {2, -18, 52}, {0, 0, 0}};
}

}  // namespace

std::vector<uint8_t> humanoidMdx(bool hiddenGhost) {
    const MaterialDesc skin{.layers = {{.filterMode = 0, .textureId = 0}}};
    // The team colour is drawn first, opaque, and the skin is blended over it, so it shows where
    // the skin's alpha is 0.
    const MaterialDesc teamCloth{.layers = {{.filterMode = 0, .textureId = 1}, {.filterMode = 2, .textureId = 0}}};
    std::vector<GeosetDesc> geosets = {body(), chest()};
    std::vector<MaterialDesc> materials = {skin, teamCloth};
    std::vector<GeosetAnimationDesc> animations;
    if (hiddenGhost) {
        Mesh m;
        m.box({-30, -30, -20}, {30, 30, 300}, kSkin0, kSkin1, kPelvisGroup);
        geosets.push_back(m.geoset);
        geosets.back().matrixGroups = groups();
        geosets.back().materialId = 2;
        materials.push_back({.layers = {{.filterMode = 0, .textureId = 0}, {.filterMode = 3, .textureId = 1}}});
        // Interpolation 0 holds each value until the next key, so one zero at the start of each
        // sequence keeps the alpha at 0 throughout. The geosetId of 2 below relies on the ghost
        // being the third geoset.
        ScalarTrack hidden{.interpolation = 0};
        for (const Span s : {kStand, kWalk, kAttack, kDeath}) hidden.keys.push_back({s.start, {0}});
        animations.push_back({.geosetId = 2, .alpha = hidden});
    }
    MdxBuilder b;
    b.model("Humanoid")
        .sequences({{.name = "Stand", .start = kStand.start, .end = kStand.end},
                    {.name = "Walk", .start = kWalk.start, .end = kWalk.end},
                    {.name = "Attack", .start = kAttack.start, .end = kAttack.end},
                    {.name = "Death", .start = kDeath.start, .end = kDeath.end, .nonLooping = 1}})
        .materials(materials)
        .textures({{.replaceableId = 0, .path = "Textures\\Humanoid.blp"}, {.replaceableId = 1}})
        .geosets(geosets);
    if (!animations.empty()) b.geosetAnimations(animations);
    return b.bones(bones()).attachments(attachments()).pivots(pivots()).build();
}

RgbaImage humanoidSkin() {
    RgbaImage image{32, 32, {}};
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            const bool right = x >= 16, bottom = y >= 16;
            std::array<uint8_t, 4> c = !bottom ? (right ? std::array<uint8_t, 4>{214, 170, 130, 255}   // skin
                                                        : std::array<uint8_t, 4>{120, 122, 128, 255})  // armour
                                               : (right ? std::array<uint8_t, 4>{200, 204, 210, 255}   // steel
                                                        : std::array<uint8_t, 4>{90, 60, 40, 255});    // cloth
            // Stripes of the cloth let the team colour through.
            if (bottom && !right && (x / 4) % 2 == 0) c = {0, 0, 0, 0};
            // True where x and y agree in their low three bits, which draws diagonals 8 pixels
            // apart. All three channels get half the red value, so skin turns to grey 107 and
            // armour to grey 60; that keeps the image at seven colours.
            if (!bottom && ((x ^ y) & 7) == 0) c[0] = c[1] = c[2] = static_cast<uint8_t>(c[0] / 2);
            image.pixels.insert(image.pixels.end(), c.begin(), c.end());
        }
    return image;
}

}  // namespace tess::test
