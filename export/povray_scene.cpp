/*
 * Builds a POV-Ray scene script for the sampled frames of a set of characters made of LDraw parts.
 * Build first samples the frames, then gathers every LDraw content the characters' parts reach,
 * ordered so that each one comes before anything that refers to it, and gives each a unique POV
 * identifier. It then writes the header, constants, environment, materials, LDraw geometry, frame
 * data, characters, lights, cameras and global settings, in that order, into a line writer. After
 * each section it adds the user include files placed at that location. The contents list, the
 * identifier map and the input and options pointers are set by Build and read by every writer, so
 * the writers only work inside a Build call.
 */
#include "export/povray_scene.h"

#include "app/key_text.h"
#include "app/log.h"
#include "export/povray_files.h"
#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "ldraw/ld_content.h"
#include "ldraw/ld_library.h"
#include "ldraw/ld_materials.h"
#include "ldraw/ld_mesh.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <unordered_set>

namespace qv::exporter {

namespace {

// Indexed by the export range setting. WriteHeader takes the index modulo 3, so any setting value
// picks one of these names.
const char* const kRangeNames[] = {"all", "interval", "environment"};

// Replaces each placeholder "%1", "%2", … with the value at the same position. Only the first
// occurrence of each placeholder is replaced, and a placeholder with no matching value stays as
// written. Example: "copy %1 to %2" with {"a", "b"} gives "copy a to b".
std::string Fill(const std::string& text, const std::vector<std::string>& values) {
    std::string s = text;
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string mark = "%" + std::to_string(i + 1);
        if (const size_t p = s.find(mark); p != std::string::npos) s.replace(p, mark.size(), values[i]);
    }
    return s;
}

// A part renders something when its optimised data has faces.
bool HasFaces(TLDContent& c) {
    // At least one complete triangle (3 indices) or one complete quad (4 indices) counts as a
    // face. Vertices alone do not.
    const TLDOptimisedData& d = c.OptimisedData();
    return !d.vertices.empty() && (d.triIndices.size() >= 3 || d.quadIndices.size() >= 4);
}

// Only the red, green and blue channels go into the vector. Any other channel of the colour is
// dropped.
std::string ColourVector(const TLDColorF& c) {
    return PovVector(c.r, c.g, c.b);
}

} // namespace

// Returns an empty string for a content that has no identifier. WriteModel relies on this to skip
// references to contents that were filtered out or never collected.
std::string TPovrayScript::Identifier(const TLDContent* content) const {
    const auto it = ids_.find(content);
    return it == ids_.end() ? std::string() : it->second;
}

// The walk writes contents depth-first in post-order. This gives the "referenced before referrer"
// order, and POV-Ray needs that order because an identifier must be declared before it is used.
void TPovrayScript::CollectContents() {
    // The contents of the characters' parts, each once; below them every model and part they refer to.
    // Each content stands before every content that refers to it. Parts are leaves: their sub-files are
    // in their optimised data.
    contents.clear();
    // visited makes each content appear only once. onPath skips a reference back to a content
    // whose walk is still under way, so a cyclic reference cannot recurse forever.
    std::unordered_set<const TLDContent*> visited, onPath;
    std::function<void(TLDContent*)> visit = [&](TLDContent* c) {
        if (!c || visited.count(c) || onPath.count(c)) return;
        onPath.insert(c);
        if (!c->IsPart())
            for (const LDRefRec& r : c->References())
                visit(r.content);
        onPath.erase(c);
        visited.insert(c);
        // A content is appended only after all its references have been appended, which gives the
        // post-order.
        contents.push_back(c);
    };
    for (const TPovCharacterRecord& ch : frames.characters)
        for (const TPovPartRecord& p : ch.parts)
            visit(p.content);
    // Contents that render nothing go: parts without faces (POV-Ray refuses an empty mesh) and models
    // whose references all render nothing.
    std::unordered_set<const TLDContent*> renders;
    // This single pass is enough because of the post-order. Every reference a model makes has
    // already been judged by the time the model is reached.
    for (TLDContent* c : contents) {
        bool yes = false;
        if (c->IsPart()) {
            yes = HasFaces(*c);
        } else {
            for (const LDRefRec& r : c->References())
                if (renders.count(r.content)) yes = true;
        }
        if (yes) renders.insert(c);
    }
    // After this step every model left has at least one reference that has an identifier. So
    // WriteModel never writes an empty declaration.
    std::erase_if(contents, [&](TLDContent* c) { return !renders.count(c); });
}

