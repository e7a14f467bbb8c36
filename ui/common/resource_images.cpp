/*
 * Turns the resource manager's RGBA images into Qt images, pixmaps and icons, and puts them on
 * buttons and labels.
 */
#include "ui/common/resource_images.h"

#include <QAbstractButton>
#include <QLabel>

namespace qv {

QImage ToQImage(const TRgbaImage& image) {
    if (image.Empty()) return {};
    // The QImage wraps the vector's bytes without owning them, so copy() detaches the result; rows
    // are width*4 bytes, e.g. 24 pixels wide gives a 96-byte stride.
    return QImage(image.pixels.data(), image.width, image.height, image.width * 4, QImage::Format_RGBA8888)
        .copy();
}

QPixmap ListPixmap(const TImageList& list, int index) {
    return QPixmap::fromImage(ToQImage(list.Image(index)));
}

QIcon CommandIcon(const std::string& name) {
    // With no manager set, an empty icon is returned instead of dereferencing null.
    if (!ResourceManager) return {};
    const int index = ResourceManager->ImageIndex(name);
    if (index < 0) return {};
    return QIcon(ListPixmap(ResourceManager->CommandImages(), index));
}

void CopyToButtonGlyph(QAbstractButton* button, const TImageList& list, int index) {
    const QPixmap pixmap = ListPixmap(list, index);
    button->setIcon(QIcon(pixmap));
    button->setIconSize(pixmap.size());
}

void CopyToPicture(QLabel* picture, const TImageList& list, int index) {
    picture->setPixmap(ListPixmap(list, index));
}

} // namespace qv
