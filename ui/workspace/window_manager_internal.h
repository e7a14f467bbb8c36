#pragma once
// What the parts of the window manager share: the registry of window classes, log blocks, list look-ups
// and walks over the object tree. Only the window manager's own sources include this.

#include "app/log.h"
#include "model/object_states.h"
#include "model/qvx_object.h"
#include "ui/workspace/window_manager.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qv::wm {

// The window classes by the name objects give them.
std::map<std::string, TFrameFactory>& FrameClasses();

inline void LogOpen(const std::string& text) {
    Logger().Add(llInfo, text, liOpen);
}
inline void LogDone() {
    Logger().Done();
}

template <class T> int IndexIn(const std::vector<T>& list, const void* item) {
    for (size_t i = 0; i < list.size(); ++i)
        if (&*list[i] == item) return static_cast<int>(i);
    return -1;
}

// Depth first, parents before children.
inline void ForEachObject(TQVXObject& object, const std::function<void(TQVXObject&)>& fn) {
    fn(object);
    for (int i = 0; i < object.ChildCount(); ++i)
        ForEachObject(*object.ChildAt(i), fn);
}

inline TQVXWindowState* StateOf(const TWindow& window) {
    for (int i = 0; i < window.object->WindowStateCount(); ++i)
        if (TQVXWindowState* s = window.object->WindowStateAt(i); s->Window() == &window) return s;
    return nullptr;
}

} // namespace qv::wm
