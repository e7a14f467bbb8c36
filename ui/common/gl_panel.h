#pragma once
// The base of every 3D view: a Qt OpenGL widget with a compatibility-profile context (the drawing code
// uses fixed-function state), a 24-bit depth buffer and double buffering as configured. Subclasses
// create and free their GL resources, set up the view after a resize and render the scene; the base
// times each paint, shows a notice instead of the scene when OpenGL is not available, and saves
// screenshots.

#include "render/gl_context.h"

#include <QOpenGLWidget>

#include <string>

namespace qv {

class TQVXOpenGlPanel : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit TQVXOpenGlPanel(QWidget* parent = nullptr);
    ~TQVXOpenGlPanel() override;

    bool GLReady() const { return glReady_; }
    TOpenGLContext& GL() { return gl_; }
    // The last paint's duration in milliseconds (rounded) and the frame rate it allows.
    int PaintTime() const { return paintTime_; }
    int FrameRate() const { return frameRate_; }
    // Set-up runs again before the next paint.
    void Redraw();
    // Renders the scene and writes it as a 24-bit image: BMP for a ".bmp" name, PNG otherwise. Logs
    // "Done." or "Failed.".
    bool SaveScreenshot(const std::string& path);
    // The rendered scene as an image of the panel's size in device pixels.
    QImage RenderedImage();
    // Frees the resources and the context state; subclasses call it from their destructor, because
    // their FreeGLResources cannot run from this class's destructor.
    void DoneGL();

signals:
    void Painted();

protected:
    // With the panel's context current.
    virtual void CreateGLResources() = 0;
    virtual void FreeGLResources() = 0;
    // After a resize or a Redraw; false keeps asking.
    virtual bool SetupView() = 0;
    virtual void RenderScene() = 0;
    // 0 when the widget's context can be used, else a context failure code (tests force failures).
    virtual int ContextFailure() const;
    // Panels that write text in their pictures get the font texture with their context.
    virtual bool WantsFont() const { return false; }

    void initializeGL() final;
    void resizeGL(int w, int h) final;
    void paintGL() final;

private:
    void PaintUnavailable();

    TOpenGLContext gl_;
    bool glReady_ = false, needsSetup_ = true, resourcesActive_ = false;
    int paintTime_ = 0, frameRate_ = 0;
};

} // namespace qv
