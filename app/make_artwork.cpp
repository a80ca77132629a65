// Writes the program's icons in every size, in the hicolor theme layout, and the About picture:
//   tessaline_artwork OUTPUT_DIR
#include <cstdio>

#include <QDir>
#include <QString>

#include "app/artwork.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tessaline_artwork OUTPUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    for (int size : tess::app::kIconSizes) {
        const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(out).arg(size);
        if (!QDir().mkpath(dir) || !tess::app::drawAppIcon(size).save(dir + QStringLiteral("/tessaline.png"))) {
            std::fprintf(stderr, "tessaline_artwork: cannot write %s\n", qPrintable(dir));
            return 1;
        }
    }
    if (!tess::app::drawAboutBitmap().save(out + QStringLiteral("/about.png"))) {
        std::fprintf(stderr, "tessaline_artwork: cannot write the About picture\n");
        return 1;
    }
    return 0;
}