// Identifiers are handed out in contents order. When a name is already taken, the first free
// numbered suffix is used. Example: three contents that all map to "brick" become "brick",
// "brick_2" and "brick_3".
void TPovrayScript::AssignIdentifiers() {
    ids_.clear();
    std::set<std::string> used;
    for (const TLDContent* c : contents) {
        const std::string base = ToPovIdentifier(*c);
        std::string id = base;
        // Two names that map to one identifier would silently replace each other's geometry.
        for (int n = 2; used.count(id); ++n)
            id = base + "_" + std::to_string(n);
        used.insert(id);
        ids_[c] = id;
    }
}

// Colour 16 is always in the set because the #default texture in WriteMaterials refers to it.
// Colour 24 is always removed, so no texture is declared for it. The result comes out sorted and
// free of duplicates because it is read from a std::set.
std::vector<uint32_t> TPovrayScript::CollectColours() const {
    std::set<uint32_t> set{16};
    for (TLDContent* c : contents) {
        // A part's colours come from its batches. A model's colours come from the colours of its
        // references.
        if (c->IsPart()) {
            for (const auto& record : c->OptimisedData().batches)
                set.insert(static_cast<uint32_t>(UnpackBatch(record).colour));
        } else {
            for (const LDRefRec& r : c->References())
                set.insert(static_cast<uint32_t>(r.colour));
        }
    }
    // The springs' wire colours are used by the script too.
    for (uint32_t colour : frames.SpringColours())
        set.insert(colour);
    set.erase(24);
    return {set.begin(), set.end()};
}

// Returns false only when sampling the frames fails, and error then holds the reason. When the
// writer is stopped through shouldContinue, Build still returns true, even though the script is
// incomplete.
bool TPovrayScript::Build(const TPovScriptInput& input, TPovLineWriter& w, std::string& error) {
    // These pointers refer to the input that was passed in. They are only valid while that input
    // lives, so the writers can only be used during this call.
    input_ = &input;
    o_ = input.options;
    // Each build starts from an empty writer, so calling Build again replaces the previous script
    // rather than adding to it.
    w.Clear();
    if (!frames.Sample(input.sample, error)) return false;
    {
        TLogBlock block(llInfo, "Collecting LDraw contents.");
        CollectContents();
        AssignIdentifiers();
    }
    // A missing shouldContinue callback means "always continue".
    auto go = [&] { return !input.shouldContinue || input.shouldContinue(); };
    using L = TPovIncludeLocation;
    // The list order is the order of the script. Each section depends on identifiers declared by
    // the sections before it: materials before the meshes that use textures, LDraw objects before
    // the characters that place them, and the constants before everything that reads them.
    const std::vector<std::pair<std::function<void()>, L>> sections = {
        {[&] { WriteHeader(w); }, L::AfterHead},
        {[&] { WriteConstants(w); }, L::AfterConsts},
        {[&] { WriteEnvironment(w); }, L::AfterEnv},
        {[&] { WriteMaterials(w); }, L::AfterMat},
        {[&] { WriteLDraw(w); }, L::AfterLDraw},
        {[&] {
             if (frames.dynamic) frames.WriteData(w);
         },
         L::AfterData},
        {[&] {
             if (frames.HasSprings()) TPovFrameData::WriteSpringMacro(w);
             frames.WriteCharacters(w, o_->colorPrefix, [this](const TLDContent* c) { return Identifier(c); });
         },
         L::AfterChars},
        {[&] { frames.WriteLights(w); }, L::AfterLights},
        {[&] { frames.WriteCameras(w); }, L::AfterCams},
        {[&] { WriteGlobalSettings(w); }, L::AfterGlobal},
    };
    for (const auto& [write, location] : sections) {
        // The check runs before each section, so a stop request ends the script at a section
        // boundary and never inside a section.
        if (!go()) break;
        write();
        // The data include point exists in dynamic mode only.
        if (location != L::AfterData || frames.dynamic) WriteIncludes(w, location);
    }
    return true;
}

