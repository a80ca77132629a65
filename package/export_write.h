#pragma once
// A game-ready export written where the user asked, the same way from the command line and the
// desktop program: a bare model (MD3 or IQM) with its frame tables and, when its surfaces name
// their materials' shaders, the skin that lists them beside it; or a game package, as a folder or
// as a .pk3. One policy for both programs: the model is written whole or not at all; a frame
// table or skin beside it that cannot be written is a failure the model survives; a folder package
// replaces another model's only when asked to.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/error.h"
#include "model/mdx_document.h"
#include "package/package.h"

namespace tess {

enum class ExportKind { BareModel, PackageZip, PackageFolder };

struct ExportDestination {
    ExportKind kind = ExportKind::BareModel;
    std::string path;  // the model file, the .pk3 or the folder
    // A folder whose models/NAME/ holds another model's package (or files of none of ours) is
    // refused (Refusal::OtherPackage) unless this is set.
    bool replaceOtherPackage = false;
};

struct WrittenExport {
    // The package as built; for a bare model, its report alone. report.ok is false when nothing
    // was written: report.fileError names the file that could not be, else report.error and
    // report.refusal say why the model was refused.
    Package package;
    std::vector<std::string> written;  // every file put on disk, in order (a package's .pk3 is one)
    uint64_t bytes = 0;                // the model file's size, or all of the package's files'
    std::string skinPath;              // the skin beside a bare model, when it was written
    // The skin beside a bare model could not be written (the model and its frame tables were; those
    // that failed are in package.report.frameTableErrors).
    std::optional<Error> skinError;
};

// Builds the export and writes it. beforeWriting, when set, is asked once a package is built and
// before its first file is written; when it says no, nothing is written (report.ok false, no error).
WrittenExport writeExport(const std::shared_ptr<const MdxDocument>& document, const PackageOptions& options,
                          const ExportDestination& destination, const std::function<bool()>& beforeWriting = {});

// A package already built (a player's) written as a .pk3 or under a folder: the files put on disk.
Result<std::vector<std::string>> writePackageFiles(const Package& package, ExportKind kind, const std::string& path);

// The shader names a bare model's surfaces take from their materials, as its package would give
// them: nothing when options.gameReady names a shader or the model has no materials.
std::optional<PackageShaderNames> bareModelShaderNames(const std::shared_ptr<const MdxDocument>& document,
                                                       const PackageOptions& options);

}  // namespace tess
