/*
 * Emulates a Direct3D-style device on OpenGL 3.3. Setters only record state; a draw checks its
 * arguments against CPU copies of the buffers, then turns the recorded state into GL calls and
 * renders into the device's own framebuffer. Present marks that picture as ready and notifies the
 * surface, and paintPreviewFrame later copies it into whatever framebuffer the caller names. The
 * device, its buffers and its textures share one Context, which holds the GL context and the
 * objects currently set for drawing. The vertex format, stream and indices must therefore be set
 * before a draw, and the surface must outlive every object that may still need to make the context
 * current.
 */
#include "preview/gl/gl_device.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVersionFunctionsFactory>
#include <QPointer>
#include <QScreen>
#include <QSurfaceFormat>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <type_traits>
#include <vector>

#include "preview/gl/fixed_function_shaders.h"
#include "preview/gl/fixed_function_state.h"

namespace tess::gl {

// Asks for the same 3.3 core level that createDevice demands. Multisampling is off because
// paintFrame may scale while it blits, and GL refuses a scaled blit when either framebuffer is
// multisampled.
QSurfaceFormat previewSurfaceFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(0);  // the device renders into its own framebuffer with its own depth
    format.setSamples(0);
    return format;
}

namespace {

// Drops the errors earlier calls left, so that the next check sees only what follows it. A context
// keeps at most a few error flags, so the walk is short.
void clearErrors(QOpenGLFunctions_3_3_Core& gl) {
    // The limit of 16 keeps the loop finite even if glGetError goes on reporting an error, as it
    // can on a lost context.
    for (int i = 0; i < 16 && gl.glGetError() != GL_NO_ERROR; ++i) {
    }
}

// Declared ahead because Context points at these types while their own members hold a Context.
class GlTexture;
template <class Interface>
class GlBufferOf;
using GlVertexBuffer = GlBufferOf<IVertexBuffer>;
using GlIndexBuffer = GlBufferOf<IIndexBuffer>;

// What every object made on a device needs: the context it lives in and the way to make it current.
struct Context {
    // Not owned. It is used whenever the context has to be made current again, including from the
    // destructors of buffers and textures.
    IPreviewSurface* surface = nullptr;
    // Turns null by itself when Qt destroys the context. makeCurrent then returns false, and the
    // destructors skip their GL calls.
    QPointer<QOpenGLContext> context;
    QOpenGLFunctions_3_3_Core* gl = nullptr;
    // What the device draws with. Its users own these objects and may destroy one while it is still
    // set; the object's destructor takes itself out here, so no later draw reaches freed memory.
    GlTexture* texture = nullptr;
    GlIndexBuffer* indices = nullptr;
    GlVertexBuffer* stream = nullptr;

    // The second comparison matters because the surface may by now have a different context. The
    // GL names kept here mean nothing there, so that case counts as failure. If the right context
    // is already current, the surface isn't asked at all.
    bool makeCurrent() {
        if (!context) return false;
        if (QOpenGLContext::currentContext() == context.data()) return true;
        return surface->makeCurrent() && QOpenGLContext::currentContext() == context.data();
    }
};

// A GL buffer with a full copy in main memory. Callers write to the copy between lock and unlock,
// and unlock uploads the locked range.
class GlBuffer {
public:
    // The context must already be current; the device's create functions see to that.
    // GL_COPY_WRITE_BUFFER is used for uploads because binding an index buffer to its usual target
    // would change the vertex array bound at the time.
    GlBuffer(std::shared_ptr<Context> context, uint32_t length) : context_(std::move(context)), shadow_(length) {
        QOpenGLFunctions_3_3_Core& gl = *context_->gl;
        gl.glGenBuffers(1, &name_);
        gl.glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
        gl.glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(length), nullptr, GL_DYNAMIC_DRAW);
        gl.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }
    ~GlBuffer() {
        if (name_ && context_->makeCurrent()) context_->gl->glDeleteBuffers(1, &name_);
    }
    GlBuffer(const GlBuffer&) = delete;
    GlBuffer& operator=(const GlBuffer&) = delete;