// Writes the include files configured for one location, in the order they appear in the options.
// If none are configured there, nothing is written at all, not even the banner.
void TPovrayScript::WriteIncludes(TPovLineWriter& w, TPovIncludeLocation location) const {
    std::vector<const TPovIncludeFile*> list;
    for (const TPovIncludeFile& f : o_->includes)
        if (f.location == location) list.push_back(&f);
    if (list.empty()) return;
    Logger().AddFmt(llDetail, "Generating includes for %1 location.", liNone,
                    {kPovIncludeLocationNames[static_cast<size_t>(location)]});
    w.AddBanner('=', "User include files", 0);
    namespace fs = std::filesystem;
    for (const TPovIncludeFile* f : list) {
        std::string name = f->name;
        if (f->kind == TPovIncludeKind::Copy) {
            // The target is built by plain string concatenation of the export folder and the
            // file's base name. Only the base name goes into the #include line, so POV-Ray finds
            // the copy next to the script.
            const std::string target = o_->dir + fs::path(f->name).filename().string();
            name = fs::path(f->name).filename().string();
            std::error_code ec;
            // If the existence check itself fails, exists reads false and the copy is attempted.
            const bool exists = fs::exists(target, ec);
            // The file is copied when the target does not exist, when there is no overwrite
            // callback, or when the callback agrees. If the callback refuses, the existing file is
            // kept and is still included.
            if (!exists || !input_->allowOverwrite || input_->allowOverwrite(target)) {
                fs::copy_file(f->name, target, fs::copy_options::overwrite_existing, ec);
                // A failed copy is reported to the log and, if available, through the notice
                // callback. The #include line is written anyway.
                if (ec) {
                    Logger().AddFmt(llError, "Could not copy file \"%1\" to \"%2\".", liNone, {f->name, target});
                    if (input_->notice)
                        input_->notice(Fill(TextOfKeyOr("CouldNotCopyFile", "The file \"%1\" could not be copied to \"%2\"."),
                                            {f->name, target}));
                }
            }
        } else if (f->kind == TPovIncludeKind::Rel) {
            // A relative include is made relative to the export folder. Any other kind keeps the
            // name exactly as the options give it.
            name = MakeRelative(o_->dir, f->name);
        }
        w.AddLine("#include \"" + name + "\"");
    }
    w.AddEmpty(2);
}

void TPovrayScript::WriteHeader(TPovLineWriter& w) const {
    Logger().Add(llInfo, "Generating header.");
    const TPovSceneInfo& info = input_->info;
    w.AddBanner('=', "", 0);
    w.AddCentredComment("POV-Ray script");
    w.AddCentredComment("Generated by Quarvenith 1.2 on " + DateStamp());
    w.AddBanner('-', "", 0);
    w.AddComment(" Project: " + info.projectName + " (file: \"" + info.projectFile + "\")");
    w.AddComment(" Package: " + info.packageName + " (file: \"" + info.packageFile + "\")");
    std::string author;
    // When all three author fields are empty the author is "<unknown>". Otherwise the name, or
    // "<unknown>" if it is empty, is followed by whichever of web and email are set. Example: only
    // an email set gives "<unknown>, email: x".
    if (info.authorName.empty() && info.authorEmail.empty() && info.authorWebsite.empty()) {
        author = "<unknown>";
    } else {
        author = info.authorName.empty() ? "<unknown>" : info.authorName;
        if (!info.authorWebsite.empty()) author += ", web: " + info.authorWebsite;
        if (!info.authorEmail.empty()) author += ", email: " + info.authorEmail;
    }
    w.AddComment(" Author: " + author);
    w.AddComment(" Animation: " + info.animationName);
    const size_t range = static_cast<size_t>(o_->exportRange);
    std::string rangeText = kRangeNames[range % 3];
    // A static scene has no frame range, so only the range name is written for it.
    if (frames.dynamic)
        rangeText += ", frames " + std::to_string(frames.first) + " to " + std::to_string(frames.last) + " (" +
                     FrameTimeText(frames.first, frames.fps) + " - " + FrameTimeText(frames.last, frames.fps) + ")";
    w.AddComment(" Export range: " + rangeText);
    w.AddComment(" Length: " + (frames.dynamic ? std::to_string(frames.count) + " frames, " +
                                                     FrameTimeText(frames.count, frames.fps)
                                               : std::string("zero length scene")));
    w.AddBanner('-', "", 0);
    w.AddComment("");
    w.AddCentredComment("To render this script with all options set in the exporter use the following parameters.");
    // The parameter line is built from the same options and frame count as the script, so the
    // command shown matches what was exported.
    w.AddCentredComment(CommandLineParams(*o_, frames.count));
    w.AddComment("");
    w.AddBanner('-', "", 0);
    w.AddComment("");
    w.AddCentredComment("-==NOTE==-");
    w.AddCentredComment("Without a display (a batch job, a remote shell) add -D: the system's povray.ini may open one.");
    w.AddComment("");
    w.AddBanner('=', "", 2);
}

