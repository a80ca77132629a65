#pragma once
// The run-time state of the main window and the operations of the preview that work on it: the
// device, the render loop, the two texture slots. Qt-free: the desktop program's CMainDialog holds
// (or derives from) this state and wires its controls and its timer to these operations; the tests
// drive it with the headless device.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ground_grid.h"
#include "app/preview_camera.h"
#include "app/skeleton_overlay.h"
#include "preview/model_textures.h"
#include "preview/preview_model.h"
#include "preview/device.h"
#include "io/hresult.h"

namespace tess {

// A Windows-style colour: red in the low byte, then green, then blue.
using COLORREF = uint32_t;
inline constexpr COLORREF makeColorRef(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t{r} | (uint32_t{g} << 8) | (uint32_t{b} << 16);
}
inline constexpr uint8_t colorRefRed(COLORREF c) { return static_cast<uint8_t>(c); }
inline constexpr uint8_t colorRefGreen(COLORREF c) { return static_cast<uint8_t>(c >> 8); }
inline constexpr uint8_t colorRefBlue(COLORREF c) { return static_cast<uint8_t>(c >> 16); }

// What the state needs from the program around it. Every member may be left empty.
struct PreviewServices {
    // Makes the object devices are created from; empty or returning null: InitD3D fails.
    std::function<std::unique_ptr<IDirect3D>()> direct3DCreate;
    // Milliseconds of a free-running system clock, wrapping at 2^32 (drives the camera animation).
    // Empty: a monotonic clock of this process.
    std::function<uint32_t()> timeGetTime;
    // A failure after which the preview cannot go on (a buffer lock or unlock failed while drawing).
    // The desktop program shows the box and ends with a non-zero status; when the handler returns,
    // the rest of the model is not drawn in that frame. Empty: the text is written to stderr.
    std::function<void(const char* text, const char* caption)> fatalError;
};

inline constexpr int32_t kTextureSlotCount = 2;
// A neutral dark grey, against which light and white models stand out.
inline constexpr COLORREF kDarkBackground = makeColorRef(0x2B, 0x2D, 0x30);
// The preview timer's interval, which the speed is measured against, and the longest tick counted.
inline constexpr uint32_t kTickMs = 20;
inline constexpr uint32_t kLongestTickMs = 250;

class MainDialogState {
public:
    explicit MainDialogState(PreviewServices services = {});
    virtual ~MainDialogState();
    MainDialogState(const MainDialogState&) = delete;
    MainDialogState& operator=(const MainDialogState&) = delete;

    // Creates m_pD3D and m_pDevice on the preview window and sets the fixed light and states. E_FAIL
    // when no device can be made; the program then shows messages::kInitD3DFailed with the caption
    // messages::kD3DErrorCaption and ends with a non-zero status. The window must outlive the state
    // (or ReleaseD3D must run first), and an OpenGL window must already have its context.
    HRESULT InitD3D(IPreviewSurface& window);
    // Releases the model, the textures, the device and the object made from, in that order.
    void ReleaseD3D();

    // One frame: advances the time by the speed, clears, sets light, camera and texture, draws the
    // model, presents. E_FAIL without a device.
    HRESULT RenderPreview();
    // The timer handler: timer 0 renders a frame and loops the sequence once its end is reached;
    // other timers are ignored.
    void OnTimer(uintptr_t timerId);

    // Paints the transparent pixels of the slot's bytes (slot index 0 or 1) over m_crReplaceColor.
    // S_OK when they were processed (also when the width or height is not positive); E_FAIL for a
    // bad index, an empty slot or bytes that are not an uncompressed 32-bit bitmap without a palette.
    HRESULT ReplaceTransparentAreas(int32_t slotIndex);
    // Reads both slots' files again and remakes their textures (after the replacement option or the
    // colour changed). Labels do not change.
    void ReloadTextures();
    // The "Load Texture 1/2" step after the file chooser: keeps the path, reads the file, recolours it
    // when m_bReplaceTransparent is set and makes the slot's texture. Returns the slot label's new
    // text: the file's name without its folder, or messages::kErrorLoading when no texture resulted.
    std::string LoadTexture(int32_t slotIndex, const std::string& path);

