// Writes the bundled sample: examples/windmill.mdx, a windmill with turning sails and a waving,
// fading banner in team colour, and examples/windmill.mdl, the same model as MDL text; examples/windmill.bmp, its 64 x 64 texture with transparent areas;
// and the textures the model names, as BLP files where the texture finder looks for them:
// examples/Textures/Windmill.blp (the skin, with 8 bits of alpha) and
// examples/ReplaceableTextures/TeamColor/TeamColor00.blp (the first team's colour).
//
//   make-sample-model <output folder>
//
// The output is the same byte for byte on every machine: the geometry uses only exact arithmetic
// and a sine of our own (no library calls whose last bit may differ).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "image/texture_image.h"
#include "io/file_io.h"
#include "tests/support/blp_writer.h"
#include "model/mdx_document.h"
#include "tests/support/mdl_writer.h"
#include "tests/support/mdx_builder.h"
#include "tests/support/steady_trig.h"

using namespace tess::test;

namespace {

double sine(double x) { return steadySine(x); }
double cosine(double x) { return steadyCosine(x); }
double radians(double degrees) { return degrees * kPi / 180; }
float f(double v) { return static_cast<float>(v); }

// The model is built facing -y and then turned a quarter about z, so that it faces +x as models
// of this kind do (and the preview's default view, from 30 degrees off +x, sees its front). The
// quarter turn is exact.
Vec3 turn(const Vec3& v) { return {0.0f - v[1], v[0], v[2]}; }  // 0 - y: no negative zeros

// --- texture layout (64 x 64, v = 0 at the top) -------------------------------------------------
// stone (tower)  x 0..31,  y 0..31      roof tiles    x 32..63, y 0..31
// sail lattice   x 0..31,  y 32..63     banner        x 32..63, y 32..47
//                                       wood          x 32..63, y 48..63
constexpr int kTextureSize = 64;
Vec2 uv(double px, double py) { return {f(px / kTextureSize), f(py / kTextureSize)}; }

struct Mesh {
    GeosetDesc geoset;

    // A flat-shaded quad a, b, c, d (counter-clockwise seen from outside) with its texture corners.
    void quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, Vec2 ta, Vec2 tb, Vec2 tc, Vec2 td,
              uint8_t group = 0) {
        uint16_t base = static_cast<uint16_t>(geoset.vertices.size());
        Vec3 n = normal(a, b, c);
        for (const Vec3& p : {a, b, c, d}) add(p, n, group);
        for (Vec2 t : {ta, tb, tc, td}) geoset.uvs.push_back(t);
        for (int i : {0, 1, 2, 0, 2, 3}) geoset.indices.push_back(static_cast<uint16_t>(base + i));
    }
    void triangle(const Vec3& a, const Vec3& b, const Vec3& c, Vec2 ta, Vec2 tb, Vec2 tc, uint8_t group = 0) {
        uint16_t base = static_cast<uint16_t>(geoset.vertices.size());
        Vec3 n = normal(a, b, c);
        for (const Vec3& p : {a, b, c}) add(p, n, group);
        for (Vec2 t : {ta, tb, tc}) geoset.uvs.push_back(t);
        for (int i : {0, 1, 2}) geoset.indices.push_back(static_cast<uint16_t>(base + i));
    }
    // An axis-aligned box from lo to hi, every face showing the texture rectangle t0..t1.
    void box(const Vec3& lo, const Vec3& hi, Vec2 t0, Vec2 t1, uint8_t group = 0) {
        auto p = [&](int x, int y, int z) { return Vec3{x ? hi[0] : lo[0], y ? hi[1] : lo[1], z ? hi[2] : lo[2]}; };
        Vec2 a{t0[0], t1[1]}, b{t1[0], t1[1]}, c{t1[0], t0[1]}, d{t0[0], t0[1]};
        quad(p(0, 0, 0), p(1, 0, 0), p(1, 0, 1), p(0, 0, 1), a, b, c, d, group);  // -y
        quad(p(1, 1, 0), p(0, 1, 0), p(0, 1, 1), p(1, 1, 1), a, b, c, d, group);  // +y
        quad(p(1, 0, 0), p(1, 1, 0), p(1, 1, 1), p(1, 0, 1), a, b, c, d, group);  // +x
        quad(p(0, 1, 0), p(0, 0, 0), p(0, 0, 1), p(0, 1, 1), a, b, c, d, group);  // -x
        quad(p(0, 0, 1), p(1, 0, 1), p(1, 1, 1), p(0, 1, 1), a, b, c, d, group);  // +z
        quad(p(0, 1, 0), p(1, 1, 0), p(1, 0, 0), p(0, 0, 0), a, b, c, d, group);  // -z
    }

private:
    void add(const Vec3& p, const Vec3& n, uint8_t group) {
        geoset.vertices.push_back(turn(p));
        geoset.normals.push_back(turn(n));
        geoset.vertexGroups.push_back(group);
    }
    static Vec3 normal(const Vec3& a, const Vec3& b, const Vec3& c) {
        double u[3], v[3];
        for (int k = 0; k < 3; ++k) {
            u[k] = double{b[k]} - a[k];
            v[k] = double{c[k]} - a[k];
        }
        double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        double length2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
        // Newton's square root: exact arithmetic only.
        double length = length2 > 1 ? length2 : 1;
        for (int i = 0; i < 60; ++i) length = 0.5 * (length + length2 / length);
        if (length2 == 0) return {0, 0, 1};
        return {f(n[0] / length), f(n[1] / length), f(n[2] / length)};
    }
};