void TPovrayScript::WriteConstants(TPovLineWriter& w) const {
    Logger().Add(llInfo, "Generating constants.");
    // The ratio is formatted once with two decimals. The same text is used both in the declared
    // value and in the advice comments.
    const std::string r = FloatToStrF(input_->info.aspectRatio, 2);
    w.AddBanner('=', "Consts", 0);
    w.AddComment("Force the aspect ratio to the monitor preview selection (on),");
    w.AddComment("  or let the render dimensions determine the ratio (off).");
    w.AddLine("#declare forceRatio=" + PovSwitch(o_->forceRatio) + ";");
    w.AddEmpty();
    w.AddLine("#if (forceRatio)");
    w.Indent();
    w.AddComment("Use the fixed aspect ratio from the Quarvenith monitor preview.");
    w.AddComment("  Keep in mind the resulting rendering may be stretched or compacted.");
    w.AddComment("  To prevent this you should use a rendering output width and height whom result in a aspectRatio of " +
                 r + ".");
    w.AddLine("#declare aspectRatio=" + r + ";");
    w.Unindent();
    w.AddLine("#else");
    w.Indent();
    w.AddComment("Calculate aspect ratio based upon the rendering output width and height.");
    w.AddComment("  Keep in mind the composition may differ from the Quarvenith monitor preview.");
    w.AddComment("  To force an identical composition, you must use a width and height whom result in a aspectRatio of " +
                 r + ".");
    w.AddLine("#declare aspectRatio=image_width/image_height;");
    w.Unindent();
    w.AddLine("#end");
    w.AddEmpty();
    w.AddComment("OpenGL uses a vertical FOV, POV-Ray uses a horizontal one.");
    w.AddComment("  So to get a identical composition we need to convert the vertical one to a horizontal one.");
    w.AddComment("  yFOV is static at the moment, but might get anielm control in the future.");
    w.AddLine("#declare yFOV=60;");
    w.AddLine("#declare xFOV=(2*atan(aspectRatio*tan((yFOV/180*pi)/2)))/pi*180;");
    w.AddEmpty();
    // A static scene declares one frame.
    const std::string n = std::to_string(frames.dynamic ? frames.count : 1);
    w.AddComment("Frame control");
    w.AddComment("  By default POV-Ray works with frames counting from 1, Arrays etc prefer starting with 0.");
    w.AddComment("  Fix this by subtracting the initial_frame number (this way it works in all cases).");
    w.AddComment("  Be aware that specifying a \"final_frame\" of above " + n + " might result in unexpected behaviour.");
    w.AddComment("  Don't try to render a subset of frames by changing the initial_frame and final_frame command/ini "
                 "parameters.");
    w.AddComment("  Instead use the \"subset_start_frame\" and \"subset_end_frame\" parameters for this.");
    w.AddComment("  But keep in mind this uses the first frame is 1 notation.");
    w.AddLine("#declare frameCnt=" + n + ";");
    w.AddLine("#declare frameNr=frame_number-initial_frame;");
    w.AddEmpty();
    w.AddComment("Light rgb multiplication factor");
    w.AddComment("  The POV-Ray rendering can seem to be considerably darker then the monitor preview due to the "
                 "material properties.");
    w.AddComment("  You can tweak those results by using this multiplier if needed.");
    w.AddLine("#declare lightMul=" + PovReal(o_->lightMul) + ";");
    w.AddEmpty();
    w.AddComment("Area light inclusion control");
    w.AddComment("  Area light can be very slow, therefore you can disable them for test runs.");
    w.AddLine("#declare includeAreaLights=" + PovSwitch(!o_->disAreaLights) + ";");
    w.AddEmpty();
    w.AddComment("Radiosity light calculation control");
    w.AddComment("  Radiosity light can be very slow, therefore you can disable them for test runs.");
    w.AddLine("#declare enableRadiosity=" + PovSwitch(o_->radiosity) + ";");
    w.AddEmpty();
    // springRes is declared only when there are springs. The spring macro is the only code that
    // reads it, and it is likewise written only when springs exist.
    if (frames.HasSprings()) {
        w.AddComment("Spring detail control");
        w.AddComment("  Controls the smoothness of springs, the higher the smoother. Very high values can increase "
                     "rendering time considerably.");
        w.AddLine("#declare springRes=" + std::to_string(o_->springRes) + ";");
        w.AddEmpty();
    }
    w.AddEmpty();
}

void TPovrayScript::WriteEnvironment(TPovLineWriter& w) const {
    Logger().Add(llInfo, "Generating environment objects.");
    w.AddBanner('=', "Enviroment", 0);
    w.AddLine("background {color rgb " + ColourVector(ColorFromConfig(o_->bgColor)) + "}");
    w.AddEmpty(2);
}

