#include "apps/qvx/export_command.h"

#include "foundation/xml_document.h"
#include "model/project_manager.h"

namespace qvx {

qv::TKQXMLElement* MonitorWindowElement(const qv::TKQXMLDoc& doc, const std::string& id) {
    const qv::TKQXMLElement* root = doc.FindChild(qv::kProjectRootName);
    if (!root || id.empty()) return nullptr;
    if (const qv::TKQXMLElement* workspaces = root->FindChild("Workspaces"))
        for (auto* ws = workspaces->FirstChild(); ws; ws = ws->Next())
            if (const qv::TKQXMLElement* objects = ws->FindChild("Objects"))
                for (auto* o = objects->FirstChild(); o; o = o->Next())
                    if (o->GetAttribute("id") == id)
                        if (const qv::TKQXMLElement* windows = o->FindChild("Windows"))
                            if (qv::TKQXMLElement* w = windows->FindChild("Window")) return w;
    if (const qv::TKQXMLElement* closed = root->FindChild("ClosedWindows"))
        if (qv::TKQXMLElement* w = closed->FindChildByAttribute("Window", "objID", id)) return w;
    return nullptr;
}

} // namespace qvx
