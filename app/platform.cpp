#include "app/platform.h"

namespace qv {

TPlatform& Platform() {
    static TPlatform platform;
    return platform;
}

void ShowNotice(const std::string& caption, const std::string& text) {
    if (IMessageDialog* dialog = Platform().dialog)
        dialog->Show(caption, text, Buttons({TMsgButton::Ok}), TMsgButton::Ok);
}

} // namespace qv