void TPovrayScript::WriteMaterials(TPovLineWriter& w) const {
    Logger().Add(llInfo, "Generating material definitions.");
    w.AddBanner('=', "Materials (textures)", 0);
    w.AddComment("We define textures instead of material so the Mesh 2 objects can use it to.");
    w.AddComment("POV-Ray will automaticly upgrade texture references to material where needed.");
    w.AddEmpty();
    // Writes one texture per colour from CollectColours, each under the colour prefix followed by
    // the colour number. A closing #default then points at colour 16.
    TLDMaterials& materials = input_->sample.library->Materials();
    const std::string docs = std::string("See ") + kMaterialDocsAddress + " for details.";
    for (const uint32_t nr : CollectColours()) {
        bool fallback = false;
        // The material lookup can report a fallback by itself through the flag. When it finds
        // nothing at all, the library's fallback material is used and the case is also marked as a
        // fallback.
        const TLDMaterial* found = materials.Lookup(nr, true, &fallback);
        const TLDMaterial m = found ? *found : materials.FallbackMaterial();
        if (!found) fallback = true;
        w.AddBanner('-', "Texture for LDraw color " + std::to_string(nr) + (m.descr.empty() ? "" : " \"" + m.descr + "\""),
                    0);
        // Colour 16 is exempt from the missing-material warning. It is always in the colour list,
        // so the warning would otherwise appear in every export that lacks a material for it.
        if (fallback && nr != 16) {
            Logger().AddFmt(llWarning,
                            "There is no material information for color number %1, fallback defaults for \"unknown "
                            "color\" will be used.",
                            liNone, {std::to_string(nr)});
            w.AddEmpty();
            w.AddComment("Quarvenith has no material information for this color number, The \"Unknown color\" "
                         "defaults will be used instead.");
            w.AddComment("You need to add custom information about this color number in a material file to get the "
                         "correct/expected results.");
            w.AddComment(docs);
            w.AddEmpty();
        } else if (m.isAuto) {
            Logger().AddFmt(llWarning,
                            "Color number %1 has calculated material, you might want to define 'real' material for it.",
                            liNone, {std::to_string(nr)});
            w.AddEmpty();
            w.AddComment("Quarvenith has no real material information for this color number, It was calculated as "
                         "selected in the configuration.");
            w.AddComment("You might want to add a 'real' definition in a material file to get the correct/expected "
                         "results.");
            w.AddComment(docs);
            w.AddEmpty();
        }
        w.AddLine("#declare " + o_->colorPrefix + std::to_string(nr) + " = texture {");
        w.Indent();
        w.AddLine("pigment {");
        w.Indent();
        w.AddLine("rgbft <" + PovReal(m.colRGB.r) + ", " + PovReal(m.colRGB.g) + ", " + PovReal(m.colRGB.b) + ", " +
                  PovReal(m.pigFT.filter) + ", " + PovReal(m.pigFT.transmit) + ">");
        w.Unindent();
        w.AddLine("}");
        w.AddLine("");
        // No normal block is written when there is no pattern. Otherwise the pattern name is
        // looked up by enum value modulo 4, so the index always stays inside the table.
        if (m.norPat != TLDNormalPattern::None) {
            static const char* const kPatterns[] = {"", "bumps", "dents", "wood"};
            w.AddLine("normal {");
            w.Indent();
            w.AddLine(std::string(kPatterns[static_cast<size_t>(m.norPat) % 4]) + " " + PovReal(m.norPatVal));
            w.AddLine("scale " + PovReal(m.norScale));
            w.AddLine("turbulence " + PovReal(m.norTurb));
            w.Unindent();
            w.AddLine("}");
            w.AddLine("");
        }
        w.AddLine("finish {");
        w.Indent();
        w.AddLine("ambient rgb " + ColourVector(m.finAmb));
        w.AddLine("diffuse " + PovReal(m.finDiff));
        w.AddLine("brilliance " + PovReal(m.finBril));
        if (m.finConsEng) w.AddLine("conserve_energy");
        // An index of refraction of exactly 1.0 is POV-Ray's default, so the ior line is left out
        // in that case.
        if (m.finIOR != 1.0) w.AddLine("ior " + PovReal(m.finIOR));
        // The phong and specular pairs are written according to the highlight kind. The metallic
        // line goes with either of them, and none of the three is written when the kind is None.
        if (m.finHLKind != TLDHighlightKind::None) {
            w.AddLine("");
            if (m.finHLKind == TLDHighlightKind::Both || m.finHLKind == TLDHighlightKind::Phong) {
                w.AddLine("phong " + PovReal(m.finHLPhong));
                w.AddLine("phong_size " + PovReal(m.finHLPhongSize));
            }
            if (m.finHLKind == TLDHighlightKind::Both || m.finHLKind == TLDHighlightKind::Specular) {
                w.AddLine("specular " + PovReal(m.finHLSpec));
                w.AddLine("roughness " + PovReal(m.finHLSpecRough));
            }
            w.AddLine("metallic " + PovReal(m.finHLMetal));
        }
        w.AddLine("");
        w.AddLine("reflection {");
        w.Indent();
        // One colour when both ends are the same to 4 decimals.
        const bool same = Trunc4(m.finReflMin.r) == Trunc4(m.finRefl.r) &&
                          Trunc4(m.finReflMin.g) == Trunc4(m.finRefl.g) &&
                          Trunc4(m.finReflMin.b) == Trunc4(m.finRefl.b);
        // Example: a minimum of <0.1, 0.1, 0.1> and a maximum of <0.10004, 0.1, 0.1> truncate
        // equally, so a single rgb is written. If the two ends differ, both are written, minimum
        // first.
        w.AddLine(same ? "rgb " + ColourVector(m.finRefl)
                       : "rgb " + ColourVector(m.finReflMin) + ", rgb " + ColourVector(m.finRefl));
        w.AddLine("falloff " + PovReal(m.finReflFallOff));
        w.AddLine("exponent " + PovReal(m.finReflExp));
        w.AddLine("metallic " + PovReal(m.finReflMetal));
        w.Unindent();
        w.AddLine("}");
        // The irid block is written only when the iridescence amount is nonzero.
        if (m.finIrid != 0) {
            w.AddLine("");
            w.AddLine("irid {");
            w.Indent();
            w.AddLine(PovReal(m.finIrid));
            w.AddLine("thickness " + PovReal(m.finIridThick));
            w.AddLine("turbulence " + PovReal(m.finIridTurb));
            w.Unindent();
            w.AddLine("}");
        }
        w.Unindent();
        w.AddLine("}");
        w.Unindent();
        w.AddLine("}");
        w.AddEmpty(2);
        // The same conditions as the comment block above the texture are reused here. Each warned
        // colour also gets a note, and the second note carries the documentation address.
        if (fallback && nr != 16) {
            w.AddNote(Fill(TextOfKeyOr("PovExpUnknownMatHint",
                                       "There is no material information for color number %1; the \"unknown color\" "
                                       "defaults were used."),
                           {std::to_string(nr)}));
            w.AddNote(Fill(TextOfKeyOr("SeeWebsiteForMoreInfo", "See %1 for more information."), {kMaterialDocsAddress}),
                      true);
        } else if (m.isAuto) {
            w.AddNote(Fill(TextOfKeyOr("PovExpCalcMatHint", "Color number %1 has a calculated material."),
                           {std::to_string(nr)}));
            w.AddNote(Fill(TextOfKeyOr("SeeWebsiteForMoreInfo", "See %1 for more information."), {kMaterialDocsAddress}),
                      true);
        }
    }
    w.AddBanner('-', "Default (used for everything ending up beeing rendered while still having 16 or 24 as color number).",
                0);
    w.AddLine("#default {");
    w.Indent();
    // Anything that keeps colour 16 or 24 is drawn with this default. That works because parts
    // leave those faces out of their texture list, and models write no texture for colour 16.
    w.AddLine(PovTexture(o_->colorPrefix, 16));
    w.Unindent();
    w.AddLine("}");
    w.AddEmpty(2);
}

