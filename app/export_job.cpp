#include "app/export_job.h"

#include <algorithm>
#include <filesystem>

#include "app/export_messages.h"
#include "app/messages.h"
#include "io/file_io.h"

namespace tess {

namespace {

std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

GameReadyOptions gameReadyOptionsFor(const ExportChoices& choices, GameReadyOptions base, int32_t selectedSequence,
                                     size_t sequenceCount) {
    base.scale = choices.sizing == ExportChoices::Sizing::Scale ? choices.scale : 1.0;
    base.fitScale = choices.sizing != ExportChoices::Sizing::Scale;
    base.height = choices.sizing == ExportChoices::Sizing::Height ? choices.height : 0;
    base.framesPerSecond = choices.framesPerSecond;
    base.frameBudget = choices.frameBudget;
    base.memoryBudget = static_cast<int64_t>(choices.memoryBudgetMb * (1 << 20));
    base.minFramesPerSecond = choices.minFramesPerSecond;
    base.fitWholeModel = choices.fitWholeModel;
    switch (choices.sequences) {
        case ExportChoices::Sequences::Selected:
            base.sequences.clear();
            if (selectedSequence >= 0) base.sequences = {selectedSequence};
            break;
        case ExportChoices::Sequences::All:
            base.sequences.clear();
            for (size_t i = 0; i < sequenceCount; ++i) base.sequences.push_back(static_cast<int32_t>(i));
            break;
        case ExportChoices::Sequences::Checked:
            base.sequences.clear();
            for (int32_t s : choices.checked)
                if (s >= 0 && static_cast<size_t>(s) < sequenceCount) base.sequences.push_back(s);
            break;
    }
    return base;
}

PlayerPackageOptions playerOptionsFor(const ExportChoices& choices, const GameReadyOptions& base) {
    PlayerPackageOptions p;
    p.name = choices.playerName;
    p.package.gameReady.geosetSelected = base.geosetSelected;
    if (choices.sizing == ExportChoices::Sizing::Scale) p.scale = choices.scale;
    if (choices.sizing == ExportChoices::Sizing::Height) p.height = choices.height;
    return p;
}

ExportJob::ExportJob(std::shared_ptr<const MdxDocument> document, ExportRequest request)
    : document_(std::move(document)), request_(std::move(request)) {}

void ExportJob::run() {
    request_.options.framePosed = [this](int64_t posed, int64_t total) { framePosed(posed, total); };
    if (request_.kind == ExportKind::BareMd3)
        writeBareModel();
    else if (!request_.player.name.empty())
        writePlayer();
    else
        writePackage();
    stage_ = Done;
}

void ExportJob::framePosed(int64_t posed, int64_t total) {
    if (total <= 0) return;
    const int percent = static_cast<int>(std::clamp<int64_t>(posed * 100 / total, 0, 100));
    if (percent_.exchange(percent) == percent) return;
    if (progressListener_ && !progressPending_.exchange(true)) progressListener_();
}

int ExportJob::takeProgress() {
    // Cleared before the read: a percentage stored after it calls the listener again.
    progressPending_ = false;
    return percent_;
}

std::optional<PackageShaderNames> ExportJob::materialShaderNames() {
    if (!request_.options.shader.empty() || document_->materials.empty()) return std::nullopt;
    PackageOptions p;
    p.name = request_.destination;
    p.modelPath = request_.modelPath;
    p.textureRoots = request_.textureRoots;
    p.team = request_.team;
    p.gameReady = request_.options;
    return PackageShaderNames(document_, p);
}

std::string ExportJob::writeSkin(const std::string& model, const PackageShaderNames& names, GameReadyReport& report) {
    std::string path = skinPathBeside(model);
    const std::string skin = skinText(report.surfaces);
    if (const auto failure = writeWholeFile(path, {reinterpret_cast<const uint8_t*>(skin.data()), skin.size()})) {
        report.warnings.emplace_back(WarningCode::GameReady, failure->message());
        path.clear();
    } else {
        written_.push_back(path);
    }
    const std::vector<Warning> found = names.warnings(report.surfaces);
    report.warnings.insert(report.warnings.end(), found.begin(), found.end());
    return path;
}

void ExportJob::writeBareModel() {
    if (cancelled_) return;
    const std::string& model = request_.destination;
    const std::optional<PackageShaderNames> names = materialShaderNames();
    if (names) request_.options.layerShaders = names->layerShaders();
    GameReadyReport report = exportGameReadyModel(document_, request_.options, request_.format, model);
    if (!report.ok) {
        // The window's box for a file it cannot write; the export's own reason for the rest.
        outcome_.text = report.fileError.has_value() || report.error.empty() ? messages::kExportFailed : report.error;
        return;
    }
    written_.push_back(model);
    written_.insert(written_.end(), report.frameTablePaths.begin(), report.frameTablePaths.end());
    const std::string skin = names ? writeSkin(model, *names, report) : std::string();
    outcome_.ok = true;
    outcome_.warned = !report.warnings.empty() || !report.frameTableErrors.empty() || !report.adjustments.empty();
    outcome_.text = gameReadyExportText(report, fileName(model), skin);
    if (const auto bytes = readWholeFile(model)) outcome_.text += "\n\n" + checkVerdictText(*bytes, fileName(model));
}

bool ExportJob::writeFiles(const Package& package) {
    if (cancelled_) return false;
    stage_ = Writing;
    const bool zip = request_.kind == ExportKind::PackageZip;
    if (const auto failure = zip ? writePackageZip(package.files, request_.destination)
                                 : writePackageFolder(package.files, request_.destination, package.superseded)) {
        outcome_.text = failure->message();
        return false;
    }
    if (zip) {
        written_.push_back(request_.destination);
    } else {
        for (const PackageFile& file : package.files)
            written_.push_back((std::filesystem::path(request_.destination) / file.path).string());
    }
    return true;
}

void ExportJob::writePackage() {
    PackageOptions options;
    options.gameReady = request_.options;
    options.name = request_.packageName;
    options.modelPath = request_.modelPath;
    options.textureRoots = request_.textureRoots;
    options.team = request_.team;
    options.format = request_.format;
    const Package package = buildPackage(document_, options);
    if (!package.report.ok) {
        outcome_.text = package.report.error;
        return;
    }
    if (!writeFiles(package)) return;
    outcome_.ok = true;
    outcome_.warned = !package.report.warnings.empty() || !package.report.adjustments.empty();
    outcome_.text = packageExportText(package, fileName(request_.destination));
    if (const PackageFile* model = packageModel(package)) outcome_.text += "\n\n" + checkVerdictText(model->bytes, model->path);
}

void ExportJob::writePlayer() {
    PlayerPackageOptions options = request_.player;
    options.package.modelPath = request_.modelPath;
    options.package.textureRoots = request_.textureRoots;
    options.package.team = request_.team;
    options.package.format = request_.format;
    const PlayerPackage player = buildPlayerPackage(document_, options);
    const Package& package = player.package;
    if (!package.report.ok) {
        outcome_.text = package.report.error;
        return;
    }
    if (!writeFiles(package)) return;
    outcome_.ok = true;
    outcome_.warned = !package.report.warnings.empty();
    outcome_.text = playerExportText(player, fileName(request_.destination));
    for (const PackageFile& file : package.files)
        if (outputFormatOfPath(file.path)) outcome_.text += "\n\n" + checkVerdictText(file.bytes, file.path);
}

ExportOutcome ExportJob::finish() {
    if (!cancelled_) return outcome_;
    std::error_code ignored;
    for (const std::string& path : written_) std::filesystem::remove(path, ignored);
    ExportOutcome cancelled;
    cancelled.cancelled = true;
    cancelled.text = "The export was cancelled; nothing was written.";
    return cancelled;
}

}  // namespace tess
