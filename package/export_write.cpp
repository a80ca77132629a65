/*
 * Turns a document into files on disk and reports what was written or why nothing was. A bare
 * model is exported straight to its path, and its skin is then made from the surfaces in the
 * export's report. A package is first built in memory, then checked against what the target folder
 * holds, then offered to the caller's beforeWriting, and only after that written. Failures travel
 * in the returned report, which callers must check before using the list of written files.
 */
#include "package/export_write.h"

#include <filesystem>

#include "io/file_io.h"
#include "iqm/iqm_format.h"
#include "md3/md3_format.h"
#include "package/model_export.h"

namespace tess {
namespace {

namespace fs = std::filesystem;

// Why the folder's models/NAME/ is not this model's to replace: it holds another model's package
// (its model file bears another model's name) or files of no package of ours; nothing when it is
// missing or holds this model's.
std::optional<std::string> otherModelsPackage(const std::string& folder, const std::string& name, const std::string& modelName) {
    const fs::path models = fs::path(folder) / "models" / name;
    std::error_code ec;
    // The error_code overloads do not throw: a path that is missing or cannot be examined counts
    // as no directory, so nothing is refused.
    if (!fs::is_directory(models, ec) || fs::is_empty(models, ec)) return std::nullopt;
    // An MD3 keeps the model's name in its header (63 characters of it), an IQM in its comment.
    std::string theirs, ours = modelName;
    // The MD3 is tried first, and when it can be read the IQM is not looked at.
    if (const Result<std::vector<uint8_t>> md3 = readFile((models / (name + ".md3")).string())) {
        theirs = md3::readName(*md3, 8, md3::kNameSize);
        // Our name is cut as the header cuts it; otherwise a model with a 70-character name would
        // never match its own earlier package.
        ours = modelName.substr(0, md3::kNameSize - 1);
    } else if (const Result<std::vector<uint8_t>> skeletal = readFile((models / (name + ".iqm")).string())) {
        theirs = iqm::modelComment(*skeletal);
    } else {
        return models.string() + " holds files of another package";
    }
    if (theirs == ours) return std::nullopt;
    return models.string() + " holds the package of another model, \"" + theirs + "\"";
}

// Success depends on the model alone: a skin that fails sets skinError and leaves report.ok true.
WrittenExport writeBareModel(const std::shared_ptr<const MdxDocument>& document, const PackageOptions& options,
                             const std::string& path) {
    WrittenExport out;
    GameReadyOptions o = options.gameReady;
    const std::optional<PackageShaderNames> names = bareModelShaderNames(document, options);
    // Exporting calls this function for the surfaces' shader names, and the naming state it shares
    // with names gathers warnings meanwhile. That is why names->warnings is asked only after the
    // export.
    if (names) o.layerShaders = names->layerShaders();
    GameReadyReport& report = out.package.report;
    report = exportGameReadyModel(document, o, options.format, path);
    if (!report.ok) return out;
    out.bytes = report.fileSize;
    out.written.push_back(path);
    out.written.insert(out.written.end(), report.frameTablePaths.begin(), report.frameTablePaths.end());
    // Surfaces that do not take their shaders from materials get no skin.
    if (!names) return out;
    const std::string skin = skinText(report.surfaces), skinPath = skinPathBeside(path);
    out.skinError = writeWholeFile(skinPath, {reinterpret_cast<const uint8_t*>(skin.data()), skin.size()});
    if (!out.skinError) {
        out.skinPath = skinPath;
        out.written.push_back(skinPath);
    }
    const std::vector<Warning> found = names->warnings(report.surfaces);
    report.warnings.insert(report.warnings.end(), found.begin(), found.end());
    return out;
}

}  // namespace

std::optional<PackageShaderNames> bareModelShaderNames(const std::shared_ptr<const MdxDocument>& document,
                                                       const PackageOptions& options) {
    if (!options.gameReady.shader.empty() || document->materials.empty()) return std::nullopt;
    return PackageShaderNames(document, options);
}

// Stops at the first error and returns it alone, without a list of paths. A folder's paths are
// joined from the package's relative ones, while a .pk3 counts as one file.
Result<std::vector<std::string>> writePackageFiles(const Package& package, ExportKind kind, const std::string& path) {
    std::vector<std::string> written;
    if (kind == ExportKind::PackageZip) {
        if (std::optional<Error> why = writePackageZip(package.files, path)) return std::move(*why);
        written.push_back(path);
    } else {
        if (std::optional<Error> why = writePackageFolder(package.files, path, package.superseded)) return std::move(*why);
        for (const PackageFile& file : package.files) written.push_back((fs::path(path) / file.path).string());
    }
    return written;
}

WrittenExport writeExport(const std::shared_ptr<const MdxDocument>& document, const PackageOptions& options,
                          const ExportDestination& destination, const std::function<bool()>& beforeWriting) {
    // Building and writing are one step here, so beforeWriting is not asked for a bare model.
    if (destination.kind == ExportKind::BareModel) return writeBareModel(document, options, destination.path);
    WrittenExport out;
    out.package = buildPackage(document, options);
    GameReadyReport& report = out.package.report;
    if (!report.ok) return out;
    // Only a folder can hold another model's files under models/NAME/, so a .pk3 skips this check.
    if (destination.kind == ExportKind::PackageFolder && !destination.replaceOtherPackage) {
        if (std::optional<std::string> other = otherModelsPackage(destination.path, out.package.name, document->modelName)) {
            report.refusal = Refusal::OtherPackage;
            report.error = std::move(*other);
        }
    }
    // A refused package never reaches beforeWriting, so the caller is not asked about an export
    // that cannot go ahead.
    if (report.refusal == Refusal::None && (!beforeWriting || beforeWriting())) {
        Result<std::vector<std::string>> written = writePackageFiles(out.package, destination.kind, destination.path);
        if (written) {
            out.written = std::move(*written);
            // Adds up the files' own sizes; for a .pk3 this is not the archive's size on disk.
            for (const PackageFile& file : out.package.files) out.bytes += file.bytes.size();
            return out;
        }
        report.fileError = written.error();
    }
    // Reached after a refusal, a no from beforeWriting or a failed write. The built files are
    // dropped, but the report stays to tell which it was.
    report.ok = false;
    out.package.files.clear();
    return out;
}

}  // namespace tess