// All parts are written before all models. Within each group the contents order is kept, so a
// model always follows the parts and models it refers to.
void TPovrayScript::WriteLDraw(TPovLineWriter& w) const {
    Logger().Add(llInfo, "Generating LDraw objects.");
    auto original = [&](const TLDContent& c) {
        w.AddComment("Original filename: \"" + c.FolderText() + c.Name() + "\"");
        w.AddEmpty();
    };
    auto headerBlock = [&](const TLDContent& c) {
        if (c.HeaderComments().empty()) return;
        w.AddComment("First comment block from \"" + c.Name() + "\":");
        for (const std::string& line : c.HeaderComments())
            w.AddComment(line);
        w.AddEmpty();
    };
    w.AddBanner('=', "LDraw parts", 1);
    for (TLDContent* c : contents) {
        if (!c->IsPart()) continue;
        w.AddBanner('-', "Part \"" + Identifier(c) + "\"", 0);
        original(*c);
        w.AddComment("ALL VECTOR AND MATRIX INFORMATION REMAIN COPYRIGHTED BY THEIR ORIGINAL LDRAW FILE AUTHORS!");
        w.AddEmpty();
        // The header comments of the part and of every file below it, each once.
        std::unordered_set<const TLDContent*> seen;
        // The walk follows a part's own sub-files through its references. These are not in the
        // contents list, yet their header comments still belong to the part. The seen set stops
        // both repeats and cycles.
        std::function<void(const TLDContent&)> headers = [&](const TLDContent& x) {
            if (!seen.insert(&x).second) return;
            headerBlock(x);
            for (const LDRefRec& r : x.References())
                if (r.content) headers(*r.content);
        };
        headers(*c);
        WritePart(w, *c);
        w.AddEmpty();
    }
    w.AddEmpty();
    w.AddBanner('=', "LDraw models", 1);
    for (TLDContent* c : contents) {
        if (c->IsPart()) continue;
        w.AddBanner('-', "Model \"" + Identifier(c) + "\"", 0);
        original(*c);
        headerBlock(*c);
        WriteModel(w, *c);
        w.AddEmpty();
    }
    w.AddEmpty();
}

