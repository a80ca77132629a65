#pragma once
// The program's own images, drawn in code so that the icon files installed beside the program
// (written by tessaline_artwork and committed under app/resources/icons, where a test compares
// them with these) and the ones in the window are the same pictures.
#include <array>

#include <QIcon>
#include <QImage>

namespace tess::app {

inline constexpr std::array<int, 8> kIconSizes = {16, 24, 32, 48, 64, 96, 128, 256};
inline constexpr int kAboutBitmapSize = 46;

// A flat-shaded, faceted gem on a rounded tile; 32-bit with alpha.
QImage drawAppIcon(int size);
// The About box's picture: the same gem on an opaque tile, 24 bits per pixel.
QImage drawAboutBitmap();
// Every size of the application icon.
QIcon appIcon();

}  // namespace tess::app