// Corner j of a regular octagon of the given radius at height z; side 0 faces -y (the camera).
Vec3 octagon(int j, double radius, double z) {
    double angle = -kPi / 2 - kPi / 8 + j * kPi / 4;
    return {f(radius * cosine(angle)), f(radius * sine(angle)), f(z)};
}

constexpr double kTowerHeight = 80, kTowerBottomRadius = 24, kTowerTopRadius = 15;
constexpr double kRoofBase = 78, kRoofApex = 108, kRoofRadius = 20;
const Vec3 kHubCenter = {0, -20, 85};
constexpr double kBladeLength = 55;
constexpr double kFlagBottom = 116, kFlagTop = 127, kFlagLength = 24;

GeosetDesc tower() {
    Mesh m;
    for (int k = 0; k < 8; ++k) {
        Vec3 a = octagon(k, kTowerBottomRadius, 0), b = octagon(k + 1, kTowerBottomRadius, 0);
        Vec3 c = octagon(k + 1, kTowerTopRadius, kTowerHeight), d = octagon(k, kTowerTopRadius, kTowerHeight);
        double u0 = 4.0 * k, u1 = u0 + 4;
        m.quad(a, b, c, d, uv(u0, 32), uv(u1, 32), uv(u1, 0), uv(u0, 0));
    }
    return m.geoset;
}

GeosetDesc roof() {
    Mesh m;
    Vec3 apex{0, 0, f(kRoofApex)};
    for (int k = 0; k < 8; ++k) {
        double u0 = 32 + 4.0 * k;
        m.triangle(octagon(k, kRoofRadius, kRoofBase), octagon(k + 1, kRoofRadius, kRoofBase), apex, uv(u0, 32),
                   uv(u0 + 4, 32), uv(u0 + 2, 0));
    }
    // The flag pole stands on the apex; it does not fade with the banner.
    m.box({-1, -1, f(kRoofApex - 2)}, {1, 1, f(kFlagTop + 1)}, uv(34, 50), uv(36, 62));
    return m.geoset;
}

GeosetDesc hub() {
    Mesh m;
    m.box({f(kHubCenter[0] - 5), f(kHubCenter[1] - 7), f(kHubCenter[2] - 5)},
          {f(kHubCenter[0] + 5), f(kHubCenter[1] + 6), f(kHubCenter[2] + 5)}, uv(40, 50), uv(56, 62));
    return m.geoset;
}