// Declares the part as a mesh2. It writes the vertices, then an optional texture list of the
// part's own colours, then the faces with a texture index on each face that has its own colour.
void TPovrayScript::WritePart(TPovLineWriter& w, TLDContent& part) const {
    const TLDOptimisedData& d = part.OptimisedData();
    w.AddLine("#declare " + Identifier(&part) + " = mesh2 {");
    w.Indent();
    // Vertices, the coordinates right-aligned in one width.
    w.AddLine("vertex_vectors {");
    w.Indent();
    w.AddLine(std::to_string(d.vertices.size()));
    // The column width is the longest truncated coordinate text plus 5. This lines up the
    // coordinates of every vertex in columns.
    int width = 1;
    for (const TVec3& v : d.vertices)
        for (float x : {v.x, v.y, v.z})
            width = std::max(width, static_cast<int>(TruncText(x).size()));
    width += 5;
    {
        // The number of vertices per line is the space left after indentation divided by the width
        // of one vertex, but never less than one. Example: with 120 columns of room and a width of
        // 10, 120 / (3*10 + 8) gives 3 vertices per line.
        const int perLine = std::max(1, (kPovColumns - static_cast<int>(w.indentation.size())) / (3 * width + 8));
        std::string line;
        for (size_t i = 0; i < d.vertices.size(); ++i) {
            const TVec3& v = d.vertices[i];
            line += "<" + AlignRight(PovReal(v.x), width) + ", " + AlignRight(PovReal(v.y), width) + ", " +
                    AlignRight(PovReal(v.z), width) + ">";
            // Every vertex except the last is followed by a separator, including the last vertex
            // on a full line.
            if (i + 1 < d.vertices.size()) line += ", ";
            if ((i + 1) % static_cast<size_t>(perLine) == 0) {
                w.AddLine(line);
                line.clear();
            }
        }
        if (!line.empty()) w.AddLine(line);
    }
    w.Unindent();
    w.AddLine("}");
    // The texture list: the batch colours other than 16 and 24, in batch order.
    std::vector<TLDBatch> batches;
    for (const auto& record : d.batches)
        batches.push_back(UnpackBatch(record));
    std::vector<int32_t> textures;
    // Each colour enters the list only once, in the order it first appears. A face's texture index
    // is its colour's position in this list, so the list order and the indices must agree.
    for (const TLDBatch& b : batches)
        if (b.colour != 16 && b.colour != 24 && std::find(textures.begin(), textures.end(), b.colour) == textures.end())
            textures.push_back(b.colour);
    if (!textures.empty()) {
        w.AddEmpty();
        w.AddLine("texture_list {");
        w.Indent();
        w.AddLine(std::to_string(textures.size()));
        for (size_t i = 0; i < textures.size(); ++i)
            w.AddLine(PovTexture(o_->colorPrefix, static_cast<uint32_t>(textures[i])) +
                      (i + 1 < textures.size() ? "," : ""));
        w.Unindent();
        w.AddLine("}");
        w.AddEmpty();
    }
    // Faces: triangles, then quads split into two, batch after batch.
    const size_t T = d.triIndices.size(), Q = d.quadIndices.size();
    w.AddLine("face_indices {");
    w.Indent();
    // Each quad is split into two triangles, so the face count is the number of triangles plus
    // twice the number of quads. Example: 9 triangle indices and 8 quad indices give 3 + 4 = 7
    // faces.
    w.AddLine(std::to_string(T / 3 + (Q / 4) * 2));
    // wi and wt are the digit widths of the largest face index and the largest texture index. They
    // keep the face columns aligned.
    const int wi = DigitCount(static_cast<int64_t>(T + Q) - 1);
    const int wt = DigitCount(static_cast<int64_t>(textures.size()) - 1);
    const int room = kPovColumns - static_cast<int>(w.indentation.size());
    // With a texture list, each face is wider because of its added index, so fewer faces fit on a
    // line.
    const int perLine = std::max(1, textures.empty() ? room / (3 * wi + 8) : room / (3 * wi + wt + 10));
    std::string line;
    int onLine = 0;
    // Trailing blanks are trimmed before a line is written. The ", " added at a line break
    // therefore ends the line as a plain comma.
    auto flush = [&] {
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        w.AddLine(line);
        line.clear();
        onLine = 0;
    };
    bool firstFace = true;
    auto face = [&](uint32_t a, uint32_t b, uint32_t c, int32_t colour) {
        if (!firstFace) line += ", ";
        firstFace = false;
        line += "<" + AlignRight(std::to_string(a), wi) + ", " + AlignRight(std::to_string(b), wi) + ", " +
                AlignRight(std::to_string(c), wi) + ">";
        if (!textures.empty()) {
            // Faces in colour 16 or 24 get no texture index. They get blanks of the same width
            // instead, so the columns of the following faces stay aligned.
            if (colour == 16 || colour == 24) {
                line += std::string(static_cast<size_t>(wt + 2), ' ');
            } else {
                const auto index = std::find(textures.begin(), textures.end(), colour) - textures.begin();
                line += ", " + AlignRight(std::to_string(index), wt);
            }
        }
        // When the line is full, the separator to the next face is added here. firstFace is reset
        // so that the next line does not start with one.
        if (++onLine == perLine) {
            line += ", ";
            flush();
            firstFace = true;
        }
    };
    for (const TLDBatch& b : batches) {
        for (int32_t t = 0; t < b.triCount; ++t) {
            const size_t k = static_cast<size_t>(b.triStart + t) * 3;
            // A triangle whose indices would run past the end of the index array is skipped.
            // Skipping it leaves the face count above unchanged.
            if (k + 2 < T) face(d.triIndices[k], d.triIndices[k + 1], d.triIndices[k + 2], b.colour);
        }
        for (int32_t q = 0; q < b.quadCount; ++q) {
            const size_t k = static_cast<size_t>(b.quadStart + q) * 4;
            // A quad whose four indices do not all lie inside the array is skipped.
            if (k + 3 >= Q) continue;
            const uint32_t a = d.quadIndices[k], bb = d.quadIndices[k + 1], c = d.quadIndices[k + 2],
                           e = d.quadIndices[k + 3];
            face(a, bb, c, b.colour);
            // The quad a, b, c, e is split along its a–c diagonal. Example: indices 0, 1, 2, 3
            // give <0, 1, 2> and <2, 3, 0>.
            face(c, e, a, b.colour);
        }
    }
    if (!line.empty()) flush();
    // The last full line ends with ", ": drop it, POV-Ray takes no separator after the last face.
    if (!w.lines.empty()) {
        std::string& last = w.lines.back();
        while (!last.empty() && (last.back() == ' ' || last.back() == ','))
            last.pop_back();
    }
    w.Unindent();
    w.AddLine("}");
    w.Unindent();
    w.AddLine("}");
}

