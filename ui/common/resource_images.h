#pragma once
// The resource manager's pictures as Qt pixmaps and icons.

#include "app/resource_manager.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <string>

class QAbstractButton;
class QLabel;

namespace qv {

// A copy of an RGBA image (transparency already applied by the manager).
QImage ToQImage(const TRgbaImage& image);
// The image at an index of a list; a null pixmap for an index out of range.
QPixmap ListPixmap(const TImageList& list, int index);
// The command image of that resource name ("RC_24_APPEXIT"); an empty icon when there is none.
QIcon CommandIcon(const std::string& name);

// The button shows the image at the index as its glyph.
void CopyToButtonGlyph(QAbstractButton* button, const TImageList& list, int index);
// The picture control shows the image at the index.
void CopyToPicture(QLabel* picture, const TImageList& list, int index);

} // namespace qv
