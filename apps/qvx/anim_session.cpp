/*
 * Loads a package, or every package listed by a project, into a package session and picks the
 * first animation with the requested name, whose frames can then be evaluated. Open must succeed
 * before Fps, FrameCount or EvaluateFrame, since they dereference animation_. A project goes
 * through LoadProject, which loads each listed package it can and then binds the groups. A package
 * that cannot be loaded ends Open with an error.
 */
#include "apps/qvx/anim_session.h"

#include "anim/animation.h"
#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "model/package.h"
#include "model/project_manager.h"

#include <filesystem>

namespace qvx {

// "10:20" gives 10 and 20, and "5:5" a single frame; a missing colon, a negative first or a first
// after last is refused.
bool ParseFrames(const std::string& text, int32_t& first, int32_t& last) {
    const size_t colon = text.find(':');
    return colon != std::string::npos && qv::TryStrToInt(text.substr(0, colon), first) &&
           qv::TryStrToInt(text.substr(colon + 1), last) && first >= 0 && first <= last;
}

int TAnimSession::LoadProject(TContext& ctx, const std::string& file) {
    qv::TKQXMLDoc doc;
    if (const int code = doc.LoadFromFile(file); code != qv::kXmlOk)
        return ctx.Fail("the project \"" + file + "\" could not be read: XML Error \"" +
                        qv::XmlErrorText(code) + "\"");
    const qv::TKQXMLElement* root = doc.FindChild(qv::kProjectRootName);
    if (!root) return ctx.Fail("\"" + file + "\" is not a project");
    // Package names in a project are taken relative to the project's folder.
    const std::string folder = qv::WithSeparator(std::filesystem::path(file).parent_path().string());
    std::vector<qv::TKQXMLElement*> entries;
    if (const qv::TKQXMLElement* list = root->FindChild("Packages")) list->ChildrenNamed("Package", entries);
    qv::TPackageManager& manager = packages_.Manager();
    for (const qv::TKQXMLElement* e : entries) {
        const std::string path =
            qv::MakeAbsolute(folder, qv::NormalizeSeparators(std::string(e->GetAttribute("Name"))));
        // A missing package is skipped as the studio skips it when nobody locates it.
        if (manager.CheckCanLoad(path, false)) manager.LoadPackageFile(path, false, false);
    }
    // Groups are bound only once every loadable package has been loaded.
    manager.BindGroups(false, true);
    return -1;
}

int TAnimSession::Open(TContext& ctx, const std::string& file, const std::string& name) {
    const std::string path = qv::MakeAbsolute({}, file);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return ctx.Fail("no such file \"" + file + "\"");
    qv::TPackageManager& manager = packages_.Manager();
    // The project extension is compared without regard to case; any other file is loaded as a
    // package.
    if (qv::SameText(qv::FileExtension(path), qv::kProjectExtension)) {
        if (int rc = LoadProject(ctx, path); rc >= 0) return rc;
    } else if (!manager.CheckCanLoad(path, false) || !manager.LoadPackageFile(path, false, true)) {
        return ctx.Fail("the package \"" + file + "\" could not be loaded");
    }
    // Packages are searched in group order, and the first animation whose name matches exactly
    // wins.
    for (qv::TQVXPackage* package : manager.Group(false).Packages()) {
        auto* animations = dynamic_cast<qv::TAnimations*>(package->Container(qv::TStdContainer::Animations));
        for (int i = 0; animations && i < animations->Count(); ++i)
            if (animations->At(i)->GetName() == name) {
                animation_ = animations->At(i);
                return -1;
            }
    }
    return ctx.Fail("no animation named \"" + name + "\" in \"" + file + "\"");
}

int32_t TAnimSession::Fps() const {
    return animation_->Playback().Fps();
}

int32_t TAnimSession::FrameCount() const {
    return animation_->Playback().FrameCount();
}

// Returns the frame's time in milliseconds, the same value the frame body was evaluated at.
double TAnimSession::EvaluateFrame(int32_t frame) {
    const double ms = animation_->Playback().FrameTimeMs(frame);
    // The frame is the current one while it is evaluated, as in the studio (script actions read it).
    animation_->PlaybackData().currentFrame = frame;
    animation_->EvaluateFrameBody(ms);
    return ms;
}

} // namespace qvx
