/*
 * Sends each request to the MD3 or the IQM exporter and gives both the same result type, so
 * callers need not know which one ran; any format other than Iqm is treated as MD3.
 */
#include "package/model_export.h"

#include "iqm/iqm_export.h"
#include "md3/game_ready.h"

namespace tess {

GameReadyModel buildGameReadyModel(const std::shared_ptr<const MdxDocument>& document, const GameReadyOptions& options,
                                   OutputFormat format) {
    if (format == OutputFormat::Iqm) {
        GameReadyIqmImage image = buildGameReadyIqm(document, options);
        // The values must follow the order of GameReadyModel's fields: the last two are both
        // strings, so swapping them would still compile.
        return {std::move(image.report), std::move(image.iqm), std::move(image.animationCfg), std::move(image.frameGroups)};
    }
    GameReadyImage image = buildGameReadyMd3(document, options);
    return {std::move(image.report), std::move(image.md3), std::move(image.animationCfg), std::move(image.frameGroups)};
}

GameReadyReport exportGameReadyModel(const std::shared_ptr<const MdxDocument>& document, const GameReadyOptions& options,
                                     OutputFormat format, const std::string& outputPath) {
    return format == OutputFormat::Iqm ? exportGameReadyIqm(document, options, outputPath)
                                      : exportGameReadyMd3(document, options, outputPath);
}

}  // namespace tess
