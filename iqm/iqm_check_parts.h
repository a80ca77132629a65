#pragma once
// The parts of the IQM check that share what the structure's checks found (iqm_check.cpp): the
// blend arrays, the motion (every frame posed as the engine poses it, against its bounds and its
// tags), and the memory.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "export/check_finding.h"
#include "iqm/iqm_engine_budget.h"
#include "iqm/iqm_format.h"

namespace tess::iqm {

struct BlendArrays {
    uint32_t indexOffset = 0, weightOffset = 0;
    bool intIndexes = false, floatWeights = false;
};

struct CheckedFile {
    CheckedFile(std::span<const uint8_t> bytes, std::vector<CheckFinding>& out);

    std::span<const uint8_t> file;
    std::vector<CheckFinding>& findings;
    Header header;
    int64_t extent = 0;  // the bytes the header's size and the file both hold

    bool structureOk = true;  // no refusal that leaves a block unreadable
    bool textReadable = false, framesReadable = false, boundsReadable = false;
    bool colors = false, floatWeights = false;
    std::vector<Mesh> meshes;  // those inside the file
    std::vector<Joint> joints;
    std::vector<Pose> poses;
    int64_t channels = 0;        // masked channels per frame
    int64_t jointNameBytes = 0;  // with their NULs
    int64_t influences = 0;      // distinct blends per mesh, summed
    BlendArrays blend;           // with joints: where the blend arrays are (checked to lie in the file)

    // The detailed per-mesh checks stop, with a warning, after this many steps: meshes may share
    // vertices and triangles, so a small file can claim a great deal of them.
    int64_t work = 50'000'000;
    bool spend(int64_t steps);

    void add(CheckSeverity severity, const char* code, std::string message, std::vector<CheckFigure> figures = {});
    // The string at a text offset ("" when the text cannot be read or the offset lies past it).
    std::string text(uint32_t offset) const;
};

// Blend indexes the engine reads outside its joints, weights it misreads; counts the influences.
void checkBlends(CheckedFile& c);

// Poses every frame (a sample of them when there are very many) and checks that the bounds hold
// the skinned vertices and that joints named as tags keep unit axes.
void checkMotion(CheckedFile& c, uint32_t positionOffset);

void addHunkFindings(const IqmHunkUse& use, std::vector<CheckFinding>& out);

}  // namespace tess::iqm
