#pragma once
// Control, dialog and resource ids of the desktop program. The controls carry their symbol as
// their Qt object name, so tests and the data exchange find them the same way.

namespace tess::app {

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_MAIN_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDB_ABOUT = 131;
inline constexpr int IDM_ABOUTBOX = 16;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

inline constexpr int IDC_PREVIEW = 1000;
inline constexpr int IDC_GEOSET_LIST = 1003;
inline constexpr int IDC_NO_TEXTURE = 1005;
inline constexpr int IDC_USE_TEXTURE1 = 1006;
inline constexpr int IDC_USE_TEXTURE2 = 1007;
inline constexpr int IDC_OPEN_MDX = 1008;
inline constexpr int IDC_CONVERT_MD3 = 1009;
inline constexpr int IDC_LOAD_TEXTURE1 = 1010;
inline constexpr int IDC_LOAD_TEXTURE2 = 1011;
inline constexpr int IDC_TEXTURE1_NAME = 1012;
inline constexpr int IDC_TEXTURE2_NAME = 1013;
inline constexpr int IDC_MODEL_NAME = 1014;
inline constexpr int IDC_ANIMATION_LIST = 1015;
inline constexpr int IDC_REPLACE_TRANSPARENT = 1016;
inline constexpr int IDC_GEOSET_VISIBILITY = 1017;
inline constexpr int IDC_ANIMATE_CAMERA = 1018;
inline constexpr int IDC_CHOOSE_COLOR = 1019;
inline constexpr int IDC_UNLOAD_MODEL = 1020;
inline constexpr int IDC_SPEED = 1021;
inline constexpr int IDC_UPDATE_SPEED = 1022;
inline constexpr int IDC_COLOR_SWATCH = 1023;
inline constexpr int IDC_ZOOM_IN = 1024;
inline constexpr int IDC_ZOOM_OUT = 1025;
inline constexpr int IDC_ABOUT = 1026;
inline constexpr int IDC_STATIC = -1;

// The viewer's controls around the template's: below the left part, and the timeline under the
// preview.
inline constexpr int IDC_USE_MODEL_TEXTURES = 1100;
inline constexpr int IDC_TEAM = 1101;
inline constexpr int IDC_DARK_BACKGROUND = 1102;
inline constexpr int IDC_GROUND_GRID = 1103;
inline constexpr int IDC_PLAY = 1104;
inline constexpr int IDC_STEP_BACK = 1105;
inline constexpr int IDC_STEP_FORWARD = 1106;
inline constexpr int IDC_TIMELINE = 1107;
inline constexpr int IDC_TIME_READOUT = 1108;
inline constexpr int IDC_GAME_READY_EXPORT = 1109;
inline constexpr int IDC_VIEW_MENU = 1110;
inline constexpr int IDC_SPEED_FACTOR = 1111;
inline constexpr int IDC_TEXTURE_STATUS = 1112;
inline constexpr int IDC_SEQUENCE_TABLE = 1113;

// The system-menu item's text; a Linux window manager owns the window menu, so the dialog offers
// it from its context menu instead.
inline constexpr const char* kAboutMenuText = "&About Tessaline...";

}  // namespace tess::app
