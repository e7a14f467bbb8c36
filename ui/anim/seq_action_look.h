#pragma once
// How an action class shows in the sequence window: its caption and its image (the resource named
// after its XML element, "RC_24_" and the name in capitals; the sequence image for classes without one).

#include <QPixmap>
#include <QString>

#include <string>
#include <vector>

namespace qv {

class TAniAction;
class TPackageItemClass;
class TQVXClassInfo;

QString ActionClassCaption(const TQVXClassInfo& cls);
QPixmap ActionClassImage(const TPackageItemClass* cls);
// The registered class of an action (none for a class that is not registered).
const TPackageItemClass* RegisteredClassOf(const TAniAction& action);
// The action's information lines as "caption: value".
std::vector<QString> ActionInfoLines(const TAniAction& action);

} // namespace qv
