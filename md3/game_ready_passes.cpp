#include "md3/game_ready_passes.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "md3/frame_workers.h"
#include "md3/game_ready_visibility.h"

namespace tess::md3 {
namespace {

// One writer at a time into an output that keeps a failure state of its own.
class LockedOutput final : public PositionedOutput {
public:
    explicit LockedOutput(PositionedOutput& out) : out_(out) {}
    void writeAt(int64_t offset, std::span<const uint8_t> bytes) override {
        const std::lock_guard<std::mutex> hold(lock_);
        out_.writeAt(offset, bytes);
    }

private:
    PositionedOutput& out_;
    std::mutex lock_;
};

// What each thread works with: its own sampler and frame buffers (made on its first chunk, on its
// thread: a worker the pool never had the thread for costs nothing) and figures. A cache line of its
// own: the figures change with every vertex.
struct alignas(64) Worker {
    std::unique_ptr<FrameSampler> sampler;
    std::vector<GeosetFrames> sources;
    SampleFigures figures;
};

std::vector<Worker> makeWorkers(size_t n, const SampleFigures& figures) {
    std::vector<Worker> workers;
    for (size_t i = 0; i < n; ++i) workers.push_back({nullptr, {}, figures});
    return workers;
}

// The sampler of the chunk's worker, placed at the chunk's first frame.
FrameSampler& samplerFor(Worker& w, const FrameChunks& chunks, size_t chunk, const std::vector<GeosetFrames>& sources,
                         const std::function<std::unique_ptr<FrameSampler>()>& make) {
    if (!w.sampler) w.sampler = make(), w.sources = sources;
    if (!chunks.snapshots.empty()) w.sampler->start(chunks.snapshots[chunk]);
    return *w.sampler;
}

int64_t chunkEnd(const FrameChunks& chunks, size_t chunk, int64_t frames) {
    return chunk + 1 < chunks.starts.size() ? chunks.starts[chunk + 1] : frames;
}

// Counts posed frames from every thread; only the calling thread (worker 0) reports them.
class Progress {
public:
    explicit Progress(const std::function<void(int64_t)>& report) : report_(report) {}
    void framePosed(size_t worker) {
        const int64_t done = ++posed_;
        if (worker == 0 && report_) report_(reported_ = done);
    }
    // The last figure, in case another thread posed the last frame.
    void finish(int64_t frames) {
        if (report_ && reported_ != frames) report_(frames);
    }

private:
    const std::function<void(int64_t)>& report_;
    std::atomic<int64_t> posed_{0};
    int64_t reported_ = 0;  // by the calling thread only
};

// Every thread's findings, as one ordered survey would have left them: a frame's visibility is
// found by one thread (the others leave it 0), a triangle is mixed when any frame mixes it.
void mergeSurveys(std::vector<GeosetFrames>& sources, const std::vector<Worker>& workers, size_t frames) {
    for (size_t i = 0; i < sources.size(); ++i) {
        GeosetFrames& source = sources[i];
        const auto found = [&](const Worker& w) { return w.sources.size() > i && !w.sources[i].visibility.empty(); };
        const bool hidden = std::any_of(workers.begin(), workers.end(), found);
        if (!hidden) continue;
        source.visibility.assign(frames, 0);
        source.mixed.assign(source.corners.size() / 3, 0);
        source.hidden.assign(source.vertexCount, 0);
        for (const Worker& w : workers) {
            if (!found(w)) continue;
            const GeosetFrames& survey = w.sources[i];
            for (size_t f = 0; f < frames; ++f) source.visibility[f] |= survey.visibility[f];
            for (size_t t = 0; t < source.mixed.size(); ++t) source.mixed[t] |= survey.mixed[t];
        }
    }
}

// What one worker holds beside the document: a posing state over every geoset (its vertices, the
// poser's bindings, each vertex's bone matrix), its copy of the sources and a batch of frames.
int64_t workerBytes(const MdxDocument& model, const std::vector<GeosetFrames>& sources) {
    int64_t bytes = FrameWriter::kBatchBytes;
    for (const Geoset& g : model.geosets)
        bytes += static_cast<int64_t>(g.bindVertices.size()) * static_cast<int64_t>(sizeof(GeosetVertex) + 16 + sizeof(D3DXMATRIX));
    for (const GeosetFrames& s : sources)
        bytes += static_cast<int64_t>(s.corners.size() * sizeof(int32_t) + s.vertexCount * (sizeof(VertexSample) + 1));
    return bytes;
}

}  // namespace

bool surveyFrames(const std::shared_ptr<const MdxDocument>& document, const std::vector<SequencePlan>& plans,
                  const FramePassOptions& options, std::vector<GeosetFrames>& sources, SampleFigures& figures,
                  FrameChunks& chunks) {
    const int64_t frames = totalFrames(plans);
    for (GeosetFrames& source : sources) source.mixed.clear(), source.visibility.clear(), source.hidden.clear();
    int64_t vertices = 0;
    for (const GeosetFrames& source : sources) vertices += static_cast<int64_t>(source.vertexCount);
    chunks.workers = exportWorkers(options.threads, frames, frames * vertices, workerBytes(*document, sources));
    chunks.starts = chunkStarts(frames, chunks.workers);
    const bool ordered = chunks.workers == 1;
    chunks.snapshots.clear();
    if (!ordered) chunks.snapshots = walkFrames(document, plans, options.hooks, chunks.starts);

    std::vector<Worker> workers = makeWorkers(chunks.workers, SampleFigures(figures.hidden.scale, plans.size()));
    Progress progress(options.progress);
    const auto make = [&] {
        return std::make_unique<FrameSampler>(document, plans, *options.draws, false, options.hooks, ordered);
    };
    runChunks(chunks.workers, chunks.starts.size(), [&](size_t worker, size_t chunk) {
        Worker& w = workers[worker];
        FrameSampler& sampler = samplerFor(w, chunks, chunk, sources, make);
        for (int64_t f = chunks.starts[chunk]; f < chunkEnd(chunks, chunk, frames); ++f) {
            sampler.next(w.figures, w.sources);
            for (GeosetFrames& source : w.sources) surveyVisibility(source, static_cast<size_t>(f), static_cast<size_t>(frames));
            progress.framePosed(worker);
        }
    });
    progress.finish(frames);
    mergeSurveys(sources, workers, static_cast<size_t>(frames));
    for (const Worker& w : workers) figures.add(w.figures);

    bool moved = false;
    for (int64_t f = 0; options.hooks && f < frames && !moved; ++f)
        moved = options.hooks->vertexTransform(static_cast<size_t>(f)) != nullptr;
    return moved;
}

void surveyHiddenVertices(const std::vector<SequencePlan>& plans, const DrawPlan& draws, std::vector<GeosetFrames>& sources) {
    const int64_t frames = totalFrames(plans);
    for (GeosetFrames& source : sources) source.mixed.clear(), source.visibility.clear(), source.hidden.clear();
    std::vector<Worker> one = makeWorkers(1, SampleFigures(1, plans.size()));
    one[0].sources = sources;
    for (int64_t f = 0; f < frames; ++f)
        for (GeosetFrames& source : one[0].sources) {
            // As FrameSampler::next leaves it for the frame.
            std::fill(source.hidden.begin(), source.hidden.end(), 0);
            if (!draws.seen(source.run, static_cast<size_t>(f))) source.hidden.assign(source.vertexCount, 1);
            surveyVisibility(source, static_cast<size_t>(f), static_cast<size_t>(frames));
        }
    mergeSurveys(sources, one, static_cast<size_t>(frames));
}

void surveyPlanReach(const std::shared_ptr<const MdxDocument>& document, const std::vector<SequencePlan>& plans,
                     const FramePassOptions& options, size_t plan, const std::vector<GeosetFrames>& sources,
                     SampleFigures& figures) {
    int64_t first = 0;
    for (size_t i = 0; i < plan; ++i) first += plans[i].frameCount;
    const std::vector<PoseSnapshot> at = walkFrames(document, plans, nullptr, std::span<const int64_t>(&first, 1));
    FrameSampler sampler(document, plans, *options.draws, false, options.hooks, false);
    sampler.start(at.front());
    std::vector<GeosetFrames> posed = sources;
    for (int64_t f = 0; f < plans[plan].frameCount; ++f) sampler.next(figures, posed);
}

void writeFrames(const std::shared_ptr<const MdxDocument>& document, const std::vector<SequencePlan>& plans,
                 const FramePassOptions& options, const FrameChunks& chunks, const std::vector<GeosetFrames>& sources,
                 const std::vector<Surface>& surfaces, const GameReadyLayout& layout, const std::string& modelName,
                 const std::function<std::string(int64_t)>& frameName,
                 const std::function<Tag(int64_t, int64_t)>& frameTag, SampleFigures& figures, PositionedOutput& out) {
    writeGameReadyHead(*document, sources, surfaces, layout, modelName, out);
    const int64_t frames = layout.frames;
    LockedOutput locked(out);
    PositionedOutput& target = chunks.workers > 1 ? static_cast<PositionedOutput&>(locked) : out;
    std::vector<Worker> workers = makeWorkers(chunks.workers, SampleFigures(figures.hidden.scale, plans.size()));
    std::vector<std::unique_ptr<FrameWriter>> writers(chunks.workers);
    Progress progress(options.progress);
    // The hooks were told of every frame by the survey (same frames): only their results are read.
    const auto make = [&] {
        return std::make_unique<FrameSampler>(document, plans, *options.draws, true, options.hooks, false);
    };
    runChunks(chunks.workers, chunks.starts.size(), [&](size_t worker, size_t chunk) {
        Worker& w = workers[worker];
        FrameSampler& sampler = samplerFor(w, chunks, chunk, sources, make);
        if (!writers[worker]) writers[worker] = std::make_unique<FrameWriter>(surfaces, layout, target);
        const int64_t first = chunks.starts[chunk];
        const auto next = [&](int64_t) {
            sampler.next(w.figures, w.sources);
            progress.framePosed(worker);
        };
        writers[worker]->write(first, chunkEnd(chunks, chunk, frames) - first, w.sources, next, frameName, frameTag);
    });
    progress.finish(frames);
    for (const Worker& w : workers) figures.add(w.figures);
}

}  // namespace tess::md3