// A model becomes a union of objects, each one a referenced content placed by its matrix.
// References without an identifier are dropped.
void TPovrayScript::WriteModel(TPovLineWriter& w, const TLDContent& model) const {
    std::vector<const LDRefRec*> refs;
    for (const LDRefRec& r : model.References())
        if (!Identifier(r.content).empty()) refs.push_back(&r);
    // A union needs at least two members. With a single reference the declaration is just that one
    // object block.
    const bool isUnion = refs.size() >= 2;
    w.AddLine("#declare " + Identifier(&model) + " = " + (isUnion ? "union {" : ""));
    w.Indent();
    for (const LDRefRec* r : refs) {
        w.AddLine("object {");
        w.Indent();
        w.AddLine(Identifier(r->content));
        w.AddLine("matrix " + PovMatrix(r->matrix));
        // Colour 16 gets no texture line. The reference then keeps the colours of its own
        // geometry, and the #default covers the rest.
        if (r->colour != 16) w.AddLine(PovTexture(o_->colorPrefix, static_cast<uint32_t>(r->colour)));
        w.Unindent();
        w.AddLine("}");
    }
    w.Unindent();
    if (isUnion) w.AddLine("}");
}

void TPovrayScript::WriteGlobalSettings(TPovLineWriter& w) const {
    Logger().Add(llInfo, "Generating global settings.");
    w.AddBanner('=', "Global settings", 0);
    w.AddLine("global_settings {");
    w.Indent();
    w.AddLine("ambient_light rgb lightMul*" + frames.AmbientTerm());
    w.AddLine("assumed_gamma " + PovReal(o_->assumedGamma));
    w.AddLine("max_trace_level " + std::to_string(o_->maxTrace));
    // max_intersections is written inside a version test, so POV-Ray 3.7 and later never see it.
    w.AddLine("#if (version<3.7)");
    w.Indent();
    w.AddLine("max_intersections " + std::to_string(o_->maxInter));
    w.Unindent();
    w.AddLine("#end");
    w.AddLine("");
    w.AddLine("#if (enableRadiosity)");
    w.Indent();
    w.AddLine("radiosity {");
    w.Indent();
    w.AddLine("brightness " + PovReal(o_->radBrightness));
    w.AddLine("media " + PovSwitch(o_->radMedia));
    w.AddLine("always_sample " + PovSwitch(o_->radAlwaysSample));
    // max_sample is written only when sample limiting is switched on in the options.
    if (o_->radLimitSample) w.AddLine("max_sample " + PovReal(o_->radMaxSample));
    // POV-Ray 3.7 takes a recursion limit of 1 to 20 only.
    w.AddLine("recursion_limit " + std::to_string(std::clamp(o_->radRecLimit, 1, 20)));
    w.Unindent();
    w.AddLine("}");
    w.Unindent();
    w.AddLine("#end");
    w.Unindent();
    w.AddLine("}");
    w.AddEmpty(2);
}

} // namespace qv::exporter
