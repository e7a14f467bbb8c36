/*
 * Turns an action and its class into what the sequence window shows: a caption, a 24-pixel image
 * and information lines. RegisteredClassOf finds the package class whose info pointer is the
 * action's own class info, and that result feeds ActionClassImage, which falls back to the
 * sequence image when the class is null or has no resource of its own.
 */
#include "ui/anim/seq_action_look.h"

#include "anim/gen_actions.h"
#include "app/key_text.h"
#include "app/message_keys.h"
#include "foundation/numconv.h"
#include "ui/common/qt_platform.h"
#include "ui/common/resource_images.h"

namespace qv {

QString ActionClassCaption(const TQVXClassInfo& cls) {
    // A class without a name record shows its raw class name instead of translated text.
    return cls.nameRecord ? ToQt(KeyText(cls.nameRecord->nameKey)) : QString::fromUtf8(cls.className);
}

QPixmap ActionClassImage(const TPackageItemClass* cls) {
    QIcon icon;
    if (cls) icon = CommandIcon("RC_24_" + QString::fromUtf8(cls->xmlElementName).toUpper().toStdString());
    if (icon.isNull()) icon = CommandIcon("RC_24_SEQUENCE");
    return icon.pixmap(24, 24);
}

const TPackageItemClass* RegisteredClassOf(const TAniAction& action) {
    const TAniActionClassManager& classes = AniActionClasses();
    for (int i = 0; i < classes.Count(); ++i)
        if (classes.At(i)->info == &action.ClassInfo()) return classes.At(i);
    return nullptr;
}

std::vector<QString> ActionInfoLines(const TAniAction& action) {
    // The name is always the first line; generated actions then add their own caption and value
    // pairs, and every other action adds its offset and, only when it has one, its effective
    // duration.
    std::vector<QString> out{ToQt(action.GetName())};
    if (const auto* gen = dynamic_cast<const TCustomGenImpAniAction*>(&action)) {
        std::vector<TCustomGenImpAniAction::TInfoLine> lines;
        gen->GetInfoLines(lines);
        for (const auto& l : lines)
            out.push_back(ToQt(l.caption) + ": " + ToQt(l.value));
    } else {
        out.push_back(ToQt(KeyText(mkOffset)) + ": " + ToQt(IntToStr(action.Offset())) + "ms");
        if (action.HasDuration())
            out.push_back(ToQt(KeyText(mkDuration)) + ": " + ToQt(IntToStr(action.EffectiveDuration())) +
                          "ms");
    }
    return out;
}

} // namespace qv