    // A size of 0 locks the rest of the buffer, as the emulated buffers do.
    HRESULT lock(uint32_t offset, uint32_t size, void** data) {
        *data = nullptr;
        // Only one lock may be open at a time. An offset equal to the size passes this test and,
        // with size 0, gives an empty lock that unlock closes without touching GL.
        if (locked_ || offset > shadow_.size()) return E_FAIL;
        if (size == 0) size = static_cast<uint32_t>(shadow_.size()) - offset;
        // Widened to 64 bits so that offset plus size can't wrap round. In a 100-byte buffer,
        // offset 40 with size 0 locks 60 bytes, while offset 40 with size 80 reaches 120 and
        // fails.
        if (uint64_t{offset} + size > shadow_.size()) return E_FAIL;
        locked_ = true;
        lockOffset_ = offset;
        lockSize_ = size;
        *data = shadow_.data() + offset;
        return S_OK;
    }
    // Uploads just the range that lock recorded, so writes outside it would stay in the copy and
    // never reach GL.
    HRESULT unlock() {
        if (!locked_) return E_FAIL;
        locked_ = false;
        if (lockSize_ == 0) return S_OK;
        if (!context_->makeCurrent()) return E_FAIL;
        QOpenGLFunctions_3_3_Core& gl = *context_->gl;
        gl.glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
        gl.glBufferSubData(GL_COPY_WRITE_BUFFER, lockOffset_, lockSize_, shadow_.data() + lockOffset_);
        gl.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        return S_OK;
    }
    uint32_t size() const { return static_cast<uint32_t>(shadow_.size()); }
    GLuint name() const { return name_; }
    const std::vector<uint8_t>& shadow() const { return shadow_; }

private:
    std::shared_ptr<Context> context_;
    std::vector<uint8_t> shadow_;  // what lock hands out; also lets draws check their indices
    GLuint name_ = 0;
    bool locked_ = false;
    uint32_t lockOffset_ = 0, lockSize_ = 0;
};

// Vertex and index buffers differ only in the interface they answer to.
template <class Interface>
class GlBufferOf final : public Interface {
public:
    // Members are initialised in the order they are declared, so context_ copies the pointer
    // before buffer moves it away. Declaring buffer first would leave context_ null.
    GlBufferOf(std::shared_ptr<Context> c, uint32_t length) : context_(c), buffer(std::move(c), length) {}
    ~GlBufferOf() override {
        // The branch is chosen at compile time because indices and stream point to different
        // classes, and comparing the wrong one with this would not compile.
        if constexpr (std::is_same_v<Interface, IIndexBuffer>) {
            if (context_->indices == this) context_->indices = nullptr;
        } else {
            if (context_->stream == this) context_->stream = nullptr;
        }
    }
    HRESULT lock(uint32_t offset, uint32_t size, void** data, uint32_t) override { return buffer.lock(offset, size, data); }
    HRESULT unlock() override { return buffer.unlock(); }
    uint32_t length() const override { return buffer.size(); }

private:
    std::shared_ptr<Context> context_;

public:
    GlBuffer buffer;
};

// Owns the GL texture name handed to its constructor and deletes it on destruction. The device
// only borrows the object through Context::texture.
class GlTexture final : public ITexture {
public:
    GlTexture(std::shared_ptr<Context> c, GLuint name, uint32_t w, uint32_t h)
        : context_(std::move(c)), name_(name), width_(w), height_(h) {}
    ~GlTexture() override {
        // Done before makeCurrent and whatever its result, so the shared pointer is cleared even
        // when the GL context has gone.
        if (context_->texture == this) context_->texture = nullptr;
        if (context_->makeCurrent()) context_->gl->glDeleteTextures(1, &name_);
    }
    uint32_t width() const override { return width_; }
    uint32_t height() const override { return height_; }
    GLuint name() const { return name_; }

private:
    std::shared_ptr<Context> context_;
    GLuint name_;
    uint32_t width_, height_;
};

