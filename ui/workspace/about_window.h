#pragma once
// The about window, and its splash form shown during start-up with the live log under the logo.

#include "app/startup.h"

#include <QDialog>

class QLabel;

namespace qv {

class TLogPanel;

class TFrmAbout : public QDialog {
    Q_OBJECT
public:
    enum class TForm { About, Splash };
    explicit TFrmAbout(TForm form, QWidget* parent = nullptr);
    TLogPanel* LogPanel() const { return logPanel_; }

private:
    TLogPanel* logPanel_ = nullptr;
};

// The program's logo, drawn rather than stored.
QPixmap QuarvenithLogo(int height);

// Creates and frees the splash form for the start-up spine.
class TQtSplashHost : public ISplashHost {
public:
    ~TQtSplashHost() override;
    void CreateSplash() override;
    void FreeSplash() override;
    void Sleep(int ms) override;
    TFrmAbout* Window() const { return splash_; }

private:
    TFrmAbout* splash_ = nullptr;
};

} // namespace qv
