// "Load Texture 1/2", the transparent-area option and its colour, seen in the textures the device
// gets.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>

#include "app/controls.h"
#include "app/resource.h"
#include "app/messages.h"
#include "tests/app/app_test_support.h"

namespace tess::app::test {
namespace {

using Rgba = std::array<uint8_t, 4>;

class TextureCommands : public WindowTest {
protected:
    void loadTexture(int buttonId, const QString& path) {
        ui.answerOpen(path);
        click(buttonId);
    }
    static std::vector<Rgba> texels(const std::unique_ptr<ITexture>& texture) {
        std::vector<Rgba> out;
        auto* t = dynamic_cast<const HeadlessTexture*>(texture.get());
        if (t == nullptr) return out;
        for (size_t i = 0; i + 3 < t->rgba().size(); i += 4)
            out.push_back({t->rgba()[i], t->rgba()[i + 1], t->rgba()[i + 2], t->rgba()[i + 3]});
        return out;
    }
    void chooseColor(std::optional<QColor> answer) {
        ui.colorAnswers.push_back(answer);
        click(IDC_CHOOSE_COLOR);
    }
};

// B, G, R, A as stored, and R, G, B, A as the texture holds them.
const std::vector<std::array<uint8_t, 4>> kStored = {
    {10, 20, 30, 128},  // partly transparent
    {7, 8, 9, 0},       // fully transparent
    {131, 0, 0, 1},     // blue 131, almost transparent
    {0, 0, 231, 0},     // red above 230: kept
    {10, 10, 10, 250},  // alpha 250: kept
};
const std::vector<Rgba> kOwnPixels = {{30, 20, 10, 128}, {9, 8, 7, 0}, {0, 0, 131, 1}, {231, 0, 0, 0}, {10, 10, 10, 250}};

TEST_F(TextureCommands, RecolouringFollowsTheOptionAndTheColour) {
    createWindow();
    const QString path = writeFile("skin.bmp", bmp32(kStored));
    loadTexture(IDC_LOAD_TEXTURE1, path);
    // Every image type the program reads is listed first.
    EXPECT_EQ(ui.openFilters.back().front(),
              "All Images (*.bmp *.BMP *.png *.PNG *.tga *.TGA *.jpg *.JPG *.jpeg *.JPEG *.blp *.BLP *.dds *.DDS)");
    EXPECT_EQ(ui.openFilters.back().back(), "32-Bit Bitmaps (*.bmp *.BMP)");
    EXPECT_EQ(label(IDC_TEXTURE1_NAME)->text(), "skin.bmp");
    EXPECT_EQ(dlg->m_szTexturePath1, path.toStdString());
    EXPECT_EQ(texels(dlg->m_pTexture1), kOwnPixels);

    // A colour with the option off only repaints the swatch.
    chooseColor(QColor(255, 0, 0));
    EXPECT_EQ(dlg->m_crReplaceColor, makeColorRef(255, 0, 0));
    EXPECT_EQ(static_cast<ColorSwatch*>(dlg->GetDlgItem(IDC_COLOR_SWATCH))->color(), QColor(255, 0, 0));
    EXPECT_EQ(texels(dlg->m_pTexture1), kOwnPixels);

    click(IDC_REPLACE_TRANSPARENT);
    EXPECT_TRUE(dlg->m_bReplaceTransparent);
    const std::vector<Rgba> overRed = {{142, 10, 5, 255}, {255, 0, 0, 255}, texels(dlg->m_pTexture1)[2], kOwnPixels[3],
                                       kOwnPixels[4]};
    EXPECT_EQ(texels(dlg->m_pTexture1), overRed);
    EXPECT_NE(texels(dlg->m_pTexture1)[2], kOwnPixels[2]);

    // A new colour applies to the file's own pixels, not on top of the last replacement.
    chooseColor(QColor(0, 0, 131));
    EXPECT_EQ(texels(dlg->m_pTexture1)[2], (Rgba{0, 0, 130, 255}));
    EXPECT_EQ(texels(dlg->m_pTexture1)[1], (Rgba{0, 0, 131, 255}));
    // Cancelling the chooser keeps the colour and reloads with it.
    chooseColor(std::nullopt);
    EXPECT_EQ(ui.colorInitials.back(), QColor(0, 0, 131));
    EXPECT_EQ(texels(dlg->m_pTexture1)[1], (Rgba{0, 0, 131, 255}));

    // Loading with the option on recolours at once; off again brings back both files' pixels.
    loadTexture(IDC_LOAD_TEXTURE2, writeFile("second.bmp", bmp32(kStored)));
    EXPECT_EQ(texels(dlg->m_pTexture2)[1], (Rgba{0, 0, 131, 255}));
    click(IDC_REPLACE_TRANSPARENT);
    EXPECT_EQ(texels(dlg->m_pTexture1), kOwnPixels);
    EXPECT_EQ(texels(dlg->m_pTexture2), kOwnPixels);
}

TEST_F(TextureCommands, FilesThatDoNotQualifyOrDoNotDecode) {
    createWindow();
    click(IDC_REPLACE_TRANSPARENT);
    // A 24-bit bitmap shows, but nothing in it is replaced.
    loadTexture(IDC_LOAD_TEXTURE1, writeFile("flat.bmp", bmp24({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}})));
    EXPECT_EQ(texels(dlg->m_pTexture1),
              (std::vector<Rgba>{{3, 2, 1, 255}, {6, 5, 4, 255}, {9, 8, 7, 255}, {12, 11, 10, 255}}));

    const QString junk = writeFile("junk.bmp", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    loadTexture(IDC_LOAD_TEXTURE2, junk);
    EXPECT_EQ(label(IDC_TEXTURE2_NAME)->text(), messages::kErrorLoading);
    EXPECT_EQ(dlg->m_szTexturePath2, junk.toStdString());
    EXPECT_EQ(dlg->m_pTexture2, nullptr);

    // Cancelling the chooser changes nothing.
    click(IDC_LOAD_TEXTURE1);
    EXPECT_NE(dlg->m_pTexture1, nullptr);
    EXPECT_EQ(label(IDC_TEXTURE1_NAME)->text(), "flat.bmp");

    // A file gone by the next reload leaves its slot without a texture; the label stays.
    ASSERT_TRUE(QFile::remove(dir.filePath("flat.bmp")));
    click(IDC_REPLACE_TRANSPARENT);
    EXPECT_EQ(dlg->m_pTexture1, nullptr);
    EXPECT_EQ(label(IDC_TEXTURE1_NAME)->text(), "flat.bmp");
}

TEST_F(TextureCommands, LongPathsAreKeptWhole) {
    createWindow();
    QString folder = dir.path();
    while (folder.size() < 300) folder += "/" + QString(60, QChar(u'd'));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/skin.bmp";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const auto bytes = bmp32(kStored);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    loadTexture(IDC_LOAD_TEXTURE1, path);
    EXPECT_GT(dlg->m_szTexturePath1.size(), 300u);
    EXPECT_EQ(dlg->m_szTexturePath1, path.toStdString());
    EXPECT_EQ(label(IDC_TEXTURE1_NAME)->text(), "skin.bmp");
    EXPECT_NE(dlg->m_pTexture1, nullptr);
}

}  // namespace
}  // namespace tess::app::test