GLenum depthStorage(DepthFormat format) {
    switch (format) {
        case DepthFormat::D32: return GL_DEPTH_COMPONENT32;
        case DepthFormat::D24X8: return GL_DEPTH_COMPONENT24;
        case DepthFormat::D16: return GL_DEPTH_COMPONENT16;
    }
    return GL_DEPTH_COMPONENT24;
}

}  // namespace

// Holds the recorded state and the GL objects that every draw reuses: one program, one vertex
// array, one sampler and the back buffer. Buffers and textures made here keep their own reference
// to the Context, so they may outlive the device.
class GlDevice final : public IDevice {
public:
    GlDevice(std::shared_ptr<Context> context, DepthFormat depth) : ctx_(std::move(context)), depthFormat_(depth) {}
    // This also runs for a device whose create stopped early. Names that were never generated are
    // still 0, and the GL delete calls ignore 0.
    ~GlDevice() override {
        if (!ctx_->makeCurrent()) return;
        QOpenGLFunctions_3_3_Core& gl = *ctx_->gl;
        gl.glDeleteFramebuffers(1, &framebuffer_);
        gl.glDeleteRenderbuffers(1, &colorBuffer_);
        gl.glDeleteRenderbuffers(1, &depthBuffer_);
        gl.glDeleteVertexArrays(1, &vertexArray_);
        gl.glDeleteSamplers(1, &sampler_);
        gl.glDeleteProgram(program_);
    }

    // Builds the programs and the back buffer; false when any part is refused.
    bool create() {
        // Relies on the caller having made the context current. The names must exist before
        // resizeBackBuffer, which attaches the two renderbuffers to the framebuffer.
        QOpenGLFunctions_3_3_Core& gl = *ctx_->gl;
        program_ = buildProgram();
        if (!program_) return false;
        gl.glGenVertexArrays(1, &vertexArray_);
        gl.glGenSamplers(1, &sampler_);
        gl.glGenFramebuffers(1, &framebuffer_);
        gl.glGenRenderbuffers(1, &colorBuffer_);
        gl.glGenRenderbuffers(1, &depthBuffer_);
        // Locations are looked up once, after linking. A uniform the linker dropped gets -1, which
        // the glUniform calls ignore.
        for (const char* name : FixedFunctionState::uniformNames())
            uniforms_[name] = gl.glGetUniformLocation(program_, name);
        return resizeBackBuffer();
    }