// Four lattice sails on spars, in the plane y = hub - 8, each turned a quarter further about the hub.
GeosetDesc blades() {
    Mesh m;
    float y = f(kHubCenter[1] - 8);
    for (int k = 0; k < 4; ++k) {
        double angle = k * kPi / 2;
        double ax = cosine(angle), az = sine(angle);    // along the blade
        double sx = -az, sz = ax;                       // across it
        auto at = [&](double along, double across) {
            return Vec3{f(kHubCenter[0] + along * ax + across * sx), y, f(kHubCenter[2] + along * az + across * sz)};
        };
        // The spar, then the sail on one side of it.
        m.quad(at(0, -1), at(kBladeLength, -1), at(kBladeLength, 1), at(0, 1), uv(33, 63), uv(63, 63), uv(63, 61),
               uv(33, 61));
        m.quad(at(8, 1), at(kBladeLength, 1), at(kBladeLength, 13), at(8, 13), uv(1, 63), uv(31, 63), uv(31, 33),
               uv(1, 33));
    }
    return m.geoset;
}

// A 6 x 3 grid from the pole outwards; its columns follow the three flag bones.
GeosetDesc banner() {
    Mesh m;
    const int columns = 6, rows = 3;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            double x = 1 + kFlagLength * c / (columns - 1);
            double z = kFlagTop - (kFlagTop - kFlagBottom) * r / (rows - 1);
            m.geoset.vertices.push_back(turn({f(x), 0, f(z)}));
            m.geoset.normals.push_back(turn({0, -1, 0}));
            m.geoset.uvs.push_back(uv(32 + 31.0 * c / (columns - 1), 32 + 15.0 * r / (rows - 1)));
            m.geoset.vertexGroups.push_back(static_cast<uint8_t>(c == 0 ? 0 : c < 3 ? 1 : 2));
        }
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c) {
            int i = r * columns + c;
            for (int k : {i, i + columns, i + columns + 1, i, i + columns + 1, i + 1})
                m.geoset.indices.push_back(static_cast<uint16_t>(k));
        }
    return m.geoset;
}

// --- skeleton and animation ------------------------------------------------------------------
enum ObjectId : int32_t { kRoot = 0, kSailHelper = 1, kSails = 2, kFlagBase = 3, kFlagMid = 4, kFlagTip = 5 };

struct SequenceTimes {
    int32_t start, end;
};
constexpr SequenceTimes kStand{0, 2000}, kSpinFast{3000, 4000}, kDeath{5000, 7000};

// A rotation about a unit axis given in the unturned frame.
Vec4 aboutAxis(const Vec3& axis, double degrees) {
    double half = radians(degrees) / 2;
    Vec3 a = turn(axis);
    double s = sine(half);
    return {f(a[0] * s), f(a[1] * s), f(a[2] * s), f(cosine(half))};
}

const Vec3 kAxisX{1, 0, 0}, kAxisY{0, 1, 0}, kAxisZ{0, 0, 1};

QuaternionTrack rotationTrack(uint32_t interpolation, const Vec3& axis,
                              const std::vector<std::pair<int32_t, double>>& keys) {
    QuaternionTrack track{.interpolation = interpolation};
    for (auto [time, degrees] : keys) {
        Vec4 q = aboutAxis(axis, degrees);
        track.keys.push_back({.time = time, .value = q, .inTangent = q, .outTangent = q});
    }
    return track;
}

VectorTrack vectorTrack(uint32_t interpolation, const std::vector<std::pair<int32_t, Vec3>>& keys) {
    VectorTrack track{.interpolation = interpolation};
    for (auto [time, v] : keys) track.keys.push_back({.time = time, .value = v, .inTangent = v, .outTangent = v});
    return track;
}

// Translations turn with the model.
VectorTrack translationTrack(uint32_t interpolation, std::vector<std::pair<int32_t, Vec3>> keys) {
    for (auto& key : keys) key.second = turn(key.second);
    return vectorTrack(interpolation, keys);
}

