// The writers of the frame-dependent sections: the Data arrays with their macros, the spring macro, and
// the Characters, Lights and Cameras sections.

#include "export/povray_frames.h"

#include "anim/cameras.h"
#include "anim/lights.h"
#include "app/log.h"

#include <algorithm>
#include <limits>

namespace qv::exporter {

namespace {

// Builds a macro call from the macro name and a series row, e.g. getInt(3). A row of -1 is written
// unchanged as getInt(-1), so callers only pass rows that sampling assigned.
std::string Call(const char* macro, int row) {
    return std::string(macro) + "(" + std::to_string(row) + ")";
}

// Writes all 12 values of a pool matrix, comma-separated inside angle brackets. This is the
// literal form that follows the `matrix` keyword in static output, where no macro lookup is used.
std::string MatrixText(const TPovMatrix& m) {
    std::string s = "<";
    for (size_t i = 0; i < 12; ++i)
        s += (i ? ", " : "") + PovReal(m[i]);
    return s + ">";
}

std::string PoolVectorText(const TPovVec& v) {
    return PovVector(v[0], v[1], v[2]);
}

// Appends each text straight to w.lines without the writer's indentation, so macro bodies always
// start at column 0 whatever the current indent.
void Lines(TPovLineWriter& w, std::initializer_list<const char*> lines) {
    for (const char* l : lines)
        w.lines.emplace_back(l);
}

// Macros are written at indentation 0, each followed by two empty lines.
void MatrixMacro(TPovLineWriter& w) {
    // The macro reads the script's frameNr and looks up the pool index for this series and frame
    // in matrixIndices. It then expands the 12 entries of that row of matrices, so both arrays
    // must be declared before the macro is used.
    Lines(w, {"#macro getMatrix(indicesRow)", "  #local index=matrixIndices[indicesRow][frameNr];", "", "  matrix <",
              "   matrices[index][0], matrices[index][1], matrices[index][2],",
              "   matrices[index][3], matrices[index][4], matrices[index][5],",
              "   matrices[index][6], matrices[index][7], matrices[index][8],",
              "   matrices[index][9], matrices[index][10], matrices[index][11]", "  >", "#end", "", ""});
}

void VectorMacro(TPovLineWriter& w) {
    // Same lookup scheme as getMatrix, but through vectorIndices into the three-column vectors
    // array.
    Lines(w, {"#macro getVector(indicesRow)", "  #local index=vectorIndices[indicesRow][frameNr];", "", "  <",
              "   vectors[index][0],", "   vectors[index][1],", "   vectors[index][2]", "  >", "#end", "", ""});
}

void ColourMacro(TPovLineWriter& w) {
    // Same lookup scheme through colorIndices into colors; the result is a bare <r, g, b> that
    // callers prefix with `color rgb` or use as they need.
    Lines(w, {"#macro getColorRGB(indicesRow)", "  #local index=colorIndices[indicesRow][frameNr];", "", "  <",
              "   colors[index][0],", "   colors[index][1],", "   colors[index][2]", "  >", "#end", "", ""});
}

void NumberMacro(TPovLineWriter& w) {
    // A single indexed lookup: numberIndices gives the position in the one-dimensional numbers
    // pool.
    Lines(w, {"#macro getNumber(indicesRow)", "  numbers[numberIndices[indicesRow][frameNr]]", "#end", "", ""});
}

void IntMacro(TPovLineWriter& w) {
    // There is no pool for ints: the ints array holds the per-frame values themselves, indexed by
    // row and frame.
    Lines(w, {"#macro getInt(indicesRow)", "  ints[indicesRow][frameNr]", "#end", "", ""});
}

// An index array: one row per series, values right-aligned in `width`, long rows continued on lines
// that start with one blank.
void IndexArray(TPovLineWriter& w, const std::string& name, const std::vector<const std::vector<int>*>& rows,
                int width) {
    // The second dimension is frameCnt, declared elsewhere in the script, so each series row is
    // expected to hold one value per exported frame.
    w.AddLine("#declare " + name + "=array[" + std::to_string(rows.size()) + "][frameCnt] {");
    w.Indent();
    // Counts how many values fit on a line: the columns left after indentation, divided by the
    // value width plus two for ", ". With 80 columns left and width 3, that is 80 / 5 = 16 values.
    // The floor of 1 keeps the modulo below from dividing by zero.
    const int perLine = std::max(1, (kPovColumns - static_cast<int>(w.indentation.size())) / (width + 2));
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::vector<int>& values = *rows[r];
        std::string line = "{";
        for (size_t i = 0; i < values.size(); ++i) {
            line += AlignRight(std::to_string(values[i]), width);
            if (i + 1 < values.size()) {
                line += ", ";
                // A break comes only after a value that has a comma, so the last value never
                // leaves an empty continuation. The continuation starts with one blank so its
                // values line up under those after "{".
                if ((i + 1) % static_cast<size_t>(perLine) == 0) {
                    w.AddLine(line);
                    line = " ";
                }
            }
        }
        // Rows are separated by commas except after the last one, as POV-Ray's array initializer
        // syntax requires.
        line += r + 1 < rows.size() ? "}," : "}";
        w.AddLine(line);
    }
    w.Unindent();
    w.AddLine("}");
    w.AddEmpty(2);
}

// Entries of `per` values each ("{a, b, c}"), separated by ", ", `perLine` entries to a line.
template <class Entry>
void EntryArray(TPovLineWriter& w, const std::vector<Entry>& entries, size_t per, int width) {
    // Estimates the characters per entry as `per` values of `width` plus a fixed allowance for
    // braces and separators. It then fits as many entries as the remaining columns allow, at least
    // one.
    const int perLine =
        std::max(1, (kPovColumns - static_cast<int>(w.indentation.size())) / (static_cast<int>(per) * width + 6));
    std::string line;
    for (size_t i = 0; i < entries.size(); ++i) {
        line += "{";
        for (size_t k = 0; k < per; ++k)
            line += (k ? ", " : "") + AlignRight(PovReal(entries[i][k]), width);
        line += "}";
        if (i + 1 < entries.size()) {
            line += ", ";
            if ((i + 1) % static_cast<size_t>(perLine) == 0) {
                w.AddLine(line);
                line.clear();
            }
        }
    }
    // Flushes the unfinished last line. An empty entry list writes nothing.
    if (!line.empty()) w.AddLine(line);
}

struct TRange {
    // Starts inverted so the first Add sets both bounds. Width falls back to 6 when nothing was
    // added, which is when lo is still greater than hi.
    double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
    void Add(double v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    int Width() const { return lo > hi ? 6 : RealColumnWidth(lo, hi); }
};

// The width is the digit count of the largest index, poolSize - 1. For 100 entries that is the
// digit count of 99. An empty pool is treated as index 0.
int IndexWidth(size_t poolSize) {
    return DigitCount(static_cast<int64_t>(poolSize) - 1 < 0 ? 0 : static_cast<int64_t>(poolSize) - 1);
}

} // namespace

// Declares the Data section. For each kind, it writes the pool of unique values, then an index
// array with one row per series, then the lookup macro. A kind whose pool is empty is skipped
// entirely, so no macro of that kind is declared.
void TPovFrameData::WriteData(TPovLineWriter& w) const {
    Logger().Add(llInfo, "Generating frame depended array declarations.");
    w.AddBanner('=', "Data", 1);
    // The rows of each kind in row order.
    std::vector<const std::vector<int>*> matrixRowsList(static_cast<size_t>(matrixRows)),
        vectorRowsList(static_cast<size_t>(vectorRows)), colourRowsList(static_cast<size_t>(colourRows)),
        numberRowsList(static_cast<size_t>(numberRows)), intRowsList(static_cast<size_t>(intRows));
    // Places a series at its assigned row. A row of -1, meaning the record has no series of this
    // kind, and any row outside the counted range are ignored.
    auto put = [](std::vector<const std::vector<int>*>& list, int row, const std::vector<int>& values) {
        if (row >= 0 && row < static_cast<int>(list.size())) list[static_cast<size_t>(row)] = &values;
    };
    for (const TPovCharacterRecord& c : characters) {
        for (const TPovPartRecord& p : c.parts) {
            put(matrixRowsList, p.matrixRow, p.matrices);
            put(intRowsList, p.intRow, p.visible);
        }
        for (const TPovSpringRecord& s : c.springs) {
            put(matrixRowsList, s.matrixRow, s.matrices);
            put(intRowsList, s.intRow, s.visible);
            put(numberRowsList, s.numberRow, s.lengths);
        }
    }
    put(colourRowsList, ambientRow, ambient);
    for (const TPovLightRecord& l : lights) {
        put(intRowsList, l.intRow, l.active);
        put(vectorRowsList, l.positionRow, l.positions);
        put(vectorRowsList, l.pointAtRow, l.pointAts);
        put(colourRowsList, l.colourRow, l.colours);
        put(numberRowsList, l.numberRow, l.radii);
        put(vectorRowsList, l.widthRow, l.widths);
        put(vectorRowsList, l.heightRow, l.heights);
    }
    put(intRowsList, currentCameraRow, currentCamera);
    for (const TPovCameraRecord& c : cameras) {
        put(vectorRowsList, c.locationRow, c.locations);
        put(vectorRowsList, c.lookAtRow, c.lookAts);
        put(vectorRowsList, c.skyRow, c.skies);
    }
    // Rows that no record claimed point to an empty vector. The loops below can then dereference
    // every entry without null checks.
    static const std::vector<int> kNone;
    for (auto* list : {&matrixRowsList, &vectorRowsList, &colourRowsList, &numberRowsList, &intRowsList})
        for (const std::vector<int>*& row : *list)
            if (!row) row = &kNone;

    if (!pools.Matrices().empty()) {
        TRange range;
        range.Add(0); // the fourth column of every matrix
        for (const TPovMatrix& m : pools.Matrices())
            for (double v : m)
                range.Add(v);
        // A single width for all 12 columns of every matrix keeps the columns aligned across
        // lines.
        const int width = range.Width();
        w.AddBanner('-', "Matrix array (Stores all unique frame dependend matrices)", 0);
        w.AddLine("#declare matrices=array[" + std::to_string(pools.Matrices().size()) + "][12] {");
        w.Indent();
        // Each matrix takes exactly one line; unlike vectors and colours, they are not packed
        // several to a line.
        for (size_t i = 0; i < pools.Matrices().size(); ++i) {
            std::string line = "{";
            for (size_t k = 0; k < 12; ++k)
                line += (k ? ", " : "") + AlignRight(PovReal(pools.Matrices()[i][k]), width);
            w.AddLine(line + (i + 1 < pools.Matrices().size() ? "}," : "}"));
        }
        w.Unindent();
        w.AddLine("}");
        w.AddEmpty(2);
        w.AddBanner('-', "Matrix index array (Used to acces the frame dependend matrix values)", 0);
        IndexArray(w, "matrixIndices", matrixRowsList, IndexWidth(pools.Matrices().size()));
        w.AddBanner('-', "Matrix macro", 0);
        MatrixMacro(w);
    }
    if (!pools.Vectors().empty()) {
        TRange range;
        for (const TPovVec& v : pools.Vectors())
            for (float x : v)
                range.Add(x);
        w.AddBanner('-', "Vector array (Stores all unique frame dependend vectors)", 0);
        w.AddLine("#declare vectors=array[" + std::to_string(pools.Vectors().size()) + "][3] {");
        w.Indent();
        // Vectors and colours use the same width for all three components of every entry, computed
        // from the pool's overall range.
        EntryArray(w, pools.Vectors(), 3, range.Width());
        w.Unindent();
        w.AddLine("}");
        w.AddEmpty(2);
        w.AddBanner('-', "Vector index array (Used to acces the frame dependend vector values)", 0);
        IndexArray(w, "vectorIndices", vectorRowsList, IndexWidth(pools.Vectors().size()));
        w.AddBanner('-', "Vector macro", 0);
        VectorMacro(w);
    }
    if (!pools.Colours().empty()) {
        TRange range;
        for (const TPovColour& c : pools.Colours())
            for (float x : c)
                range.Add(x);
        w.AddBanner('-', "Color array (Stores all unique frame dependend RGB values)", 0);
        w.AddLine("#declare colors=array[" + std::to_string(pools.Colours().size()) + "][3] {");
        w.Indent();
        EntryArray(w, pools.Colours(), 3, range.Width());
        w.Unindent();
        w.AddLine("}");
        w.AddEmpty(2);
        w.AddBanner('-', "Color index array (Used to acces the frame dependend RGB and RGB values)", 0);
        IndexArray(w, "colorIndices", colourRowsList, IndexWidth(pools.Colours().size()));
        w.AddBanner('-', "Color macro", 0);
        ColourMacro(w);
    }
    if (!pools.Numbers().empty()) {
        TRange range;
        for (double v : pools.Numbers())
            range.Add(v);
        const int width = range.Width();
        w.AddBanner('-', "Numbers array (Stores all unique frame dependend numbers)", 0);
        w.AddLine("#declare numbers=array[" + std::to_string(pools.Numbers().size()) + "] {");
        w.Indent();
        // Numbers are packed with the same per-line rule as IndexArray: the remaining columns
        // divided by the width plus ", ".
        const int perLine = std::max(1, (kPovColumns - static_cast<int>(w.indentation.size())) / (width + 2));
        std::string line;
        for (size_t i = 0; i < pools.Numbers().size(); ++i) {
            line += AlignRight(PovReal(pools.Numbers()[i]), width);
            if (i + 1 < pools.Numbers().size()) {
                line += ", ";
                if ((i + 1) % static_cast<size_t>(perLine) == 0) {
                    w.AddLine(line);
                    line.clear();
                }
            }
        }
        if (!line.empty()) w.AddLine(line);
        w.Unindent();
        w.AddLine("}");
        w.AddEmpty(2);
        w.AddBanner('-', "Number index array (Used to acces the frame dependend number values)", 0);
        IndexArray(w, "numberIndices", numberRowsList, IndexWidth(pools.Numbers().size()));
        w.AddBanner('-', "Number macro", 0);
        NumberMacro(w);
    }
    // The ints section depends on the row count rather than a pool, because the values are written
    // directly.
    if (intRows > 0) {
        // The width is the longest decimal text of any value, at least 1. Values 0, 1 and 12 give
        // width 2, and so does -1.
        int width = 1;
        for (const std::vector<int>* row : intRowsList)
            for (int v : *row)
                width = std::max(width, static_cast<int>(std::to_string(v).size()));
        w.AddBanner('-',
                    "Int array (used to control object visibility, light activity and the current camera depending "
                    "on the current frame)",
                    0);
        IndexArray(w, "ints", intRowsList, width);
        w.AddBanner('-', "Int macro", 0);
        IntMacro(w);
    }
}

// Declares springMacro, which builds a coil from spheres joined by cylinders, springRes points per
// winding, with springRes declared elsewhere in the script. The first startWin windings are packed
// one wire thickness apart, and the free middle windings are stretched so the coil reaches
// `length`. The last endWin windings are packed again. The divisions rely on the parameters
// written by SpringParams.
void TPovFrameData::WriteSpringMacro(TPovLineWriter& w) {
    w.AddBanner('-', "Spring macro", 0);
    Lines(w, {"#macro springMacro(diam, wireThick, totWin, startWin, endWin, length)",
              "  union {",
              "    #local wireR=wireThick/2;",
              "    #local tubeR=diam/2+wireR;",
              "",
              "    #local pntCnt=totWin*springRes;",
              "",
              "    #local wireMidOfs=startWin*springRes;",
              "    #local wireEndOfs=(totWin-endWin)*springRes;",
              "",
              "    #local startYStep=startWin*wireThick/wireMidOfs;",
              "",
              "    #local midYOfs=startWin*wireThick;",
              "    #local midYStep=(length-(startWin+endWin+1)*wireThick)/((totWin-startWin-endWin)*springRes);",
              "",
              "    #local endYOfs=length-(endWin+1)*wireThick;",
              "    #local endYStep=((endWin+1)*wireThick)/((endWin+1)*springRes);",
              "",
              "    #local prevP=<0, wireR, tubeR>;",
              "    sphere {prevP, wireR}",
              "",
              "    #local pnt=1;",
              "    #while (pnt<=pntCnt)",
              "      #switch (pnt)",
              "        #range (0, wireMidOfs-1)",
              "          #local yOfs=pnt*startYStep;",
              "        #break",
              "",
              "        #range (wireMidOfs, wireEndOfs-1)",
              "          #local yOfs=midYOfs+(pnt-wireMidOfs)*midYStep;",
              "        #break",
              "",
              "        #else",
              "          #local yOfs=endYOfs+(pnt-wireEndOfs)*endYStep;",
              "        #break",
              "      #end",
              "",
              "      #local P=vrotate(<0, wireR+yOfs, tubeR>, <0, pnt/springRes*360, 0>);",
              "",
              "      sphere {P, wireR}",
              "      cylinder {prevP, P, wireR}",
              "      #local prevP=P;",
              "",
              "      #local pnt=pnt+1;",
              "    #end",
              "  }",
              "#end"});
    w.AddEmpty(2);
}

// `identifier` maps a part's content to its declared object name; an empty name skips the part.
// `prefix` is the colour prefix used to name the spring textures. Dynamic output wraps each object
// in a per-frame visibility test and placement macro. Static output writes the first sampled frame
// literally, turning hidden objects into comment lines with commentPrefix.
void TPovFrameData::WriteCharacters(TPovLineWriter& w, const std::string& prefix,
                                    const std::function<std::string(const TLDContent*)>& identifier) const {
    Logger().Add(llInfo, "Generating character definitions.");
    w.AddBanner('=', "Characters", 1);
    const auto& m = pools.Matrices();
    for (const TPovCharacterRecord& c : characters) {
        w.AddBanner('-', "Character \"" + c.name + "\"", 0);
        for (const TPovPartRecord& p : c.parts) {
            const std::string id = identifier(p.content);
            if (id.empty() || p.matrices.empty()) continue; // nothing to render (no geometry)
            if (dynamic) {
                w.AddLine("#if (" + Call("getInt", p.intRow) + ")");
                w.Indent();
                w.AddLine("object {" + id + " " + Call("getMatrix", p.matrixRow) + "}");
                w.Unindent();
                w.AddLine("#end");
                w.AddEmpty();
            } else {
                // Static form uses sample 0 only: the pool matrix of the first frame and its
                // visibility flag.
                w.AddLine((p.visible[0] ? "" : w.commentPrefix) + "object {" + id + " matrix " +
                          MatrixText(m[static_cast<size_t>(p.matrices[0])]) + "}");
            }
        }
        for (const TPovSpringRecord& s : c.springs) {
            if (s.matrices.empty()) continue;
            // The texture is named from the colour prefix and the wire colour. These are the
            // colours SpringColours reports, so they are declared with the materials.
            const std::string texture = PovTexture(prefix, s.wireColour);
            if (dynamic) {
                w.AddLine("#if (" + Call("getInt", s.intRow) + ")");
                w.Indent();
                // s.params supplies the first five macro arguments. The sixth, the spring length,
                // is looked up per frame with getNumber.
                w.AddLine("object {springMacro(" + s.params + ", " + Call("getNumber", s.numberRow) + ") " +
                          Call("getMatrix", s.matrixRow) + " " + texture + "}");
                w.Unindent();
                w.AddLine("#end");
                w.AddEmpty();
            } else {
                w.AddLine((s.visible[0] ? "" : w.commentPrefix) + "object {springMacro(" + s.params + ", " +
                          PovReal(pools.Numbers()[static_cast<size_t>(s.lengths[0])]) + ") matrix " +
                          MatrixText(m[static_cast<size_t>(s.matrices[0])]) + " " + texture + "}");
            }
        }
        // Static objects have no empty line after each one, so an extra empty line separates
        // characters.
        if (!dynamic) w.AddEmpty();
        w.AddEmpty();
    }
    // With no characters, two empty lines keep the gap before the next section.
    if (characters.empty()) w.AddEmpty(2);
}

// Dynamic form returns a getVector call for the series row. Static form prints the vector sampled
// for the first frame.
std::string TPovFrameData::VectorText(int row, const std::vector<int>& values) const {
    if (dynamic) return Call("getVector", row);
    return PoolVectorText(pools.Vectors()[static_cast<size_t>(values[0])]);
}

std::string TPovFrameData::ColourText(int row, const std::vector<int>& values) const {
    if (dynamic) return Call("getColorRGB", row);
    const TPovColour& c = pools.Colours()[static_cast<size_t>(values[0])];
    return PovVector(c[0], c[1], c[2]);
}

void TPovFrameData::WriteLights(TPovLineWriter& w) const {
    Logger().Add(llInfo, "Generating light definitions.");
    w.AddBanner('=', "Lights", 1);
    for (const TPovLightRecord& r : lights) {
        TLight& l = *r.light;
        w.AddBanner('-', "Light \"" + l.GetName() + "\"", 0);
        const bool inactive = !dynamic && !r.active.empty() && r.active[0] == 0;
        if (inactive) w.AddLine("/*");
        if (dynamic) {
            w.AddLine("#if (" + Call("getInt", r.intRow) + ")");
            w.Indent();
        }
        w.AddLine("light_source {");
        w.Indent();
        w.AddLine(VectorText(r.positionRow, r.positions));
        w.AddLine("color rgb lightMul*" + ColourText(r.colourRow, r.colours));
        w.AddLine(l.GetPovrayLightType());
        // pointAtRow is -1 for lights that sampling gave no point_at series, and then the line is
        // left out.
        if (r.pointAtRow >= 0) w.AddLine("point_at " + VectorText(r.pointAtRow, r.pointAts));
        const TPovrayLightData& pov = l.Povray();
        if (r.numberRow >= 0) {
            const std::string radius =
                dynamic ? Call("getNumber", r.numberRow) : PovReal(pools.Numbers()[static_cast<size_t>(r.radii[0])]);
            w.AddLine("radius  " + radius);
            // spot.falloff is a percentage beyond the radius: a value of 50 writes falloff
            // 1.5*radius, whether radius is a number or a getNumber call.
            w.AddLine("falloff " + PovReal(pov.spot.falloff / 100 + 1) + "*" + radius);
            w.AddLine("tightness " + PovReal(pov.spot.tightness));
        }
        if (r.widthRow >= 0) {
            // includeAreaLights is a switch declared elsewhere in the script, so area lights can
            // be turned off at render time without re-exporting.
            w.AddLine("#if (includeAreaLights)");
            w.Indent();
            w.AddLine("area_light " + VectorText(r.heightRow, r.heights) + " " + VectorText(r.widthRow, r.widths) +
                      " " + std::to_string(pov.area.widthDens) + " " + std::to_string(pov.area.heightDens));
            w.AddLine("adaptive " + std::to_string(pov.area.adaptiveLevel));
            if (pov.area.jitter) w.AddLine("jitter");
            if (pov.area.circular) w.AddLine("circular");
            if (pov.area.orient) w.AddLine("orient");
            w.Unindent();
            w.AddLine("#end");
        }
        if (pov.params.shadowless) w.AddLine("shadowless");
        if (pov.params.fadeOverDistance) {
            w.AddLine("fade_power " + PovReal(pov.params.fadePower));
            w.AddLine("fade_distance " + PovReal(pov.params.fadeDistance));
        }
        w.AddLine("media_attenuation " + PovSwitch(pov.params.mediaAttenuation));
        w.AddLine("media_interaction " + PovSwitch(pov.params.mediaInteraction));
        w.Unindent();
        w.AddLine("}");
        if (dynamic) {
            w.Unindent();
            w.AddLine("#end");
        }
        if (inactive) w.AddLine("*/");
        w.AddEmpty(2);
    }
    if (lights.empty()) w.AddEmpty(2);
}

void TPovFrameData::WriteCameras(TPovLineWriter& w) const {
    Logger().Add(llInfo, "Generating camera definitions.");
    // Writes one camera block. `comma` is true for every array entry except the last, since the
    // blocks are array initializers in dynamic form.
    auto block = [&](const TPovCameraRecord& c, bool comma) {
        w.AddLine("camera {");
        w.Indent();
        w.AddLine("perspective");
        // xFOV and aspectRatio are identifiers declared elsewhere in the script, so the camera
        // angle and proportions follow its constants.
        w.AddLine("angle xFOV");
        w.AddLine("");
        w.AddLine("up -y");
        w.AddLine("right aspectRatio*x");
        w.AddLine("");
        w.AddLine("location " + VectorText(c.locationRow, c.locations));
        w.AddLine("look_at " + VectorText(c.lookAtRow, c.lookAts));
        w.AddLine("sky " + VectorText(c.skyRow, c.skies));
        const TFocalBlur& blur = c.camera->FocalBlur();
        if (blur.enabled) {
            w.AddLine("");
            w.AddLine("aperture " + PovReal(blur.aperture));
            w.AddLine("blur_samples " + std::to_string(blur.blurSamples));
            w.AddLine("focal_point " + PovVector(blur.focalPoint.x, blur.focalPoint.y, blur.focalPoint.z));
            // Confidence is held as a percentage and written as a fraction: 90 becomes 0.9. The
            // variance is written as the expression 1/value.
            w.AddLine("confidence " + PovReal(blur.confidence / 100));
            w.AddLine("variance 1/" + PovReal(blur.variance));
        }
        w.Unindent();
        w.AddLine(comma ? "}," : "}");
    };
    // Dynamic form declares every camera in an array and picks one per frame:
    // getInt(currentCameraRow) yields the array index of that frame's camera. Static form writes
    // only the first camera record, and nothing when there is none.
    if (dynamic) {
        w.AddBanner('=', "Cameras", 1);
        if (cameras.empty()) {
            // POV-Ray refuses an empty array: without cameras its default camera is used.
            w.AddComment(" The animation has no cameras: POV-Ray's default camera is used.");
        } else {
            w.AddBanner('-', "Camera objects array", 0);
            w.AddLine("#declare cameras=array[" + std::to_string(cameras.size()) + "] {");
            w.Indent();
            for (size_t i = 0; i < cameras.size(); ++i)
                block(cameras[i], i + 1 < cameras.size());
            w.Unindent();
            w.AddLine("}");
            w.AddEmpty(2);
            w.AddBanner('-', "Camera", 0);
            w.AddLine("camera {cameras[" + Call("getInt", currentCameraRow) + "]}");
        }
    } else {
        w.AddBanner('=', "Camera", 0);
        if (!cameras.empty()) block(cameras[0], false);
    }
    w.AddEmpty(2);
}

// Returns the ambient colour for the global settings: a getColorRGB call in dynamic form,
// otherwise the colour sampled for the first frame.
std::string TPovFrameData::AmbientTerm() const {
    if (dynamic) return Call("getColorRGB", ambientRow);
    const TPovColour& c = pools.Colours()[static_cast<size_t>(ambient[0])];
    return PovVector(c[0], c[1], c[2]);
}

} // namespace qv::exporter