    std::unique_ptr<IVertexBuffer> createVertexBuffer(uint32_t length, uint32_t, uint32_t, Pool) override {
        if (!ctx_->makeCurrent() || length == 0) return nullptr;
        return std::make_unique<GlVertexBuffer>(ctx_, length);
    }
    std::unique_ptr<IIndexBuffer> createIndexBuffer(uint32_t length, uint32_t, IndexFormat format, Pool) override {
        // Only 16-bit indices are accepted because the draw reads two bytes per index and passes
        // GL_UNSIGNED_SHORT.
        if (!ctx_->makeCurrent() || length == 0 || format != IndexFormat::Index16) return nullptr;
        return std::make_unique<GlIndexBuffer>(ctx_, length);
    }
    std::unique_ptr<ITexture> createTextureFromFileInMemory(std::span<const uint8_t> fileImage) override {
        auto image = decodeTextureImage(fileImage);
        if (!image) return nullptr;
        return createTextureFromImage(*image);
    }
    std::unique_ptr<ITexture> createTextureFromImage(const RgbaImage& image) override {
        // The pixels must be tightly packed RGBA, four bytes each, so a 2 by 3 image needs exactly
        // 24 bytes. Otherwise glTexImage2D could read past the end of the vector.
        if (image.width == 0 || image.height == 0 ||
            image.pixels.size() != uint64_t{image.width} * image.height * 4 || !ctx_->makeCurrent())
            return nullptr;
        QOpenGLFunctions_3_3_Core& gl = *ctx_->gl;
        GLint maxSize = 0;
        gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        if (image.width > static_cast<uint32_t>(maxSize) || image.height > static_cast<uint32_t>(maxSize))
            return nullptr;
        // Needed for the glGetError test below: an error left by an earlier call would make a good
        // upload look like a failure.
        clearErrors(gl);
        GLuint name = 0;
        gl.glGenTextures(1, &name);
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D, name);
        // Unpack settings belong to the context and other code may have changed them, so they are
        // set for each upload. RGBA rows are always a multiple of four bytes, so an alignment of 4
        // adds no padding.
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // The first row of the image is texture coordinate v = 0, as the model's coordinates expect.
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(image.width),
                        static_cast<GLsizei>(image.height), 0, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
        gl.glGenerateMipmap(GL_TEXTURE_2D);
        // Levels are numbered from 0, so the last one is the count minus one.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL,
                           static_cast<GLint>(mipLevelCount(image.width, image.height) - 1));
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        if (gl.glGetError() != GL_NO_ERROR) {
            gl.glDeleteTextures(1, &name);
            return nullptr;
        }
        return std::make_unique<GlTexture>(ctx_, name, image.width, image.height);
    }

    HRESULT setTransform(TransformType type, const D3DXMATRIX& matrix) override {
        state_.transforms[type] = matrix;
        return S_OK;
    }
    HRESULT setLight(uint32_t index, const Light& light) override {
        state_.lights[index] = light;
        return S_OK;
    }
    HRESULT lightEnable(uint32_t index, bool enable) override {
        state_.enableLight(index, enable);
        return S_OK;
    }
    HRESULT setMaterial(const LightingMaterial& material) override {
        state_.material = material;
        return S_OK;
    }
    HRESULT setRenderState(RenderState state, uint32_t value) override {
        state_.renderStates[state] = value;
        return S_OK;
    }
    HRESULT setTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) override {
        if (stage != 0) return E_FAIL;  // one stage is all the preview uses
        state_.stageStates[state] = value;
        return S_OK;
    }
    HRESULT setSamplerState(uint32_t sampler, SamplerState state, uint32_t value) override {
        if (sampler != 0) return E_FAIL;
        state_.samplerStates[state] = value;
        return S_OK;
    }
    HRESULT setTexture(uint32_t stage, ITexture* texture) override {
        if (stage != 0) return E_FAIL;
        // An object of another implementation casts to null, which clears the texture and returns
        // E_FAIL. Passing null also clears it but succeeds, and later draws are then untextured.
        ctx_->texture = dynamic_cast<GlTexture*>(texture);
        return texture && !ctx_->texture ? E_FAIL : S_OK;
    }
    HRESULT setFVF(uint32_t fvf) override {
        fvf_ = fvf;
        return S_OK;
    }
    HRESULT setIndices(IIndexBuffer* indices) override {
        // The pointer is borrowed. Null, or a buffer of another implementation, leaves no indices
        // set, and the next draw returns E_FAIL.
        ctx_->indices = dynamic_cast<GlIndexBuffer*>(indices);
        return S_OK;
    }
    HRESULT setStreamSource(uint32_t stream, IVertexBuffer* vertices, uint32_t offset, uint32_t stride) override {
        if (stream != 0) return E_FAIL;
        ctx_->stream = dynamic_cast<GlVertexBuffer*>(vertices);
        // Offset and stride are stored unchecked; drawIndexedPrimitive tests them against the
        // buffer and the vertex format, which may still change before the draw.
        streamOffset_ = offset;
        streamStride_ = stride;
        return S_OK;
    }
    HRESULT drawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex, uint32_t numVertices,
                                 uint32_t startIndex, uint32_t primitiveCount) override;
    HRESULT clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    HRESULT beginScene() override {
        // The flag only enforces that beginScene and endScene alternate. Clear, draw and present
        // don't look at it.
        if (inScene_) return E_FAIL;
        inScene_ = true;
        return S_OK;
    }
    HRESULT endScene() override {
        if (!inScene_) return E_FAIL;
        inScene_ = false;
        return S_OK;
    }
    HRESULT present() override {
        if (!ctx_->makeCurrent()) return E_FAIL;
        // Flushes the queued GL commands before the surface is told. Nothing is copied to the
        // screen here; that happens when paintPreviewFrame is called.
        ctx_->gl->glFlush();
        hasFrame_ = true;
        ctx_->surface->framePresented();
        return S_OK;
    }

    // Needs the device's context to be current already, which paintPreviewFrame checks. Until
    // something has been presented at the current back buffer size, the target is filled with
    // black.
    void paintFrame(GLuint target, int width, int height) {
        QOpenGLFunctions_3_3_Core& gl = *ctx_->gl;
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
        if (!hasFrame_) {
            gl.glDisable(GL_SCISSOR_TEST);
            gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            gl.glClearColor(0, 0, 0, 1);
            gl.glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        // The scissor test also clips blits, so a rectangle left by other code would cut the
        // picture.
        gl.glDisable(GL_SCISSOR_TEST);
        // Equal sizes copy pixel for pixel. Any other size is stretched to fill the target with
        // linear filtering, without keeping the aspect ratio.
        const bool same = width == width_ && height == height_;
        gl.glBlitFramebuffer(0, 0, width_, height_, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                             same ? GL_NEAREST : GL_LINEAR);
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
    }

    // Returns what the back buffer holds now, whether or not it was presented. The buffer stores
    // no alpha, so GL reports each pixel as opaque, with 255 in the fourth byte.
    std::optional<RgbaImage> readBack() {
        if (!ctx_->makeCurrent()) return std::nullopt;
        QOpenGLFunctions_3_3_Core& gl = *ctx_->gl;
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        RgbaImage image;
        image.width = static_cast<uint32_t>(width_);
        image.height = static_cast<uint32_t>(height_);
        std::vector<uint8_t> bottomUp(size_t{image.width} * image.height * 4);
        gl.glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        image.pixels.resize(bottomUp.size());
        const size_t row = size_t{image.width} * 4;
        // GL delivers the bottom row first, while the image wants the top row first. With a height
        // of 3, row 0 is copied from row 2, row 1 from row 1 and row 2 from row 0.
        for (uint32_t y = 0; y < image.height; ++y)
            std::memcpy(image.pixels.data() + y * row, bottomUp.data() + (image.height - 1 - y) * row, row);
        return image;
    }

private:

    // Returns 0 on failure, after logging the compiler's message and deleting the shader.
    GLuint compile(GLenum kind, const char* source) {
        QOpenGLFunctions_3_3_Core& gl = *ctx_->gl;
        GLuint shader = gl.glCreateShader(kind);
        gl.glShaderSource(shader, 1, &source, nullptr);
        gl.glCompileShader(shader);
        GLint ok = 0;
        gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            std::array<char, 2048> log{};
            gl.glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
            qWarning("preview shader: %s", log.data());
            gl.glDeleteShader(shader);
            return 0;
        }
        return shader;
    }

    GLuint buildProgram() {
        QOpenGLFunctions_3_3_Core& gl = *ctx_->gl;
        // Both shaders are compiled before either result is tested, so one attempt logs the errors
        // of both.
        GLuint vs = compile(GL_VERTEX_SHADER, kFixedFunctionVertexShader);
        GLuint fs = compile(GL_FRAGMENT_SHADER, kFixedFunctionFragmentShader);
        GLuint program = 0;
        if (vs && fs) {
            program = gl.glCreateProgram();
            gl.glAttachShader(program, vs);
            gl.glAttachShader(program, fs);
            gl.glLinkProgram(program);
            GLint ok = 0;
            gl.glGetProgramiv(program, GL_LINK_STATUS, &ok);
            if (!ok) {
                gl.glDeleteProgram(program);
                program = 0;
            }
        }
        // A linked program keeps its attached shaders until it is itself deleted, so their names
        // can be released here on success as well as on failure.
        if (vs) gl.glDeleteShader(vs);
        if (fs) gl.glDeleteShader(fs);
        return program;
    }

    // The back buffer follows the surface's size, like a swap chain that takes the client area's.
    bool resizeBackBuffer() {
        // A minimised or hidden surface may report 0, which would not give a complete framebuffer,
        // so the smallest size is 1 by 1. Since width_ and height_ start at 0, the first call
        // always allocates.
        const int w = std::max(ctx_->surface->pixelWidth(), 1);
        const int h = std::max(ctx_->surface->pixelHeight(), 1);
        if (w == width_ && h == height_) return true;
        QOpenGLFunctions_3_3_Core& gl = *ctx_->gl;
        clearErrors(gl);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, w, h);  // no alpha, like an X8R8G8B8 buffer
        gl.glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, depthStorage(depthFormat_), w, h);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
        const bool complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Returning before the new size is stored makes the next call try the allocation again.
        if (gl.glGetError() != GL_NO_ERROR || !complete) return false;
        width_ = w;
        height_ = h;
        // New storage has undefined contents, so paintFrame shows black until the next present.
        hasFrame_ = false;
        return true;
    }

    // Every clear and draw starts here. The context is shared with whatever else paints on the
    // surface, so the states that could clip, mask or recolour the output are set again each time
    // rather than assumed.
    bool bindBackBuffer() {
        if (!ctx_->makeCurrent() || !resizeBackBuffer()) return false;
        QOpenGLFunctions_3_3_Core& gl = *ctx_->gl;
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        gl.glViewport(0, 0, width_, height_);
        gl.glDepthRange(0.0, 1.0);
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glDisable(GL_STENCIL_TEST);
        gl.glDisable(GL_FRAMEBUFFER_SRGB);
        gl.glDisable(GL_MULTISAMPLE);
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        return true;
    }

    std::shared_ptr<Context> ctx_;
    DepthFormat depthFormat_;
    GLuint program_ = 0, vertexArray_ = 0, sampler_ = 0, framebuffer_ = 0, colorBuffer_ = 0, depthBuffer_ = 0;
    int width_ = 0, height_ = 0;
    // Set by present and cleared when the back buffer is reallocated.
    bool hasFrame_ = false;
    bool inScene_ = false;
    std::map<std::string, GLint> uniforms_;

    FixedFunctionState state_;
    // At 0 the position flag is missing, so draws fail until setFVF has been called.
    uint32_t fvf_ = 0;
    uint32_t streamOffset_ = 0, streamStride_ = 0;

    friend void tess::gl::paintPreviewFrame(IDevice*, unsigned, int, int);
};

