/*
 * Reads an MD3 from memory and lists what the engine would refuse, misread or merely ignore, each
 * finding with a severity. The header is judged first, then the frame and tag blocks, then the
 * surfaces, which are walked from one end offset to the next. Counts and offsets come from the
 * file itself, so each block is tested against the file's range before it is read. Figures for the
 * engine's own limits are gathered along the way and judged last, and only when nothing fatal was
 * found.
 */
#include "md3/md3_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "io/number_text.h"
#include "md3/md3_check_engine.h"
#include "md3/md3_format.h"

namespace tess {
namespace {

using md3::blockSize;
using md3::readI16;
using md3::readI32;
using md3::readName;

// The state of one check. The file is narrowed to the header's end offset once that is known to be
// valid, so later range tests measure against what the engine copies, not the whole input.
struct Checker {
    std::span<const uint8_t> file;
    Md3CheckReport report;
    md3::EngineFigures engine;

    void add(Md3Severity severity, const char* code, std::string message, std::vector<Md3Figure> figures = {}) {
        report.findings.push_back({severity, std::move(message), code, std::move(figures)});
    }

    // True when [offset, offset + length) lies inside the file.
    bool inFile(int64_t offset, int64_t length) const {
        // Compares the length with the room left instead of adding it to the offset, which could
        // overflow; the offset test before it keeps that room from being negative. In 200 bytes,
        // offset 150 with length 60 fails (60 > 50), while offset 200 with length 0 passes, so an
        // empty block may sit at the very end.
        return offset >= 0 && length >= 0 && offset <= static_cast<int64_t>(file.size()) &&
               length <= static_cast<int64_t>(file.size()) - offset;
    }
};

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

bool isAbsolute(const std::string& s) {
    if (s.empty()) return false;
    if (s[0] == '/' || s[0] == '\\') return true;
    // A colon in second place is a drive letter, as in "C:/a.tga".
    return s.size() >= 2 && s[1] == ':';
}

}  // namespace

bool Md3CheckReport::has(Md3Severity severity) const {
    return std::any_of(findings.begin(), findings.end(), [&](const Md3Finding& f) { return f.severity == severity; });
}

const char* severityName(Md3Severity severity) {
    switch (severity) {
        case Md3Severity::Fatal: return "refused";
        case Md3Severity::Wrong: return "wrong";
        case Md3Severity::Warning: return "warning";
    }
    // Reached only by a value the switch has no case for.
    return "warning";
}

// A fatal finding does not by itself end the check: it returns early only when the header cannot
// be relied on to find the rest, so one run reports as many problems as possible.
Md3CheckReport checkMd3(std::span<const uint8_t> file) {
    Checker c{file, {}, {}};
    using S = Md3Severity;
    const int64_t size = static_cast<int64_t>(file.size());

    if (size < md3::kHeaderSize) {
        c.add(S::Fatal, "short-file", "The file has " + countText(size, "byte", "bytes") + ", fewer than an MD3 header's 108.");
        return c.report;
    }
    const md3::Header header = md3::readHeader(file);
    if (header.ident != md3::kIdent) {
        c.add(S::Fatal, "not-md3", "The file does not start with \"IDP3\": it is not an MD3 file.");
        return c.report;
    }
    const int32_t version = header.version;
    // Unlike a wrong ident, a wrong version does not stop the check; the rest is still read by the
    // version 15 layout.
    if (version != md3::kVersion)
        c.add(S::Fatal, "wrong-version", "The file has version " + std::to_string(version) + "; the engine loads version 15 only.");

    const int32_t numFrames = header.frames, numTags = header.tags, numSurfaces = header.surfaces;
    const int32_t ofsFrames = header.ofsFrames, ofsTags = header.ofsTags, ofsSurfaces = header.ofsSurfaces;
    const int32_t ofsEnd = header.ofsEnd;
    // The report takes the header's counts as they stand, so they can be negative or far beyond
    // what the file holds.
    c.report.frameCount = numFrames;
    c.report.tagCount = numTags;
    c.report.surfaceCount = numSurfaces;

    if (numFrames < 1) c.add(S::Fatal, "no-frames", "The model has no frames (numFrames is " + std::to_string(numFrames) + ").");
    if (numFrames > md3::kMaxFrames)
        c.add(S::Warning, "too-many-frames", "The model has " + std::to_string(numFrames) + " frames; the format holds at most 1024.");
    if (numSurfaces < 0) c.add(S::Fatal, "negative-count", "The surface count " + std::to_string(numSurfaces) + " is negative.");
    if (numSurfaces > md3::kMaxSurfaces)
        c.add(S::Warning, "too-many-surfaces", "The model has " + std::to_string(numSurfaces) + " surfaces; skins hold at most 32.");
    if (numTags < 0) c.add(S::Fatal, "negative-count", "The tag count " + std::to_string(numTags) + " is negative.");
    if (numTags > md3::kMaxTags)
        c.add(S::Warning, "too-many-tags", "The model has " + std::to_string(numTags) + " tags; the format holds at most 16.");
    // The engine copies ofsEnd bytes of the file and follows the offsets inside that copy.
    if (ofsEnd < static_cast<int32_t>(md3::kHeaderSize) || ofsEnd > size) {
        c.add(S::Fatal, "end-outside-file", "The header's end offset " + std::to_string(ofsEnd) + " lies outside the file of " +
                            std::to_string(size) + " bytes.");
        return c.report;
    }
    if (ofsEnd < size)
        c.add(S::Warning, "bytes-after-end", countText(size - ofsEnd, "byte", "bytes") + " after the header's end offset " + (size - ofsEnd == 1 ? "is" : "are") + " ignored.");
    // The end offset now lies between the header size and the file size, so the cut is in range.
    // Whatever lies past it counts as outside from here on.
    const std::span<const uint8_t> image = file.first(static_cast<size_t>(ofsEnd));
    c.file = image;
    // A negative count, already reported, becomes zero so that the sizes and loops below never see
    // it.
    const int64_t frames = std::max(numFrames, 0);

    // Stays false for zero frames as well as for a block out of range; the bounds test is then
    // skipped, but the vertices are still read.
    bool framesReadable = false;
    if (!c.inFile(ofsFrames, blockSize(frames, md3::kFrameSize)))
        c.add(S::Fatal, "frames-outside-file", "The frame records (" + std::to_string(frames) + " from offset " + std::to_string(ofsFrames) +
                            ") reach outside the file.");
    else
        framesReadable = frames > 0;
    // The tags repeat for every frame: 2 tags in 10 frames are 20 records. Without tags the offset
    // is not looked at.
    if (numTags > 0 && !c.inFile(ofsTags, blockSize(frames, numTags, md3::kTagSize)))
        c.add(S::Fatal, "tags-outside-file", "The tags (" + std::to_string(numTags) + " per frame from offset " + std::to_string(ofsTags) +
                            ") reach outside the file.");

    std::vector<md3::Frame> frameRecords;
    if (framesReadable) {
        // The block was found to fit the image, so this reservation is limited by the file's size
        // and not by whatever count the header claims.
        frameRecords.reserve(static_cast<size_t>(frames));
        for (int64_t f = 0; f < frames; ++f)
            frameRecords.push_back(md3::readFrame(image, static_cast<uint64_t>(ofsFrames + f * md3::kFrameSize)));
    }
    // One mark per frame, shared by all surfaces, so a frame that fails for three surfaces is
    // counted once.
    std::vector<uint8_t> frameOutside(frameRecords.size(), 0);

    std::map<std::string, std::string> engineNames;  // engine name -> first surface's own name
    // Kept in 64 bits, so adding 32-bit offsets from the file cannot wrap round into a valid
    // range.
    int64_t at = ofsSurfaces;
    for (int32_t s = 0; s < numSurfaces; ++s) {
        if (!c.inFile(at, md3::kSurfaceHeaderSize)) {
            c.add(S::Fatal, "surface-outside-file", "Surface " + std::to_string(s) + " (offset " + std::to_string(at) +
                                ") lies outside the file.");
            break;
        }
        const uint64_t u = static_cast<uint64_t>(at);
        const md3::SurfaceHeader surface = md3::readSurfaceHeader(image, u);
        const std::string& name = surface.name;
        const std::string label = "Surface " + std::to_string(s) + " " + quoted(name);
        if (surface.ident != md3::kIdent) c.add(S::Warning, "surface-ident", label + " does not start with \"IDP3\".");
        if (image[u + md3::kIdentSize + md3::kNameSize - 1] != 0)
            c.add(S::Wrong, "name-without-end", label + ": the name fills all 64 bytes without an end.");
        const int32_t sFrames = surface.frames, numShaders = surface.shaders;
        const int32_t numVerts = surface.vertices, numTriangles = surface.triangles;
        const int32_t ofsTri = surface.ofsTriangles, ofsShd = surface.ofsShaders;
        const int32_t ofsSt = surface.ofsTexCoords, ofsXyz = surface.ofsVertices;
        const int32_t sEnd = surface.ofsEnd;

        // The block sizes below are computed from these counts, so a negative one ends the walk.
        // Zero is accepted.
        if (numVerts < 0 || numTriangles < 0 || numShaders < 0 || sFrames < 0) {
            c.add(S::Fatal, "negative-count", label + " has a negative count.");
            break;
        }
        if (numVerts > md3::kMaxVertices)
            c.add(S::Fatal, "too-many-vertices", label + " has " + std::to_string(numVerts) + " vertices; the engine refuses more than 999.");
        if (numTriangles > md3::kMaxTriangles)
            c.add(S::Fatal, "too-many-triangles",
                  label + " has " + std::to_string(numTriangles) + " triangles; the engine refuses more than 1999.");
        if (numShaders > md3::kMaxShaders)
            c.add(S::Wrong, "too-many-shaders", label + " has " + std::to_string(numShaders) + " shaders; the format holds at most 256.");
        if (sFrames < numFrames)
            c.add(S::Fatal, "surface-frames-short", label + " has " + countText(sFrames, "frame", "frames") + " of the model's " +
                                std::to_string(numFrames) + ": the engine would read past its vertices.");
        else if (sFrames > numFrames)
            c.add(S::Warning, "surface-frames-long", label + " has " + std::to_string(sFrames) + " frames, more than the model's " +
                                  std::to_string(numFrames) + ".");
        // The end offset is also the step to the next surface. Since it must cover at least the
        // surface header, the walk always moves forward, and an absurd surface count ends at the
        // end of the file.
        if (sEnd < static_cast<int32_t>(md3::kSurfaceHeaderSize) || !c.inFile(at, sEnd)) {
            c.add(S::Fatal, "surface-end-outside-file", label + ": its end offset " + std::to_string(sEnd) + " lies outside the file.");
            break;
        }

        // Tests a block whose offset counts from the surface's start, and returns whether it can
        // be read, not whether it is well placed. With an end offset of 500, a block of 40 bytes
        // at 480 ends at 520: if the file goes on that far, it is reported as wrong but still
        // read.
        const auto block = [&](const char* what, int32_t offset, int64_t length) {
            if (!c.inFile(at + offset, length)) {
                c.add(S::Fatal, "block-outside-file", label + ": the " + what + " reach outside the file.");
                return false;
            }
            if (offset < 0 || offset + length > sEnd) c.add(S::Wrong, "block-outside-surface", label + ": the " + what + " reach outside the surface.");
            return true;
        };
        const bool trianglesOk = block("triangles", ofsTri, blockSize(numTriangles, md3::kTriangleSize));
        const bool shadersOk = block("shaders", ofsShd, blockSize(numShaders, md3::kShaderSize));
        block("texture coordinates", ofsSt, blockSize(numVerts, md3::kTexCoordSize));
        // The vertex block holds every vertex once per surface frame, so its size uses the
        // surface's own frame count and not the model's.
        const bool xyzOk = block("vertex frames", ofsXyz, blockSize(numVerts, md3::kVertexSize, std::max(sFrames, 0)));

        c.report.vertexCount += numVerts;
        c.report.triangleCount += numTriangles;
        c.engine.checked.push_back({label, numVerts, numTriangles, sFrames, numShaders});

        const std::string engineName = md3::engineSurfaceName(name);
        // emplace keeps the entry already there, so every later clash is reported against the
        // first surface that took the name.
        if (auto [it, added] = engineNames.emplace(engineName, name); !added)
            c.add(S::Wrong, "surface-names-clash", label + " and surface " + quoted(it->second) + " both become " + quoted(engineName) +
                                " in the engine: a skin cannot tell them apart.");

        if (trianglesOk) {
            int64_t bad = 0;
            // Counts corners, not triangles: one triangle with two bad indices adds 2. The surface
            // gets a single finding for all of them.
            for (int64_t t = 0; t < int64_t{numTriangles} * 3; ++t) {
                const int32_t index = readI32(image, static_cast<uint64_t>(at + ofsTri + 4 * t));
                if (index < 0 || index >= numVerts) ++bad;
            }
            if (bad)
                c.add(S::Wrong, "triangle-index-outside", label + ": " + countText(bad, "triangle corner refers", "triangle corners refer") + " to vertices it does not have.");
        }
        if (shadersOk) {
            for (int32_t k = 0; k < numShaders; ++k) {
                const uint64_t sh = static_cast<uint64_t>(at + ofsShd + int64_t{k} * md3::kShaderSize);
                const std::string shader = readName(image, sh, md3::kNameSize);
                // A name without an end is not tested further, so each shader gets at most one of
                // these two findings.
                if (image[sh + md3::kNameSize - 1] != 0)
                    c.add(S::Wrong, "shader-without-end", label + ": shader " + std::to_string(k) + " fills all 64 bytes without an end.");
                else if (isAbsolute(shader))
                    c.add(S::Wrong, "absolute-shader", label + ": shader " + quoted(shader) +
                                        " is an absolute path; the engine looks shaders up by game path.");
            }
        }
        if (xyzOk && numVerts > 0) {
            bool anyNormal = false;
            // Only frames that both sides have can be compared: a surface with 12 frames in a
            // model of 10 is checked for 10.
            const int64_t checkedFrames = std::min<int64_t>(std::max(sFrames, 0), frames);
            for (int64_t f = 0; f < checkedFrames; ++f) {
                const md3::Frame* r = framesReadable ? &frameRecords[static_cast<size_t>(f)] : nullptr;
                for (int32_t v = 0; v < numVerts; ++v) {
                    const uint64_t p = static_cast<uint64_t>(at + ofsXyz + (f * numVerts + v) * md3::kVertexSize);
                    // Bytes 6 and 7 of a vertex hold its packed normal, after three 16-bit
                    // coordinates. One nonzero byte in any checked frame is enough to rule out
                    // missing normals.
                    anyNormal = anyNormal || image[p + 6] != 0 || image[p + 7] != 0;
                    c.engine.anyPosition = true;
                    for (int k = 0; k < 3; ++k) {
                        const int16_t x = readI16(image, p + 2 * static_cast<uint64_t>(k));
                        // The extremes are kept in the file's raw integers, over all surfaces and
                        // frames, so they must be gathered before the skip below.
                        c.engine.lowest[k] = std::min<int32_t>(c.engine.lowest[k], x);
                        c.engine.highest[k] = std::max<int32_t>(c.engine.highest[k], x);
                    }
                    // One vertex outside settles the frame, so the rest need no distance test.
                    if (!r || frameOutside[static_cast<size_t>(f)]) continue;
                    double d2 = 0;
                    bool outside = false;
                    for (int k = 0; k < 3; ++k) {
                        const double x = readI16(image, p + 2 * static_cast<uint64_t>(k)) / md3::kXyzScale;
                        // Allows for rounding in the stored bounds, and is far smaller than MD3's
                        // position step of 1/64.
                        const double slack = 1e-4;
                        // Written as a negated "inside" so that a NaN bound, for which every
                        // comparison is false, counts as outside. The radius test below is built
                        // the same way.
                        outside = outside || !(x >= r->minimum[k] - slack && x <= r->maximum[k] + slack);
                        const double d = x - r->origin[k];
                        d2 += d * d;
                    }
                    if (outside || !(std::sqrt(d2) <= static_cast<double>(r->radius) + 1e-4))
                        frameOutside[static_cast<size_t>(f)] = 1;
                }
            }
            // Zero bytes decode to straight up, which is right for a flat surface facing up and
            // for nothing else.
            if (!anyNormal && trianglesOk && checkedFrames > 0) {
                // Looks for one triangle that clearly does not lie flat, using the positions of
                // frame 0 only. Raw integers will do, because only the normal's direction matters.
                bool tilted = false;
                const auto corner = [&](int32_t v, int k) {
                    return readI16(image, static_cast<uint64_t>(at + ofsXyz + int64_t{v} * md3::kVertexSize + 2 * k));
                };
                for (int64_t t = 0; t < numTriangles && !tilted; ++t) {
                    int32_t idx[3];
                    bool valid = true;
                    for (int k = 0; k < 3; ++k) {
                        idx[k] = readI32(image, static_cast<uint64_t>(at + ofsTri + md3::kTriangleSize * t + 4 * k));
                        valid = valid && idx[k] >= 0 && idx[k] < numVerts;
                    }
                    // A bad index was counted above; following it here would read bytes that are
                    // not this surface's vertices.
                    if (!valid) continue;
                    double e1[3], e2[3];
                    for (int k = 0; k < 3; ++k) {
                        e1[k] = corner(idx[1], k) - corner(idx[0], k);
                        e2[k] = corner(idx[2], k) - corner(idx[0], k);
                    }
                    const double nx = e1[1] * e2[2] - e1[2] * e2[1], ny = e1[2] * e2[0] - e1[0] * e2[2];
                    const double nz = e1[0] * e2[1] - e1[1] * e2[0];
                    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
                    // Tilted means more than about 26 degrees off the vertical axis (cosine 0.9).
                    // Corners (0,0,0), (64,0,0), (0,0,64) give the normal (0,-4096,0): its z of 0
                    // is below 0.9 * 4096, so the triangle is tilted. A triangle without area has
                    // length 0 and proves nothing.
                    tilted = length > 0 && std::fabs(nz) < 0.9 * length;
                }
                if (tilted)
                    c.add(S::Wrong, "zero-normals", label + ": every normal is zero, so the engine lights it as if every normal pointed up.");
            }
        }

        at += sEnd;
    }

    const int64_t outsideFrames = std::count(frameOutside.begin(), frameOutside.end(), uint8_t{1});
    if (outsideFrames)
        c.add(S::Wrong, "bounds-miss-vertices", std::to_string(outsideFrames) + " of " + std::to_string(frames) +
                            " frames have bounds or a radius that do not hold their vertices; the engine culls by "
                            "them, so the model vanishes near the edges of the screen.");
    // What the engine's memory makes of a file it can read.
    if (!c.report.has(S::Fatal)) {
        // Every early end of the surface walk adds a fatal finding, so at this point all surfaces
        // were visited and the gathered figures cover the whole model. The size is the end offset,
        // because bytes after it are not copied.
        c.engine.fileSize = ofsEnd;
        c.engine.frames = frames;
        c.engine.tags = std::max(numTags, 0);
        c.engine.surfaces = numSurfaces;
        md3::addEngineFindings(c.engine, c.report);
    }
    // Comes last because addEngineFindings may still add to the list.
    c.report.findings.shrink_to_fit();
    return c.report;
}

}  // namespace tess