    // --- state, under the names the window's code uses ---
    std::unique_ptr<IDirect3D> m_pD3D;
    std::unique_ptr<IDevice> m_pDevice;
    std::unique_ptr<ITexture> m_pTexture1;
    std::unique_ptr<ITexture> m_pTexture2;
    std::vector<uint8_t> m_pTextureData1;
    std::vector<uint8_t> m_pTextureData2;
    uint32_t m_nTextureDataSize1 = 0;
    uint32_t m_nTextureDataSize2 = 0;
    std::string m_szTexturePath1;  // full path, whatever its length; empty when none was chosen
    std::string m_szTexturePath2;
    int32_t m_nTextureMode = 0;  // 0 no texture, 1 texture 1, 2 texture 2, 3 the model's own materials
    std::unique_ptr<MdxModel> m_pModel;
    // The open model's textures, for texture mode 3; without them that mode leaves the binding as
    // any unknown mode does.
    std::unique_ptr<ModelTextures> m_pModelTextures;
    std::string m_szModelPath;  // the open model's file; empty without one
    int32_t m_nTeam = 0;        // team colour of the model's textures, 0 to 11
    float m_fZoom = 1.0f;
    int32_t m_nSequence = 0;
    int32_t m_nSequenceStart = 0;  // ms, copies of the model's sequence interval
    int32_t m_nSequenceEnd = 0;
    int32_t m_nCurrentTime = 0;  // ms, absolute model time
    int32_t m_nSpeed = 20;       // ms of animation time per tick, 1 to 100
    std::vector<uint8_t> m_pGeosetSelected;  // one byte per geoset, 1 = selected
    COLORREF m_crReplaceColor = 0;
    COLORREF m_crBackground = 0;  // sampled from the window when a model is opened
    bool m_bAnimateCamera = false;
    bool m_bReplaceTransparent = false;
    bool m_bGeosetVisibility = true;
    bool m_bPaused = false;
    bool m_bDarkBackground = false;  // clear to kDarkBackground instead of m_crBackground
    bool m_bCustomBackground = false;  // clear to m_crCustomBackground, before either of those
    COLORREF m_crCustomBackground = 0;
    bool m_bWireframe = false;         // the model's triangles as lines
    bool m_bShowBones = false;         // a line from each node to its parent, over the model
    bool m_bShowAttachments = false;   // each attachment point marked, its tag beside it
    // Searched for the model's textures before its own folder and those above it.
    std::vector<std::string> m_textureRoots;
    // Text to write over the last frame, at pixels of the preview window (the attachments' tags).
    struct OverlayLabel {
        float x, y;
        std::string text;
    };
    std::vector<OverlayLabel> m_overlayLabels;
    bool m_bGroundGrid = false;      // draw m_pGrid under the model
    // The grid for the framed model's bounds; made by FrameModel when there is a device.
    std::unique_ptr<GroundGrid> m_pGrid;

    // Draws the frame again at the time it shows, without moving on (for a screenshot).
    void RenderStill();
    // A tick of the window's timer that came elapsedMs after the one before: the time advances by
    // the speed for every 20 ms that passed (the speed is the animation's milliseconds per 20 ms),
    // then the frame is drawn as OnTimer draws it. A stall longer than kLongestTickMs counts as that.
    void Tick(uint32_t elapsedMs);
    // Playback on or off; while paused the frame is still drawn, at a time that stands still.
    void SetPaused(bool paused);
    // Pauses and moves to the export's frame before or after the current one (15 a second).
    void StepFrame(int32_t frames);
    // Pauses and shows the selected sequence at timeMs (clamped to its interval).
    void ScrubTo(int32_t timeMs);

    // Frames the open model from its bounds over all sequences and resets the zoom to 1; without a
    // model the camera keeps what it framed last.
    void FrameModel();
    // Turns the camera to look at the model from its front, its right side, from above, or from
    // between front and right a little raised, as the model stands without the camera animation.
    enum class ViewPreset { Front, Side, Top, ThreeQuarter };
    void ShowView(ViewPreset preset);
    // The camera's view and projection for this frame's world, on the preview window's aspect.
    CameraMatrices cameraMatrices(const D3DXMATRIX& world) const;
    // The preview window's width over its height; 1 without one.
    float viewAspect() const;

    // The viewer's camera; until it frames a model the classic fixed camera is used.
    PreviewCamera m_camera;

    // The window InitD3D rendered into; null before.
    IPreviewSurface* previewWindow() const { return window_; }

protected:
    PreviewServices services_;

private:
    uint32_t timeGetTime() const;
    // The time this frame moves on by: the speed scaled by the tick's real length.
    int32_t advanceForTick();
    // Moves to a time of the selected sequence, replacing the cursors when it lies behind.
    void showTime(int32_t timeMs);
    void reportFatalError(const char* text, const char* caption) const;
    void drawSkeleton(const D3DXMATRIX& world, const D3DXMATRIX& view, const D3DXMATRIX& projection);
    std::unique_ptr<ITexture>& slotTexture(int32_t slotIndex);
    std::vector<uint8_t>& slotData(int32_t slotIndex);
    uint32_t& slotDataSize(int32_t slotIndex);
    std::string& slotPath(int32_t slotIndex);
    // Reads the slot's file into its bytes, recolours and remakes its texture.
    void refreshSlot(int32_t slotIndex);

    IPreviewSurface* window_ = nullptr;
    uint32_t tickMs_ = kTickMs;
    uint32_t tickRemainder_ = 0;  // speed x milliseconds not yet turned into animation time
    bool holdTime_ = false;       // RenderStill: the time does not move on
    std::unique_ptr<SkeletonOverlay> skeleton_;
};

}  // namespace tess
