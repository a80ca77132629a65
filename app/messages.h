/*
 * Plain C strings, inline so that the files including this header share one definition of each.
 * Texts and captions are separate constants, so a caller pairs them itself: the render loop shows
 * the lock and unlock failures under kD3DErrorCaption.
 */
#pragma once
// The texts the program shows, kept in one place so that the window and the command line agree.
namespace tess::messages {

inline constexpr const char* kOpenFailed = "Unable to open the MDX file for reading.";
inline constexpr const char* kLoadingErrorCaption = "Loading Error";
inline constexpr const char* kBufferCreateFailed = "Unable to create a vertex buffer or index buffer.";
inline constexpr const char* kBufferLockFailed = "Unable to lock the vertex buffer or index buffer.";
inline constexpr const char* kBufferUnlockFailed = "Unable to unlock the vertex buffer or index buffer.";
inline constexpr const char* kInitD3DFailed = "Unable to initialize D3D.";
inline constexpr const char* kD3DErrorCaption = "D3D Error";
inline constexpr const char* kLoadModelFirst = "Please load a model first.";
inline constexpr const char* kExportFailed =
    "Failed to export the model.\n\nMake sure you have access to the destination file.";
inline constexpr const char* kExportErrorCaption = "Error Exporting";
// LoadTexture returns this in place of the file name when the slot index is neither 0 nor 1, or
// when no texture could be made.
inline constexpr const char* kErrorLoading = "Error Loading...";
inline constexpr const char* kLoadingWarningCaption = "Loading Warning";
// Starts with a space because it is meant to follow a name.
inline constexpr const char* kNoGeosets = " has no geosets; there is nothing to show or convert.";
inline constexpr const char* kNoSurfaceSelected =
    "No geoset is selected, so the MD3 would have no surface. Select the geosets to export in the list.";
inline constexpr const char* kExportDoneCaption = "Export Finished";
inline constexpr const char* kExportRunning = "An export is still running; wait for it to finish or cancel it.";

}  // namespace tess::messages
