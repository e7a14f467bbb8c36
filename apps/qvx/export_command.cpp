/*
 * Locates a monitor's stored window in a parsed project document, and a monitor by name in an
 * animation.
 */
#include "apps/qvx/export_command.h"

#include "anim/animation.h"
#include "anim/monitors.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "model/project_manager.h"

namespace qvx {

qv::TKQXMLElement* MonitorWindowElement(const qv::TKQXMLDoc& doc, const std::string& id) {
    const qv::TKQXMLElement* root = doc.FindChild(qv::kProjectRootName);
    // There is no window when the document has no project root or the id is empty.
    if (!root || id.empty()) return nullptr;
    // Workspaces are searched first. The first object with the id that has a Window under Windows
    // wins, and objects with the id but no window do not end the search.
    if (const qv::TKQXMLElement* workspaces = root->FindChild("Workspaces"))
        for (auto* ws = workspaces->FirstChild(); ws; ws = ws->Next())
            if (const qv::TKQXMLElement* objects = ws->FindChild("Objects"))
                for (auto* o = objects->FirstChild(); o; o = o->Next())
                    if (o->GetAttribute("id") == id)
                        if (const qv::TKQXMLElement* windows = o->FindChild("Windows"))
                            if (qv::TKQXMLElement* w = windows->FindChild("Window")) return w;
    // Only after that are the closed windows searched, matched by their objID attribute.
    if (const qv::TKQXMLElement* closed = root->FindChild("ClosedWindows"))
        if (qv::TKQXMLElement* w = closed->FindChildByAttribute("Window", "objID", id)) return w;
    return nullptr;
}

qv::TMonitor* FindMonitor(const qv::TAnimation& animation, const std::string& name) {
    // The name match ignores case, and the first monitor that matches is returned.
    for (int i = 0; i < animation.Monitors().Count(); ++i)
        if (qv::SameText(animation.Monitors().At(i)->GetName(), name)) return animation.Monitors().At(i);
    return nullptr;
}

} // namespace qvx
