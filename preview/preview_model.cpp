// Construction and teardown of the preview model: the preview buffers, then the file.
#include "preview/preview_model.h"

#include <algorithm>

#include "anim/fast_pose.h"
#include "io/file_io.h"
#include "model/model_file.h"

namespace tess {

namespace {

constexpr uint32_t kPreviewFvf = FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX1;
static_assert(kPreviewFvf == kPreviewVertexFvf);

std::shared_ptr<const MdxDocument> emptyDocument() { return std::make_shared<const MdxDocument>(); }

}  // namespace

MdxModel::MdxModel(IDevice* device_, const std::string& path) : animation(emptyDocument()), device(device_) {
    if (!device) return;
    if (!createPreviewBuffers()) {
        status_ = LoadStatus::BufferCreationFailed;
        return;
    }
    // The file is opened only once the buffers exist, and a failure is the caller's to report.
    Result<std::vector<uint8_t>> image = readFile(path);
    if (!image) {
        status_ = LoadStatus::OpenFailed;
        openError_ = image.error();
        return;
    }
    load(*image);
}

MdxModel::MdxModel(IDevice* device_, std::span<const uint8_t> fileImage) : animation(emptyDocument()), device(device_) {
    if (!device) return;
    if (!createPreviewBuffers()) {
        status_ = LoadStatus::BufferCreationFailed;
        return;
    }
    load(fileImage);
}

void MdxModel::load(std::span<const uint8_t> fileImage) {
    MdxLoad read = readModelFile(fileImage);
    report_ = read.report;
    animation = AnimationState(std::move(read.document));
    status_ = LoadStatus::Loaded;
    growPreviewBuffers();
}

MdxModel::~MdxModel() {
    // Release order of the buffers is observable on a device: vertex buffer first, then index buffer.
    previewVertices.clear();
    vertexBuffer.reset();
    indexBuffer.reset();
}

bool MdxModel::createPreviewBuffers() {
    indexBuffer = device->createIndexBuffer(kPreviewIndexCapacity * 2, 0, IndexFormat::Index16, Pool::Managed);
    vertexBuffer = device->createVertexBuffer(kPreviewVertexCapacity * sizeof(PreviewVertex), 0, kPreviewFvf,
                                              Pool::Default);
    indexBufferCapacity = indexBuffer ? kPreviewIndexCapacity : 0;
    vertexBufferCapacity = vertexBuffer ? kPreviewVertexCapacity : 0;
    return indexBuffer && vertexBuffer;
}

// The preview draws one geoset at a time from offset 0 of both buffers; make them hold the largest.
void MdxModel::growPreviewBuffers() {
    size_t vertexTotal = 0;
    size_t indexTotal = 0;
    for (const Geoset& geoset : document().geosets) {
        vertexTotal = std::max(vertexTotal, geoset.bindVertices.size());
        indexTotal = std::max(indexTotal, geoset.indices.size());
    }
    bool ok = true;
    if (indexTotal > indexBufferCapacity) {
        // A geoset's indices come from the file, so the byte size is checked before it is asked for.
        if (indexTotal > UINT32_MAX / 2) {
            ok = false;
        } else if (auto grown = device->createIndexBuffer(static_cast<uint32_t>(indexTotal) * 2, 0,
                                                          IndexFormat::Index16, Pool::Managed)) {
            indexBuffer = std::move(grown);
            indexBufferCapacity = static_cast<uint32_t>(indexTotal);
        } else {
            ok = false;
        }
    }
    if (vertexTotal > vertexBufferCapacity) {
        if (vertexTotal > UINT32_MAX / sizeof(PreviewVertex)) {
            ok = false;
        } else if (auto grown = device->createVertexBuffer(
                       static_cast<uint32_t>(vertexTotal * sizeof(PreviewVertex)), 0, kPreviewFvf, Pool::Default)) {
            vertexBuffer = std::move(grown);
            vertexBufferCapacity = static_cast<uint32_t>(vertexTotal);
        } else {
            ok = false;
        }
    }
    if (!ok) status_ = LoadStatus::BufferCreationFailed;
}

}  // namespace tess
