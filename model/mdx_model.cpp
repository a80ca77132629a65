// Construction and teardown of the model: the preview buffers, the file image, the readers.
#include "model/mdx_model.h"

#include <algorithm>

#include "model/mdx_reader.h"
#include "io/file_io.h"

namespace tess {

namespace {

constexpr uint32_t kPreviewFvf = FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX1;
static_assert(kPreviewFvf == kPreviewVertexFvf);

}  // namespace

MdxModel::MdxModel(IDevice* device_, const std::string& path, IListBox* geosetList_, IListBox* animationList_) {
    construct(device_, geosetList_, animationList_);
    if (report_.status != LoadStatus::Loaded) return;
    // The file is opened only once the buffers exist, and a failure is the caller's to report.
    std::optional<std::vector<uint8_t>> image = readWholeFile(path);
    if (!image) {
        report_.status = LoadStatus::OpenFailed;
        return;
    }
    load(*image);
}

MdxModel::MdxModel(IDevice* device_, std::span<const uint8_t> fileImage, IListBox* geosetList_,
                   IListBox* animationList_) {
    construct(device_, geosetList_, animationList_);
    if (report_.status != LoadStatus::Loaded) return;
    load(fileImage);
}

MdxModel::~MdxModel() {
    // Release order of the buffers is observable on a device: vertex buffer first, then index buffer.
    geosets.clear();
    nodes.clear();
    geosetAnimations.clear();
    sequences.clear();
    previewVertices.clear();
    vertexBuffer.reset();
    indexBuffer.reset();
}

// Empty state, then the preview buffers; status Loaded means the file may be read next.
void MdxModel::construct(IDevice* device_, IListBox* geosetList_, IListBox* animationList_) {
    device = device_;
    geosetList = geosetList_;
    animationList = animationList_;
    report_ = LoadReport{};
    // Consumers look nodes up by index 0 when an id is unknown, so even a model that never reads
    // a file has its zero nodes.
    nodes.assign(static_cast<size_t>(kNodeCapacity), zeroNode());
    if (!device) {
        report_.status = LoadStatus::NoDevice;
        return;
    }
    report_.status = createPreviewBuffers() ? LoadStatus::Loaded : LoadStatus::BufferCreationFailed;
}

bool MdxModel::createPreviewBuffers() {
    indexBuffer = device->createIndexBuffer(kPreviewIndexCapacity * 2, 0, IndexFormat::Index16, Pool::Managed);
    vertexBuffer = device->createVertexBuffer(kPreviewVertexCapacity * sizeof(PreviewVertex), 0, kPreviewFvf,
                                              Pool::Default);
    indexBufferCapacity = indexBuffer ? kPreviewIndexCapacity : 0;
    vertexBufferCapacity = vertexBuffer ? kPreviewVertexCapacity : 0;
    return indexBuffer && vertexBuffer;
}

void MdxModel::load(std::span<const uint8_t> fileImage) {
    report_.fileSize = fileImage.size();
    readMdx(fileImage, *this, report_);
    growPreviewBuffers();
}

// The preview draws one geoset at a time from offset 0 of both buffers; make them hold the largest.
void MdxModel::growPreviewBuffers() {
    uint32_t vertices = 0;
    uint32_t indices = 0;
    for (const Geoset& geoset : geosets) {
        vertices = std::max(vertices, static_cast<uint32_t>(std::max(geoset.vertexCount, 0)));
        indices = std::max(indices, static_cast<uint32_t>(std::max(geoset.indexCount, 0)));
    }
    bool ok = true;
    if (indices > indexBufferCapacity) {
        // A geoset's indices come from the file, so the product stays far below 2^32 only when
        // the count is checked; larger buffers cannot be asked for.
        if (indices > UINT32_MAX / 2) {
            ok = false;
        } else if (auto grown = device->createIndexBuffer(indices * 2, 0, IndexFormat::Index16, Pool::Managed)) {
            indexBuffer = std::move(grown);
            indexBufferCapacity = indices;
        } else {
            ok = false;
        }
    }
    if (vertices > vertexBufferCapacity) {
        if (vertices > UINT32_MAX / sizeof(PreviewVertex)) {
            ok = false;
        } else if (auto grown = device->createVertexBuffer(vertices * static_cast<uint32_t>(sizeof(PreviewVertex)),
                                                           0, kPreviewFvf, Pool::Default)) {
            vertexBuffer = std::move(grown);
            vertexBufferCapacity = vertices;
        } else {
            ok = false;
        }
    }
    if (!ok) report_.status = LoadStatus::BufferCreationFailed;
}

}  // namespace tess
