#pragma once
// The picture dimensions dialog: the configured picture sizes, each "800x450 (1.78)", with fields for
// width and height, commands to add, change and delete sizes, and (beside a monitor) the width or the
// height computed from the monitor's aspect ratio.

#include <QDialog>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace qv {

using TPictureSizes = std::vector<std::pair<int32_t, int32_t>>;

// The sizes offered when the settings hold none: 720x576, 800x600, 800x450, 1024x800, 1280x1024,
// 1280x720, 1920x1080.
const TPictureSizes& BuiltInPictureSizes();
// "800x450 (1.78)".
std::string PictureSizeText(int32_t w, int32_t h);
// What identifies a size in the list: w * 65536 + h.
int64_t PictureSizeKey(int32_t w, int32_t h);

class TfrmPictureDims : public QDialog {
    Q_OBJECT
public:
    TfrmPictureDims(TPictureSizes sizes, int32_t w, int32_t h, double monitorRatio,
                    QWidget* parent = nullptr);

    QListWidget* List() const { return list_; }
    QSpinBox* WidthBox() const { return width_; }
    QSpinBox* HeightBox() const { return height_; }
    // "Add", "Modify", "Delete", "Ok", "Cancel".
    QPushButton* Button(const std::string& name) const;
    const TPictureSizes& Sizes() const { return sizes_; }
    int32_t Width() const;
    int32_t Height() const;
    // The context menu's commands (available with a monitor ratio).
    void WidthFromMonitor();
    void HeightFromMonitor();

private:
    void Fill(int current);
    void Selected();
    void Update();
    int IndexOf(int32_t w, int32_t h) const;

    TPictureSizes sizes_;
    double monitorRatio_;
    QListWidget* list_ = nullptr;
    QSpinBox *width_ = nullptr, *height_ = nullptr;
    QLabel* ratio_ = nullptr;
    QPushButton *add_ = nullptr, *modify_ = nullptr, *delete_ = nullptr, *ok_ = nullptr, *cancel_ = nullptr;
    bool filling_ = false;
};

} // namespace qv
