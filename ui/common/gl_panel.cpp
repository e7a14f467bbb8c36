/*
 * Carries the shared lifecycle of the 3D views. initializeGL sets up gl_ with the panel's failure
 * check and optional font, then has the subclass create its resources; DoneGL undoes both and is
 * hooked to the context's destruction. Three flags carry state between calls: glReady_ gates
 * painting, resourcesActive_ keeps FreeGLResources from running twice, and needsSetup_ makes
 * paintGL retry SetupView before rendering. needsSetup_ is raised by a resize, Redraw or a new
 * context. Each rendered frame is timed, and SaveScreenshot grabs the framebuffer and writes it
 * through SafeWriteFile.
 */
#include "ui/common/gl_panel.h"

#include "app/config.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "foundation/safe_write.h"
#include "model/object_data.h"
#include "render/gl_api.h"
#include "ui/common/gl_font.h"
#include "ui/common/qt_platform.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFont>
#include <QOpenGLContext>
#include <QPainter>
#include <QSurfaceFormat>

#include <cmath>

namespace qv {

namespace {

QSurfaceFormat PanelFormat() {
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setDepthBufferSize(24);
    // Double buffering unless a Config exists and turns it off.
    f.setSwapBehavior(!Config || Config->doubleBuffer ? QSurfaceFormat::DoubleBuffer
                                                      : QSurfaceFormat::SingleBuffer);
    return f;
}

} // namespace

TQVXOpenGlPanel::TQVXOpenGlPanel(QWidget* parent) : QOpenGLWidget(parent) {
    setFormat(PanelFormat());
    setMinimumSize(64, 64);
}

TQVXOpenGlPanel::~TQVXOpenGlPanel() = default;

int TQVXOpenGlPanel::ContextFailure() const {
    const QOpenGLContext* c = context();
    // Any code but 0 counts as a failure; a missing or invalid context gives 4.
    return c && c->isValid() ? 0 : 4;
}

void TQVXOpenGlPanel::initializeGL() {
    // A new context (first show, or the widget moved to another window): what the old one held is gone.
    if (resourcesActive_) DoneGL();
    const bool doubleBuffered = format().swapBehavior() != QSurfaceFormat::SingleBuffer;
    // The image is a local so that it outlives the Init call, which receives its address.
    const TFontImage font = WantsFont() ? PanelFontImage() : TFontImage{};
    glReady_ = gl_.Init([this] { return ContextFailure(); }, WantsFont() ? &font : nullptr, doubleBuffered);
    if (!glReady_) return;
    // UniqueConnection keeps repeated initialisation from connecting DoneGL twice to the same
    // context.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &TQVXOpenGlPanel::DoneGL,
            Qt::UniqueConnection);
    CreateGLResources();
    resourcesActive_ = true;
    needsSetup_ = true;
}

void TQVXOpenGlPanel::DoneGL() {
    // Runs at most once per successful Init: the flag is cleared first, so a later call after
    // aboutToBeDestroyed returns at once.
    if (!glReady_) return;
    glReady_ = false;
    // Freeing GL objects needs the context current; without a context only gl_ is reset.
    if (context()) makeCurrent();
    if (resourcesActive_) {
        resourcesActive_ = false;
        FreeGLResources();
    }
    gl_.Done();
    if (context()) doneCurrent();
}

void TQVXOpenGlPanel::resizeGL(int /*w*/, int /*h*/) {
    needsSetup_ = true;
}

void TQVXOpenGlPanel::Redraw() {
    needsSetup_ = true;
    update();
}

void TQVXOpenGlPanel::paintGL() {
    if (!glReady_) {
        PaintUnavailable();
        return;
    }
    // A SetupView that returns false leaves the flag up and skips this frame, so setup is tried
    // again on the next paint.
    if (needsSetup_ && SetupView()) needsSetup_ = false;
    if (needsSetup_) return;
    QElapsedTimer timer;
    timer.start();
    RenderScene();
    glFinish(); // the time of the frame, not of queueing it
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    paintTime_ = static_cast<int>(std::lround(ms));
    // Example: 8 ms gives paintTime_ 8 and frameRate_ 125; a frame measured as 0 ms gives rate 0
    // rather than a division by zero.
    frameRate_ = ms > 0 ? static_cast<int>(std::lround(1000 / ms)) : 0;
    emit Painted();
}

void TQVXOpenGlPanel::PaintUnavailable() {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    QFont font = p.font();
    font.setPointSize(24);
    p.setFont(font);
    p.setPen(Qt::red);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, ToQt(KeyText(mkNoOpenGLContext)));
}

QImage TQVXOpenGlPanel::RenderedImage() {
    return grabFramebuffer().convertToFormat(QImage::Format_RGB888);
}

bool TQVXOpenGlPanel::SaveScreenshot(const std::string& path) {
    Logger().AddFmt(llInfo, "Saving OpenGl screenshot to \"%1\".", liOpen, {path});
    bool ok = glReady_;
    if (ok) {
        const QImage image = RenderedImage();
        const bool bmp =
            path.size() > 4 && QString::fromStdString(path.substr(path.size() - 4)).toLower() == ".bmp";
        // Encoded in memory and written as every file is, so a link or a device at the path survives.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        // Each step short-circuits: a null image or a failed encoding skips the write, and the log
        // then reports failure.
        ok = !image.isNull() && buffer.open(QIODevice::WriteOnly) &&
             image.save(&buffer, bmp ? "BMP" : "PNG") &&
             SafeWriteFile(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    }
    Logger().DoneOrFailed(ok);
    return ok;
}

} // namespace qv
