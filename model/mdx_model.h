#pragma once
// The in-memory model: what an MDX file holds that the converter needs, plus the run-time state
// that animation and the preview keep on it. Fields keep the names used throughout the code base;
// the animation and preview operations are members so that every consumer reads the same state.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "math/d3dx_types.h"
#include "model/mdx_types.h"
#include "preview/device.h"
#include "app/list_box.h"
#include "preview/preview_vertex.h"

namespace tess {

// What loading found; the texts of the desktop program's boxes are in model/messages.h.
enum class LoadStatus {
    Loaded,                // the reader ran (the model may still be empty, see headerMismatch)
    NoDevice,              // constructed without a device: empty, the file was not opened
    BufferCreationFailed,  // the preview buffers could not be created; the file was not opened
    OpenFailed,            // the file could not be opened or read
};

enum class HeaderCheck {
    Valid,               // "MDLXVERS" and version 800
    NotMdx,              // the first eight bytes are not "MDLXVERS"
    UnsupportedVersion,  // "MDLXVERS" with a version other than 800
};

struct LoadReport {
    LoadStatus status = LoadStatus::NoDevice;
    HeaderCheck header = HeaderCheck::NotMdx;
    uint32_t version = 0;     // as read, when the header was "MDLXVERS"
    bool magicFound = false;  // the file starts with "MDLX" (with NotMdx: VERS is not the first chunk)
    bool truncated = false;   // the file ends before what it describes; what was read is kept
    bool countsCut = false;   // some count claimed more than its record or the file holds; it was cut
    uint64_t fileSize = 0;
};

class FastPoser;  // anim/fast_pose.h

inline constexpr int32_t kNodeCapacity = 300;
// Initial capacity of the preview buffers; they grow to the model's largest geoset after loading.
inline constexpr uint32_t kPreviewVertexCapacity = 800;
inline constexpr uint32_t kPreviewIndexCapacity = 2400;

class MdxModel {
public:
    // Creates the preview buffers on the device, reads the file at path and fills both lists.
    // Without a device the model stays empty and the file is not opened. Failures are reported
    // through loadReport(); nothing here ends the process.
    MdxModel(IDevice* device, const std::string& path, IListBox* geosetList, IListBox* animationList);
    // The same, with the file's bytes already in memory (tests, fuzzing, tools).
    MdxModel(IDevice* device, std::span<const uint8_t> fileImage, IListBox* geosetList, IListBox* animationList);
    ~MdxModel();
    MdxModel(const MdxModel&) = delete;
    MdxModel& operator=(const MdxModel&) = delete;

    const LoadReport& loadReport() const { return report_; }

    // --- animation (anim/) ---
    int32_t findNodeIndex(int32_t objectId) const;
    void selectSequence(int32_t sequenceIndex);
    bool ancestorIsActive(int32_t nodeIndex, TrackKind kind) const;
    void evaluateRotation(int32_t nodeIndex, D3DXMATRIX* result);
    void evaluateTranslation(int32_t nodeIndex, D3DXMATRIX* result);
    void evaluateScaling(int32_t nodeIndex, D3DXMATRIX* result);
    void poseVertices();
    void poseAtTime(int32_t timeMs);

    // --- preview (preview/) ---
    void drawPreview(int32_t timeMs, std::span<const uint8_t> geosetSelected, uint8_t visibility);

    // --- data, read directly by the other subsystems ---
    int32_t geosetCount = 0;
    int32_t nodeCount = 0;
    int32_t sequenceCount = 0;
    int32_t geosetAnimationCount = 0;
    int32_t boneCount = 0;  // the first boneCount nodes came from BONE, the rest from HELP
    std::vector<Geoset> geosets;
    std::vector<ModelNode> nodes;  // at least kNodeCapacity entries, all zero beyond nodeCount
    std::vector<Sequence> sequences;
    std::vector<GeosetAnimation> geosetAnimations;
    std::vector<Texture> textures;    // TEXS, in file order
    std::vector<Material> materials;  // MTLS, in file order
    std::vector<Attachment> attachments;  // ATCH, in file order; not among the nodes
    std::vector<PreviewVertex> previewVertices;
    // The fast posing drawPreview uses, made on the first draw (shared_ptr: its type stays incomplete here).
    std::shared_ptr<FastPoser> previewPoser;
    std::unique_ptr<IVertexBuffer> vertexBuffer;
    std::unique_ptr<IIndexBuffer> indexBuffer;
    IDevice* device = nullptr;  // borrowed

    int32_t sequenceStart = 0;
    int32_t sequenceEnd = 0;
    int32_t sequenceLength = 0;
    int32_t animationTime = 0;
    int32_t visibilityAnimationEnabled = 0;

    std::string modelName;  // at most 335 characters
    IListBox* geosetList = nullptr;      // borrowed
    IListBox* animationList = nullptr;   // borrowed

    // Capacities of the two preview buffers, in vertices and indices.
    uint32_t vertexBufferCapacity = 0;
    uint32_t indexBufferCapacity = 0;

private:
    void construct(IDevice* device, IListBox* geosetList, IListBox* animationList);
    bool createPreviewBuffers();
    void load(std::span<const uint8_t> fileImage);
    void growPreviewBuffers();

    LoadReport report_;
};

}  // namespace tess