// A wave about the pole's axis (z): in every sequence, faster while the sails spin fast.
QuaternionTrack flagWave(uint32_t interpolation, double amplitude, int32_t phase) {
    std::vector<std::pair<int32_t, double>> keys;
    auto wave = [&](SequenceTimes s, int32_t period) {
        for (int32_t t = s.start; t <= s.end; t += period / 4) {
            int32_t step = ((t - s.start + phase) / (period / 4)) % 4;
            keys.push_back({t, step == 1 ? amplitude : step == 3 ? -amplitude : 0});
        }
    };
    wave(kStand, 1000);
    wave(kSpinFast, 500);
    wave(kDeath, 1000);
    return rotationTrack(interpolation, kAxisZ, keys);
}

std::vector<NodeDesc> bones() {
    NodeDesc root{.name = "Root", .objectId = kRoot, .parentId = -1};
    // Death: the tower sinks and tilts over.
    root.translation = translationTrack(1, {{kDeath.start, {0, 0, 0}}, {kDeath.end, {0, 0, -40}}});
    root.rotation = rotationTrack(2, kAxisX, {{kDeath.start, 0}, {6000, 8}, {kDeath.end, 20}});

    NodeDesc sails{.name = "Sails", .objectId = kSails, .parentId = kSailHelper};
    sails.rotation = rotationTrack(1, kAxisY,
                                   {{0, 0}, {1000, 45}, {2000, 90},
                                    {3000, 0}, {3250, 45}, {3500, 90}, {3750, 135}, {4000, 180},
                                    {5000, 0}, {5500, 30}, {6000, 50}, {6500, 60}, {7000, 62}});

    NodeDesc flagBase{.name = "FlagBase", .objectId = kFlagBase, .parentId = kRoot, .geosetAnimationId = 0};
    flagBase.rotation = flagWave(3, 6, 0);
    NodeDesc flagMid{.name = "FlagMid", .objectId = kFlagMid, .parentId = kFlagBase, .geosetAnimationId = 0};
    flagMid.rotation = flagWave(2, 10, 250);
    NodeDesc flagTip{.name = "FlagTip", .objectId = kFlagTip, .parentId = kFlagMid, .geosetAnimationId = 0};
    flagTip.rotation = flagWave(1, 14, 500);
    return {root, sails, flagBase, flagMid, flagTip};
}

std::vector<NodeDesc> helpers() {
    // Between the root and the sails: in Death the sails sag and shrink as the tower goes.
    NodeDesc helper{.name = "SailHelper", .objectId = kSailHelper, .parentId = kRoot};
    helper.translation = translationTrack(3, {{kDeath.start, {0, 0, 0}}, {6200, {0, -2, -6}}, {kDeath.end, {0, -6, -25}}});
    helper.scaling = vectorTrack(2, {{kDeath.start, {1, 1, 1}}, {6500, {0.8f, 0.8f, 0.8f}}, {kDeath.end, {0.6f, 0.6f, 0.6f}}});
    return {helper};
}

GeosetAnimationDesc bannerFade() {
    ScalarTrack alpha{.interpolation = 2};
    for (auto [time, value] : std::vector<std::pair<int32_t, float>>{
             {kStand.start, 1}, {kSpinFast.start, 1}, {kDeath.start, 1}, {5500, 0.75f}, {6000, 0.5f}, {6500, 0.25f}, {kDeath.end, 0}})
        alpha.keys.push_back({.time = time, .value = {value}, .inTangent = {value}, .outTangent = {value}});
    return {.geosetId = 4, .alpha = alpha};
}

std::vector<Vec3> pivots() {
    std::vector<Vec3> list(6);
    list[kRoot] = {0, 0, 0};
    list[kSailHelper] = kHubCenter;
    list[kSails] = kHubCenter;
    list[kFlagBase] = {0, 0, f(kFlagTop)};
    list[kFlagMid] = {f(1 + kFlagLength * 2 / 5), 0, f(kFlagTop)};
    list[kFlagTip] = {f(1 + kFlagLength * 3 / 5), 0, f(kFlagTop)};
    for (Vec3& p : list) p = turn(p);
    return list;
}

