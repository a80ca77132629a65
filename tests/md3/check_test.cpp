/*
 * Builds small MD3 files byte by byte and checks what checkMd3 says of them: which load, which are
 * clean, and which finding gives the reason. A description goes through buildMd3 to a consistent
 * file; tests that need a contradiction then patch single fields at fixed byte offsets, so the
 * layout written there and those offsets must change together. Findings are looked up by severity
 * and message text, or by code. For the engine's hunk limits, bare figures go straight into
 * addEngineFindings with no file built.
 */
#include "md3/md3_check.h"
#include "md3/md3_check_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace tess {
namespace {

// A small, well-formed MD3 from a description: every surface a strip of vertices on a grid with
// valid triangles, unit normals and bounds that hold every frame's vertices.
struct SurfaceDesc {
    std::string name = "body";
    int32_t vertices = 3;
    int32_t triangles = 1;
    // Empty means no shader record: the surface's shader count is 0 and its triangles start right
    // behind the 108-byte surface header.
    std::string shader;
};
struct Md3Desc {
    int32_t frames = 2;
    std::vector<SurfaceDesc> surfaces = {SurfaceDesc{}};
    // Zero normal bytes are not a zero vector: in MD3's angle encoding they mean straight up,
    // which is wrong only where a surface faces another way.
    bool zeroNormals = false;
    bool zeroBounds = false;
    bool flat = false;  // every vertex at z = 0
};

// Low byte first, whatever the host's byte order. The unsigned cast keeps negative values simple
// to shift: -1 becomes four bytes of 0xFF.
void put32(std::vector<uint8_t>& out, int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
// Copies the float's bits; a numeric cast would write 7.0 as the integer 7.
void putF(std::vector<uint8_t>& out, float f) {
    int32_t v;
    std::memcpy(&v, &f, 4);
    put32(out, v);
}
// Pads with zeros to n bytes. A string of n bytes or more fills the field and leaves no
// terminator.
void putName(std::vector<uint8_t>& out, const std::string& s, size_t n) {
    for (size_t i = 0; i < n; ++i) out.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}
// Overwrites in place, so nothing behind it moves. The four bytes must already exist, as the index
// is not checked.
void patch32(std::vector<uint8_t>& out, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// Vertex v of frame f sits at (v % 8, v / 8 % 8, (v * v + f) % 8) model units, inside the bounds
// (0, 0, 0)..(7, 7, 7) of every frame.
std::vector<uint8_t> buildMd3(const Md3Desc& d) {
    std::vector<uint8_t> out;
    out.insert(out.end(), {'I', 'D', 'P', '3'});
    put32(out, 15);
    putName(out, "test", 64);
    put32(out, 0);
    put32(out, d.frames);
    put32(out, 0);
    put32(out, static_cast<int32_t>(d.surfaces.size()));
    put32(out, 0);
    put32(out, 108);
    // With no tags, the tag and surface offsets both point just behind the 56-byte frame records:
    // 220 for two frames.
    put32(out, 108 + 56 * d.frames);
    put32(out, 108 + 56 * d.frames);
    put32(out, 0);  // ofsEnd, patched below
    for (int32_t f = 0; f < d.frames; ++f) {
        // Half the diagonal of a 7-unit cube is 3.5 * sqrt(3), about 6.06, so a radius of 6.1
        // around the middle holds its corners.
        const float hi = d.zeroBounds ? 0.f : 7.f, mid = hi / 2, radius = d.zeroBounds ? 0.f : 6.1f;
        for (float v : {0.f, 0.f, 0.f, hi, hi, hi, mid, mid, mid, radius}) putF(out, v);
        putName(out, "frame", 16);
    }
    for (const SurfaceDesc& s : d.surfaces) {
        const int32_t shaders = s.shader.empty() ? 0 : 1;
        // For the default surface and two frames: triangles at 108, texture coordinates at 120,
        // vertices at 144, end at 192. The whole file is then 108 + 2 * 56 + 192 = 412 bytes.
        const int32_t tri = 108 + 68 * shaders, st = tri + 12 * s.triangles, xyz = st + 8 * s.vertices;
        out.insert(out.end(), {'I', 'D', 'P', '3'});
        putName(out, s.name, 64);
        // These offsets count from the start of the surface, unlike those in the file header. The
        // last one is the surface's size, which leads a reader to the next surface.
        for (int32_t v : {0, d.frames, shaders, s.vertices, s.triangles, tri, 108, st, xyz,
                          xyz + 8 * s.vertices * d.frames})
            put32(out, v);
        if (shaders) {
            putName(out, s.shader, 64);
            put32(out, 0);
        }
        // Corners wrap around the vertex count, so 10 vertices can carry 1999 triangles with valid
        // indices. With no vertices index 0 is written, which avoids a modulo by zero.
        for (int32_t t = 0; t < s.triangles; ++t)
            for (int32_t k = 0; k < 3; ++k) put32(out, s.vertices ? (t + k) % s.vertices : 0);
        for (int32_t v = 0; v < s.vertices; ++v) putF(out, 0), putF(out, 0);
        for (int32_t f = 0; f < d.frames; ++f) {
            for (int32_t v = 0; v < s.vertices; ++v) {
                for (int32_t c : {v % 8, v / 8 % 8, d.flat ? 0 : (v * v + f) % 8}) {
                    // MD3 positions are 16-bit steps of 1/64 unit: 7 units become 448, written as
                    // 0xC0, 0x01.
                    const auto q = static_cast<uint16_t>(c * 64);
                    out.push_back(static_cast<uint8_t>(q));
                    out.push_back(static_cast<uint8_t>(q >> 8));
                }
                // An angle of 32 in 256 steps tilts the normal 45 degrees from straight up, so it
                // differs from the all-zero encoding.
                out.push_back(d.zeroNormals ? 0 : 32);
                out.push_back(0);
            }
        }
    }
    // The file's size is known only now. The end offset is the last field of the 108-byte header.
    patch32(out, 104, static_cast<int32_t>(out.size()));
    return out;
}

std::string describe(const Md3CheckReport& r) {
    std::string s;
    for (const Md3Finding& f : r.findings) s += std::string(severityName(f.severity)) + ": " + f.message + "\n";
    return s;
}

// Severity and text must match in the same finding; the right words under another severity do not
// count.
bool mentions(const Md3CheckReport& r, Md3Severity severity, const std::string& text) {
    for (const Md3Finding& f : r.findings)
        if (f.severity == severity && f.message.find(text) != std::string::npos) return true;
    return false;
}

// A row changes the description before the build, which keeps counts and offsets consistent, or
// patches bytes after it, which makes one field contradict the rest. In these rows a Warning
// leaves the file clean, a Wrong finding spoils that but still loads, and a Fatal one stops
// loading.
TEST(Md3Check, EngineLimits) {
    struct Case {
        const char* what;
        std::function<void(Md3Desc&)> change;
        std::function<void(std::vector<uint8_t>&)> patch;
        bool loads, clean;
        Md3Severity severity;
        const char* text;
    };
    const auto surface = [](int32_t v, int32_t t) {
        // Captured by value, because the returned function is called after surface() has returned.
        return [v, t](Md3Desc& d) { d.surfaces = {{.name = "s", .vertices = v, .triangles = t}}; };
    };
    // Patch offsets in the file header: 4 version, 76 frame count, 100 surface offset, 104 end.
    // The first surface starts at 108 + 2 * 56 = 220; within it 72 is the frame count, 80 the
    // vertex count and 108 the first triangle corner. This holds only for the default two frames
    // and no shader.
    const Case cases[] = {
        {"999 vertices", surface(999, 10), {}, true, true, Md3Severity::Warning, ""},
        {"1000 vertices", surface(1000, 10), {}, false, false, Md3Severity::Fatal, "1000 vertices"},
        {"1999 triangles", surface(10, 1999), {}, true, true, Md3Severity::Warning, ""},
        {"2000 triangles", surface(10, 2000), {}, false, false, Md3Severity::Fatal, "2000 triangles"},
        {"zero frames", [](Md3Desc& d) { d.frames = 0; }, {}, false, false, Md3Severity::Fatal, "no frames"},
        {"version 14", {}, [](std::vector<uint8_t>& b) { patch32(b, 4, 14); }, false, false, Md3Severity::Fatal,
         "version 14"},
        {"wrong ident", {}, [](std::vector<uint8_t>& b) { b[3] = '2'; }, false, false, Md3Severity::Fatal, "IDP3"},
        {"end past the file", {}, [](std::vector<uint8_t>& b) { patch32(b, 104, static_cast<int32_t>(b.size()) + 1); },
         false, false, Md3Severity::Fatal, "outside the file"},
        {"surfaces past the file", {}, [](std::vector<uint8_t>& b) { patch32(b, 100, static_cast<int32_t>(b.size()) - 50); },
         false, false, Md3Severity::Fatal, "outside the file"},
        {"frames counted past the file", {}, [](std::vector<uint8_t>& b) { patch32(b, 76, 0x7FFFFFFF); }, false, false,
         Md3Severity::Fatal, "frame records"},
        {"negative vertex count", {}, [](std::vector<uint8_t>& b) { patch32(b, 108 + 2 * 56 + 80, -1); }, false, false,
         Md3Severity::Fatal, "negative"},
        {"surface with fewer frames", {}, [](std::vector<uint8_t>& b) { patch32(b, 108 + 2 * 56 + 72, 1); }, false,
         false, Md3Severity::Fatal, "read past"},
        {"33 surfaces", [](Md3Desc& d) {
             // The description starts with one default surface, which would make 34. The numbered
             // names keep the name clash finding out of this row.
             d.surfaces.clear();
             for (int i = 0; i < 33; ++i) d.surfaces.push_back({.name = "s" + std::to_string(i)});
         }, {}, true, true, Md3Severity::Warning, "33 surfaces"},
        {"1025 frames", [](Md3Desc& d) { d.frames = 1025; }, {}, true, true, Md3Severity::Warning, "1025 frames"},
        {"names equal once lowercased and cut", [](Md3Desc& d) {
             d.surfaces = {{.name = "Body_1"}, {.name = "body"}};
         }, {}, true, false, Md3Severity::Wrong, "both become \"body\""},
        {"zero normals", [](Md3Desc& d) { d.zeroNormals = true; }, {}, true, false, Md3Severity::Wrong, "normal"},
        {"zero normals on a flat surface facing up", [](Md3Desc& d) { d.zeroNormals = d.flat = true; }, {}, true, true,
         Md3Severity::Warning, ""},
        {"zero bounds", [](Md3Desc& d) { d.zeroBounds = true; }, {}, true, false, Md3Severity::Wrong, "bounds"},
        {"triangle corner past the vertices", {}, [](std::vector<uint8_t>& b) { patch32(b, 108 + 2 * 56 + 108, 3); },
         true, false, Md3Severity::Wrong, "1 triangle corner refers to vertices"},
        {"absolute shader", [](Md3Desc& d) { d.surfaces = {{.shader = "/home/me/skin.tga"}}; }, {}, true, false,
         Md3Severity::Wrong, "absolute"},
    };
    for (const Case& c : cases) {
        Md3Desc d;
        // Either function may be empty, and calling an empty std::function throws.
        if (c.change) c.change(d);
        std::vector<uint8_t> bytes = buildMd3(d);
        if (c.patch) c.patch(bytes);
        const Md3CheckReport r = checkMd3(bytes);
        EXPECT_EQ(r.loads(), c.loads) << c.what << "\n" << describe(r);
        EXPECT_EQ(r.clean(), c.clean) << c.what << "\n" << describe(r);
        if (*c.text) {
            EXPECT_TRUE(mentions(r, c.severity, c.text)) << c.what << "\n" << describe(r);
        }
    }
}

// Vertices and triangles are summed over the surfaces, not over the frames: 5 + 4 and 2 + 1,
// although there are three frames.
TEST(Md3Check, AWellFormedFileHasNoFindingsAndItsFigures) {
    const Md3CheckReport r = checkMd3(buildMd3({.frames = 3, .surfaces = {{.name = "a", .vertices = 5, .triangles = 2},
                                                                          {.name = "b", .vertices = 4, .triangles = 1}}}));
    EXPECT_TRUE(r.findings.empty()) << describe(r);
    EXPECT_EQ(r.frameCount, 3);
    EXPECT_EQ(r.surfaceCount, 2);
    EXPECT_EQ(r.vertexCount, 9);
    EXPECT_EQ(r.triangleCount, 3);
}

// 107 bytes is one short of the header, and 4 bytes hold a valid ident and nothing more.
TEST(Md3Check, ShortFilesAreRefusedWithoutReading) {
    for (size_t n : {size_t{0}, size_t{4}, size_t{107}}) {
        std::vector<uint8_t> bytes = buildMd3({});
        bytes.resize(n);
        const Md3CheckReport r = checkMd3(bytes);
        EXPECT_FALSE(r.loads()) << n;
    }
}

// Every single-byte corruption and every truncation of a small file is checked without reading
// outside it (the sanitizer build catches any stray read).
TEST(Md3Check, AnyCorruptionIsSafeToCheck) {
    // The shader brings its record into the test too. The file has 516 bytes, each overwritten
    // with four values and each used once as a cut: 2580 checks, whose results are not asserted.
    const std::vector<uint8_t> good = buildMd3({.frames = 2, .surfaces = {{.name = "a", .vertices = 4, .triangles = 2,
                                                                           .shader = "models/a.tga"}}});
    for (size_t i = 0; i < good.size(); ++i) {
        // In the top byte of a 32-bit field, 0x7F gives a huge positive number and 0x80 or 0xFF a
        // negative one, the values that make offset sums overflow or run backwards.
        for (uint8_t value : {uint8_t{0x00}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xFF}}) {
            std::vector<uint8_t> bytes = good;
            bytes[i] = value;
            (void)checkMd3(bytes);
        }
        (void)checkMd3(std::span<const uint8_t>(good).first(i));
    }
}

// The pointer leads into the report's own findings, so the report must be a named variable that
// outlives it.
const Md3Finding* finding(const Md3CheckReport& r, const std::string& code) {
    for (const Md3Finding& f : r.findings)
        if (f.code == code) return &f;
    return nullptr;
}

// Files at the edges of what a player's engine loads: opengl2's zone per surface (files built
// here), and the hunk per renderer (the figures of the files the engine was asked about, see
// tools/engine/budget_edges.sh). The checker must call each as the engine did.
TEST(Md3Check, PredictsTheEngineAtItsEdges) {
    // Vertices times frames decide: 819,180 and 820,000 load, 829,170 and 840,000 do not, and
    // 599,400 stays below the margin.
    struct Case {
        const char* what;
        Md3Desc desc;
        bool loads;
        const char* code;  // the finding that says why, "" for none
    } const cases[] = {
        {"999 x 820 vertex-frames load, close to the edge", {.frames = 820, .surfaces = {{.vertices = 999, .triangles = 997}}},
         true, "zone-margin"},
        {"999 x 830 end the engine", {.frames = 830, .surfaces = {{.vertices = 999, .triangles = 997}}}, false, "zone-limit"},
        {"100 x 8200 load", {.frames = 8200, .surfaces = {{.vertices = 100, .triangles = 98}}}, true, "zone-margin"},
        {"100 x 8400 end the engine", {.frames = 8400, .surfaces = {{.vertices = 100, .triangles = 98}}}, false, "zone-limit"},
        {"999 x 600 fit the margin", {.frames = 600, .surfaces = {{.vertices = 999, .triangles = 997}}}, true, ""},
        {"no surfaces", {.frames = 1, .surfaces = {}}, true, "no-surfaces"},
    };
    for (const Case& c : cases) {
        const Md3CheckReport r = checkMd3(buildMd3(c.desc));
        EXPECT_EQ(r.loads(), c.loads) << c.what << "\n" << describe(r);
        if (*c.code) {
            const Md3Finding* f = finding(r, c.code);
            ASSERT_NE(f, nullptr) << c.what << "\n" << describe(r);
            EXPECT_FALSE(f->figures.empty());
        } else {
            EXPECT_EQ(finding(r, "zone-margin"), nullptr) << c.what;
        }
    }

    // The hunk: 8 (opengl1) or 6 (opengl2) surfaces of 999 vertices and 997 triangles, F frames.
    struct HunkCase {
        int64_t surfaces, frames;
        bool opengl1, opengl2;  // loaded
    } const hunk[] = {{8, 965, true, false}, {8, 970, false, false}, {6, 540, true, true}, {6, 545, true, false},
                      {2, 600, true, true}};
    for (const HunkCase& h : hunk) {
        md3::EngineFigures figures;
        figures.frames = h.frames;
        figures.surfaces = h.surfaces;
        // The size of such a file by the layout of buildMd3, each surface with one 68-byte shader
        // record. For 2 surfaces and 600 frames it is 9,664,372 bytes.
        figures.fileSize = 108 + 56 * h.frames + h.surfaces * (108 + 68 + 12 * 997 + 8 * 999 + 8 * 999 * h.frames);
        for (int64_t s = 0; s < h.surfaces; ++s) figures.checked.push_back({"s", 999, 997, h.frames, 1});
        Md3CheckReport report;
        md3::addEngineFindings(figures, report);
        const std::vector<Md3Finding>& found = report.findings;
        EXPECT_GT(report.hunkBytesOpengl2, report.hunkBytesOpengl1) << "28 bytes per vertex-frame beside the file's 8";
        const auto has = [&](const char* code) {
            return std::any_of(found.begin(), found.end(), [&](const Md3Finding& f) { return f.code == code; });
        };
        EXPECT_EQ(has("hunk-opengl1"), !h.opengl1) << h.surfaces << " x " << h.frames;
        EXPECT_EQ(has("hunk-opengl2"), !h.opengl2) << h.surfaces << " x " << h.frames;
        // Expected only where both renderers load the model; a row that fails in either one must
        // not carry it.
        EXPECT_EQ(has("hunk-share"), h.opengl1 && h.opengl2) << "over the 32 MB share, loaded";
    }

    // A model scaled to a speck.
    Md3Desc tiny;
    const Md3CheckReport speck = checkMd3(buildMd3(tiny));
    EXPECT_EQ(finding(speck, "collapsed-scale"), nullptr) << "7 units across";
    std::vector<uint8_t> bytes = buildMd3(tiny);
    // The vertices end the file, so the last 2 frames * 3 vertices * 8 bytes are all of them. Six
    // bytes of each are the position; the two normal bytes stay.
    for (size_t i = bytes.size() - 2 * 3 * 8; i < bytes.size(); i += 8) std::fill_n(bytes.begin() + static_cast<long>(i), 6, 0);
    const Md3CheckReport flat = checkMd3(bytes);
    EXPECT_NE(finding(flat, "collapsed-scale"), nullptr) << describe(flat);
}

}  // namespace
}  // namespace tess