// The stencil value is ignored, and flags that name neither target nor depth still return S_OK.
HRESULT GlDevice::clear(uint32_t flags, uint32_t color, float z, uint32_t) {
    if (!bindBackBuffer()) return E_FAIL;
    QOpenGLFunctions_3_3_Core& gl = *ctx_->gl;
    GLbitfield mask = 0;
    if (flags & CLEAR_TARGET) {
        // The colour is packed as alpha, red, green, blue from the top byte down. 0xFF336699 gives
        // red 0.2, green 0.4, blue 0.6 and alpha 1.
        gl.glClearColor(float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                        float(color & 0xFF) / 255.0f, float(color >> 24) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & CLEAR_ZBUFFER) {
        // glClear obeys the depth mask, so if an earlier draw had switched depth writes off, the
        // depth buffer would keep its old values.
        gl.glDepthMask(GL_TRUE);
        gl.glClearDepth(std::clamp(z, 0.0f, 1.0f));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (mask) gl.glClear(mask);
    return S_OK;
}

// All checks come before the first GL call, so a rejected draw leaves both the GL state and the
// back buffer untouched. The caller's minimum index and vertex count are ignored; the real range
// is worked out from the index data.
HRESULT GlDevice::drawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t, uint32_t,
                                       uint32_t startIndex, uint32_t primitiveCount) {
    GlVertexBuffer* const stream = ctx_->stream;
    GlIndexBuffer* const indices = ctx_->indices;
    GlTexture* const texture = ctx_->texture;
    if ((type != PrimitiveType::TriangleList && type != PrimitiveType::LineList) || !stream || !indices ||
        streamStride_ == 0)
        return E_FAIL;
    // Only the layout the preview vertex uses: position, normal, diffuse, one 2-D coordinate pair.
    if ((fvf_ & ~(FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX1)) != 0 || !(fvf_ & FVF_XYZ)) return E_FAIL;
    if (primitiveCount == 0) return S_OK;

    // Every index must name a vertex inside the stream, whatever the file said: the indices are
    // checked here, where the bytes of both buffers are known, so no draw reads outside a buffer.
    const uint64_t indexCount = uint64_t{primitiveCount} * indicesPerPrimitive(type);
    const std::vector<uint8_t>& indexBytes = indices->buffer.shadow();
    // Each index takes two bytes, and the sum is done in 64 bits so it can't wrap. Passing this
    // test also means indexCount fits the GLsizei used in the draw call.
    if ((uint64_t{startIndex} + indexCount) * 2 > indexBytes.size()) return E_FAIL;
    // Bytes the chosen attributes take up: 12 for the position, up to 36 with normal, colour and
    // texture coordinates. The stride may be larger, but not smaller.
    uint32_t layoutSize = 12;
    if (fvf_ & FVF_NORMAL) layoutSize += 12;
    if (fvf_ & FVF_DIFFUSE) layoutSize += 4;
    if (fvf_ & FVF_TEX1) layoutSize += 8;
    if (streamStride_ < layoutSize || streamOffset_ > stream->length()) return E_FAIL;
    // Counts the vertices that fit, where the last one needs only its attributes and not the
    // padding after them. With 116 bytes, offset 0, stride 40 and layout 36, (116 + 40 - 36) / 40
    // gives 3: they start at 0, 40 and 80, and the last ends at 116. A plain 116 / 40 would give
    // 2.
    const uint64_t vertexRoom =
        (uint64_t{stream->length()} - streamOffset_ + streamStride_ - layoutSize) / streamStride_;
    uint16_t maxIndex = 0;
    for (uint64_t i = 0; i < indexCount; ++i) {
        uint16_t index;
        std::memcpy(&index, indexBytes.data() + (startIndex + i) * 2, 2);
        maxIndex = std::max(maxIndex, index);
    }
    const int64_t highest = int64_t{baseVertex} + maxIndex;
    // With room for 3 vertices, base vertex 1 and largest index 2 give 3, which is refused, as the
    // last valid vertex is 2.
    if (baseVertex < 0 || highest >= static_cast<int64_t>(vertexRoom)) return E_FAIL;

    if (!bindBackBuffer()) return E_FAIL;
    QOpenGLFunctions_3_3_Core& gl = *ctx_->gl;
    gl.glUseProgram(program_);
    state_.applyPipeline(gl);
    state_.applySampler(gl, sampler_, texture ? texture->name() : 0);
    state_.applyUniforms(gl, uniforms_, fvf_, texture != nullptr, width_, height_);

    // The vertex array must be bound first, because it records both the attribute pointers and the
    // index buffer binding.
    gl.glBindVertexArray(vertexArray_);
    gl.glBindBuffer(GL_ARRAY_BUFFER, stream->buffer.name());
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->buffer.name());
    const auto stride = static_cast<GLsizei>(streamStride_);
    uintptr_t offset = streamOffset_;
    // Each call moves offset past the attribute it has just described, so the calls must follow
    // the order of the fields in memory. An absent field is skipped without advancing: with no
    // normal, the colour starts at byte 12.
    auto attribute = [&](GLuint location, GLint size, GLenum kind, GLboolean normalized, uint32_t bytes) {
        gl.glEnableVertexAttribArray(location);
        gl.glVertexAttribPointer(location, size, kind, normalized, stride, reinterpret_cast<const void*>(offset));
        offset += bytes;
    };
    attribute(0, 3, GL_FLOAT, GL_FALSE, 12);
    if (fvf_ & FVF_NORMAL) attribute(1, 3, GL_FLOAT, GL_FALSE, 12);
    else gl.glDisableVertexAttribArray(1);
    // The four colour bytes reach the shader in memory order, scaled to the range 0 to 1.
    if (fvf_ & FVF_DIFFUSE) attribute(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, 4);
    else gl.glDisableVertexAttribArray(2);
    if (fvf_ & FVF_TEX1) attribute(3, 2, GL_FLOAT, GL_FALSE, 8);
    else gl.glDisableVertexAttribArray(3);

    gl.glDrawElementsBaseVertex(type == PrimitiveType::LineList ? GL_LINES : GL_TRIANGLES,
                                static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT,
                                reinterpret_cast<const void*>(uintptr_t{startIndex} * 2), baseVertex);
    gl.glBindVertexArray(0);
    // A sampler object overrides the filtering and wrapping of any texture on its unit, so leaving
    // it bound would affect other code that draws in this context.
    gl.glBindSampler(0, 0);
    gl.glUseProgram(0);
    return S_OK;
}