// The skin on every geoset but the banner, which shows the team colour beneath the skin, and the
// sails, whose open cells are cut out (alpha-tested) so that what is behind them shows.
enum MaterialId : uint32_t { kSkinMaterial = 0, kBannerMaterial = 1, kSailMaterial = 2 };
enum TextureId : int32_t { kSkinTexture = 0, kTeamColourTexture = 1 };
constexpr uint32_t kTwoSided = 0x10;  // the sails and the banner are single sheets

std::vector<MaterialDesc> materials() {
    MaterialDesc skin{.layers = {{.filterMode = 0 /* none */, .shadingFlags = kTwoSided, .textureId = kSkinTexture}}};
    MaterialDesc banner{.layers = {{.filterMode = 0 /* none */, .shadingFlags = kTwoSided, .textureId = kTeamColourTexture},
                                   {.filterMode = 2 /* blend */, .shadingFlags = kTwoSided, .textureId = kSkinTexture}}};
    MaterialDesc sails{.layers = {{.filterMode = 1 /* transparent */, .shadingFlags = kTwoSided, .textureId = kSkinTexture}}};
    return {skin, banner, sails};
}

std::vector<TextureDesc> textures() {
    return {{.replaceableId = 0, .path = "Textures\\Windmill.blp"}, {.replaceableId = 1 /* team colour */}};
}

std::vector<uint8_t> windmillMdx() {
    std::vector<GeosetDesc> geosets = {tower(), roof(), hub(), blades(), banner()};
    for (GeosetDesc& g : geosets) {
        g.extents = {{.radius = 150}, {.radius = 150}, {.radius = 150}};
        g.matrixGroups = {{kRoot}};
    }
    geosets[2].matrixGroups = {{kSails}};
    geosets[3].matrixGroups = {{kSails}};
    // Only a group's first node moves it; the second id is there as real files have it.
    geosets[4].matrixGroups = {{kFlagBase}, {kFlagMid, kFlagBase}, {kFlagTip}};
    geosets[3].materialId = kSailMaterial;
    geosets[4].materialId = kBannerMaterial;
    return MdxBuilder()
        .model("Windmill")
        .sequences({{.name = "Stand", .start = kStand.start, .end = kStand.end},
                    {.name = "Spin Fast", .start = kSpinFast.start, .end = kSpinFast.end},
                    {.name = "Death", .start = kDeath.start, .end = kDeath.end, .nonLooping = 1}})
        .materials(materials())
        .textures(textures())
        .geosets(geosets)
        .geosetAnimations({bannerFade()})
        .bones(bones())
        .helpers(helpers())
        .pivots(pivots())
        .build();
}

// --- texture -----------------------------------------------------------------------------------
struct Pixel {
    uint8_t r, g, b, a;
};

uint32_t hash(uint32_t x, uint32_t y) {
    uint32_t h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

uint8_t shade(int base, int delta) { return static_cast<uint8_t>(std::max(0, std::min(255, base + delta))); }

Pixel texel(int x, int y) {
    int noise = static_cast<int>(hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) % 17) - 8;
    if (y < 32 && x < 32) {
        // Stone courses; the door on the side facing the camera, a window on the side opposite.
        if (x >= 1 && x < 3 && y >= 22) return {70, 45, 25, 255};
        if (x >= 17 && x < 19 && y >= 8 && y < 12) return {30, 30, 40, 255};
        bool mortar = y % 6 == 5 || (x + (y / 6 % 2) * 3) % 6 == 0;
        return mortar ? Pixel{150, 145, 135, 255} : Pixel{shade(200, noise), shade(190, noise), shade(170, noise), 255};
    }
    if (y < 32) {
        // Roof tiles: rows of red with darker edges.
        bool edge = y % 4 == 3 || (x + (y / 4 % 2) * 2) % 4 == 0;
        return edge ? Pixel{110, 35, 25, 255} : Pixel{shade(180, noise), shade(60, noise / 2), 40, 255};
    }
    if (x < 32) {
        // Sail lattice: wooden bars, cloth between them that lets light through, and open cells.
        int lx = x, ly = y - 32;
        bool bar = lx % 8 <= 1 || ly % 8 <= 1 || lx == 31 || ly == 31;
        if (bar) return {shade(120, noise), shade(85, noise), 50, 255};
        bool open = (lx / 8 + ly / 8) % 3 == 2;
        return open ? Pixel{0, 0, 0, 0} : Pixel{225, 215, 190, 170};
    }
    if (y < 48) {
        // Banner: blue with a gold disc; the swallowtail cut at the free end is transparent.
        int lx = x - 32, ly = y - 32;
        int cut = lx - 24;
        if (cut > 0 && (ly - 7.5) * (ly - 7.5) < (cut * 1.1) * (cut * 1.1)) return {0, 0, 0, 0};
        int dx = lx - 10, dy = ly - 8;
        if (dx * dx + dy * dy <= 16) return {230, 190, 40, 255};
        return {30, 60, shade(170, noise), 255};
    }
    // Wood grain.
    int grain = (y * 3 + (x % 7 == 0 ? 2 : 0)) % 5;
    return {shade(140 - grain * 8, noise), shade(95 - grain * 6, noise), shade(55 - grain * 3, noise / 2), 255};
}

