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
    base.scale = choices.scale;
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

ExportJob::ExportJob(std::shared_ptr<const MdxDocument> document, ExportRequest request)
    : document_(std::move(document)), request_(std::move(request)) {}

void ExportJob::run() {
    if (request_.kind == ExportKind::BareMd3)
        writeBareMd3();
    else
        writePackage();
    stage_ = Done;
}

void ExportJob::writeBareMd3() {
    if (cancelled_) return;
    const std::string& md3 = request_.destination;
    const GameReadyReport report = exportGameReadyMd3(document_, request_.options, md3);
    if (!report.ok) {
        // The window's box for a file it cannot write; the export's own reason for the rest.
        outcome_.text = report.fileError.has_value() || report.error.empty() ? messages::kExportFailed : report.error;
        return;
    }
    written_.push_back(md3);
    written_.insert(written_.end(), report.frameTablePaths.begin(), report.frameTablePaths.end());
    outcome_.ok = true;
    outcome_.warned = !report.warnings.empty() || !report.frameTableErrors.empty() || !report.adjustments.empty();
    outcome_.text = gameReadyExportText(report, fileName(md3));
    if (const auto bytes = readWholeFile(md3)) outcome_.text += "\n\n" + checkVerdictText(checkMd3(*bytes), fileName(md3));
}

void ExportJob::writePackage() {
    PackageOptions options;
    options.gameReady = request_.options;
    options.name = request_.packageName;
    options.modelPath = request_.modelPath;
    options.team = request_.team;
    const Package package = buildPackage(document_, options);
    if (!package.report.ok) {
        outcome_.text = package.report.error;
        return;
    }
    if (cancelled_) return;
    stage_ = Writing;
    const bool zip = request_.kind == ExportKind::PackageZip;
    if (const auto failure = zip ? writePackageZip(package.files, request_.destination)
                                 : writePackageFolder(package.files, request_.destination)) {
        outcome_.text = failure->message();
        return;
    }
    if (zip) {
        written_.push_back(request_.destination);
    } else {
        for (const PackageFile& file : package.files)
            written_.push_back((std::filesystem::path(request_.destination) / file.path).string());
    }
    outcome_.ok = true;
    outcome_.warned = !package.report.warnings.empty() || !package.report.adjustments.empty();
    outcome_.text = packageExportText(package, fileName(request_.destination));
    if (const PackageFile* md3 = packageMd3(package)) outcome_.text += "\n\n" + checkVerdictText(checkMd3(md3->bytes), md3->path);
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
