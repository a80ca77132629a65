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
#include "preview/device.h"
#include "app/list_box.h"
#include "preview/preview_vertex.h"

namespace tess {

struct GeosetVertex {
    float position[3] = {};
    float normal[3] = {};
    float texCoord[2] = {};
    uint32_t color = 0xFFFFFFFFu;  // ARGB
    uint8_t vertexGroup = 0;
};

struct MatrixGroup {
    int32_t nodeCount = 0;           // == objectIds.size()
    std::vector<int32_t> objectIds;  // node object ids, as read
};

struct Geoset {
    int32_t vertexCount = 0;
    std::vector<GeosetVertex> vertices;      // working copy that posing rewrites
    std::vector<GeosetVertex> bindVertices;  // as read; never changed after loading
    int32_t indexCount = 0;
    std::vector<uint16_t> indices;  // triangle list, values as read
    int32_t matrixGroupCount = 0;
    std::vector<MatrixGroup> matrixGroups;
    std::string name;  // model name + "%3d" of the index, at most 99 characters
};

struct Sequence {
    int32_t start = 0;
    int32_t end = 0;
    std::string name;  // at most 79 characters
    // Not used by the conversion itself: the record's non-looping flag (offset 92), for frame tables.
    uint32_t nonLooping = 0;
};

struct VectorKey {
    int32_t time = 0;
    float value[3] = {};
};
struct QuaternionKey {
    int32_t time = 0;
    float value[4] = {};  // x, y, z, w
};
struct ScalarKey {
    int32_t time = 0;
    float value = 0;
};

enum class TrackKind { Rotation, Translation, Scaling };

struct ModelNode {
    int32_t objectId = 0;
    int32_t translationKeyCount = 0;
    std::vector<VectorKey> translationKeys;
    int32_t rotationKeyCount = 0;
    std::vector<QuaternionKey> rotationKeys;
    int32_t scalingKeyCount = 0;
    std::vector<VectorKey> scalingKeys;

    int32_t rotationActive = 0;
    int32_t translationActive = 0;
    int32_t scalingActive = 0;
    int32_t rotationFromAncestor = 0;
    int32_t translationFromAncestor = 0;
    int32_t scalingFromAncestor = 0;
    int32_t alphaActive = 0;
    int32_t geosetAnimationId = -1;

    int32_t rotationKey = 0, translationKey = 0, scalingKey = 0, alphaKey = 0;
    int32_t rotationNextKey = 0, translationNextKey = 0, scalingNextKey = 0, alphaNextKey = 0;
    float rotationFactor = 0, translationFactor = 0, scalingFactor = 0;

    float pivot[3] = {};
    int32_t parentId = -1;
};

struct GeosetAnimation {
    int32_t alphaKeyCount = 0;
    std::vector<ScalarKey> alphaKeys;
};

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