std::vector<uint8_t> windmillBmp() {
    const int w = kTextureSize, h = kTextureSize;
    const uint32_t pixelBytes = 4u * w * h;
    ByteWriter out;
    out.tag("BM").u32(54 + pixelBytes).u32(0).u32(54);
    out.u32(40).i32(w).i32(h).u16(1).u16(32).u32(0 /* uncompressed */).u32(pixelBytes).i32(2835).i32(2835).u32(0).u32(0);
    for (int row = h - 1; row >= 0; --row)  // bottom-up
        for (int x = 0; x < w; ++x) {
            Pixel p = texel(x, row);
            out.u8(p.b).u8(p.g).u8(p.r).u8(p.a);
        }
    return out.take();
}

// The skin as a BLP: the texture above, but the banner's blue field is clear so that the team
// colour beneath it shows (its disc stays gold), and the sail cloth is opaque: the sails are
// alpha-tested at three quarters, which would cut the cloth's light-letting alpha away as well.
tess::RgbaImage windmillSkin() {
    tess::RgbaImage image{kTextureSize, kTextureSize, {}};
    for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x) {
            Pixel p = texel(x, y);
            const bool bannerField = x >= 32 && y >= 32 && y < 48 && p.a == 255 && p.r == 30 && p.g == 60;
            const bool sailCloth = x < 32 && y >= 32 && p.a != 0 && p.a != 255;
            const uint8_t alpha = bannerField ? uint8_t{0} : sailCloth ? uint8_t{255} : p.a;
            image.pixels.insert(image.pixels.end(), {p.r, p.g, p.b, alpha});
        }
    return image;
}

// The first team's colour, plain.
tess::RgbaImage teamColour() {
    tess::RgbaImage image{8, 8, {}};
    for (int i = 0; i < 8 * 8; ++i) image.pixels.insert(image.pixels.end(), {255, 3, 3, 255});
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-sample-model <output folder>\n");
        return 2;
    }
    std::string folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::vector<uint8_t> mdx = windmillMdx();
    const std::string mdl = tess::test::writeMdl(*tess::readMdxDocument(mdx).document, {.comments = true});
    const std::pair<const char*, std::vector<uint8_t>> files[] = {
        {"windmill.mdx", mdx},
        {"windmill.mdl", std::vector<uint8_t>(mdl.begin(), mdl.end())},
        {"windmill.bmp", windmillBmp()},
        {"Textures/Windmill.blp", writeBlpPalette(windmillSkin(), {.alphaBits = 8, .mipmaps = true})},
        {"ReplaceableTextures/TeamColor/TeamColor00.blp", writeBlpPalette(teamColour(), {.alphaBits = 0, .mipmaps = true})},
    };
    for (const auto& [name, bytes] : files) {
        std::string path = folder + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        if (tess::writeWholeFile(path, bytes)) {
            std::fprintf(stderr, "make-sample-model: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