HRESULT GlDirect3D::getAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) {
    if (adapter != 0 || !mode) return E_FAIL;
    *mode = DisplayMode{};
    // Without a running GUI application there is no screen to ask, so the size and refresh rate
    // keep their DisplayMode defaults and the call still succeeds.
    if (QGuiApplication::instance()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // Qt reports the size in device-independent pixels. A 1280 by 720 screen with a ratio
            // of 1.5 is reported as 1920 by 1080.
            const QSize size = screen->size() * screen->devicePixelRatio();
            mode->width = static_cast<uint32_t>(size.width());
            mode->height = static_cast<uint32_t>(size.height());
            mode->refreshRate = static_cast<uint32_t>(screen->refreshRate());
        }
    }
    mode->format = FORMAT_X8R8G8B8;
    return S_OK;
}

// Uses the context the surface makes current rather than creating one. Null means that the context
// is missing, is OpenGL ES or is older than 3.3, or that the programs or the back buffer could not
// be made.
std::unique_ptr<IDevice> GlDirect3D::createDevice(IPreviewSurface& surface, const PresentParameters& params) {
    if (!surface.makeCurrent()) return nullptr;
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || context->isOpenGLES()) return nullptr;
    const QSurfaceFormat format = context->format();
    // Pairs compare by major version first, so 3.2 is refused while 4.0 passes despite its smaller
    // minor number.
    if (format.version() < qMakePair(3, 3)) return nullptr;
    auto* functions = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(context);
    if (!functions || !functions->initializeOpenGLFunctions()) return nullptr;
    clearErrors(*functions);

    auto shared = std::make_shared<Context>();
    shared->surface = &surface;
    shared->context = context;
    shared->gl = functions;
    auto device = std::make_unique<GlDevice>(shared, params.autoDepthStencilFormat);
    if (!device->create()) return nullptr;
    return device;
}

GlDevice* asGlDevice(IDevice* device) { return dynamic_cast<GlDevice*>(device); }

// Does nothing without a current context. A null device, one of another implementation or one
// living in a different context leads to a black target, because framebuffer names can't be used
// across contexts.
void paintPreviewFrame(IDevice* device, unsigned targetFramebuffer, int targetWidth, int targetHeight) {
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (!current) return;
    GlDevice* gl = asGlDevice(device);
    if (gl && gl->ctx_->context == current) {
        gl->paintFrame(targetFramebuffer, targetWidth, targetHeight);
        return;
    }
    // Uses the basic functions any Qt context offers, since the current one need not be the 3.3
    // context the device was built on.
    QOpenGLFunctions* f = current->functions();
    f->glBindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
    f->glClearColor(0, 0, 0, 1);
    f->glClear(GL_COLOR_BUFFER_BIT);
}

// Gives no image for a null device or one of another implementation, or when the device's context
// can't be made current.
std::optional<RgbaImage> readFrame(IDevice* device) {
    GlDevice* gl = asGlDevice(device);
    if (!gl) return std::nullopt;
    return gl->readBack();
}

}  // namespace tess::gl
