#pragma once
// The game-ready export tests' window: an export through the options dialog, and the command
// line's output for the same model and options to compare with.
#include <functional>

#include <QFile>
#include <QProcess>
#include <QStringList>

#include "app/resource.h"
#include "io/file_io.h"
#include "tests/app/app_test_support.h"

namespace tess::app::test {

class GameReadyExportTest : public WindowTest {
protected:
    std::vector<uint8_t> bytesOf(const QString& path) const {
        return readWholeFile(QFile::encodeName(path).toStdString()).value_or(std::vector<uint8_t>{});
    }
    // Runs tessaline-convert MODEL --game-ready ARGUMENTS and gives output's bytes.
    std::vector<uint8_t> convertModel(const QString& model, const QStringList& arguments, const QString& output) {
#ifdef TESS_CONVERT_PATH
        QProcess process;
        process.start(TESS_CONVERT_PATH, QStringList{model, "--game-ready"} + arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
#else
        (void)model;
        (void)arguments;
#endif
        return bytesOf(output);
    }
    void exportWith(const QString& destination, int filter, std::function<void(ExportOptionsDialog&)> adjust) {
        acceptExportOptions(std::move(adjust));
        ui.answerSave(destination, filter);
        click(IDC_CONVERT_MD3);
        dlg->waitForExport();
    }
};

}  // namespace tess::app::test
