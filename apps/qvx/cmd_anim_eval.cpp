// qvx anim eval: evaluates an animation of a package or project frame by frame, as the studio does when
// its current frame is set and the evaluation request is handled, and prints the elements' values.

#include "apps/qvx/anim_session.h"
#include "apps/qvx/qvx_commands.h"

#include "anim/ani_elements.h"
#include "anim/animation.h"
#include "foundation/numconv.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <ostream>

namespace qvx {

namespace {

struct TEvalOptions {
    std::string file, animation;
    bool haveFrames = false, bench = false;
    int32_t first = 0, last = -1;
    std::vector<std::string> elements;
};

// The shortest text that reads back as the same double; JSON has no NaN or infinity, so those are null.
std::string ExactNumber(double v) {
    if (!std::isfinite(v)) return "null";
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

int TakeOptions(TContext& ctx, TEvalOptions& o) {
    const std::vector<std::string>& a = ctx.args;
    for (size_t i = 0; i < a.size(); ++i) {
        const std::string& word = a[i];
        const bool hasValue = i + 1 < a.size();
        if (word == "--bench") {
            o.bench = true;
        } else if (word == "--animation" && hasValue) {
            o.animation = a[++i];
        } else if (word == "--element" && hasValue) {
            o.elements.push_back(a[++i]);
        } else if (word == "--frames" && hasValue) {
            if (!ParseFrames(a[++i], o.first, o.last))
                return ctx.Usage("--frames takes FIRST:LAST with 0 <= FIRST <= LAST");
            o.haveFrames = true;
        } else if (word.starts_with("--")) {
            return ctx.Usage("unknown option " + word);
        } else if (o.file.empty()) {
            o.file = word;
        } else {
            return ctx.Usage("one package or project file only");
        }
    }
    if (o.file.empty()) return ctx.Usage("a package (.qpk) or project (.qpj) file is needed");
    if (o.animation.empty()) return ctx.Usage("--animation NAME is needed");
    return -1;
}

struct TColumn {
    std::string path;
    qv::TAniElm* element;
    bool binary;
};

std::string ValueText(const TColumn& c) {
    if (c.binary) return static_cast<const qv::TAniElmBin*>(c.element)->Value() ? "true" : "false";
    return ExactNumber(static_cast<const qv::TAniElmAna*>(c.element)->Value());
}

int Bench(TContext& ctx, TAnimSession& session, int32_t first, int32_t last) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    int64_t frames = 0;
    double seconds = 0;
    do {
        for (int32_t f = first; f <= last; ++f)
            session.EvaluateFrame(f);
        frames += last - first + 1;
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    } while (seconds < 2.0);
    const double rate = static_cast<double>(frames) / seconds;
    if (ctx.json)
        ctx.out << "{\"animation\": " << JsonText(session.Animation().GetName()) << ", \"frames\": " << frames
                << ", \"seconds\": " << ExactNumber(seconds)
                << ", \"frames_per_second\": " << ExactNumber(rate) << "}\n";
    else
        ctx.out << qv::FloatToStrF(rate, 1) << " frames/s (" << frames << " frames in "
                << qv::FloatToStrF(seconds, 2) << " s)\n";
    return kOk;
}

} // namespace

int CmdAnimEval(TContext& ctx) {
    TEvalOptions o;
    if (int rc = TakeOptions(ctx, o); rc >= 0) return rc;
    TAnimSession session;
    if (int rc = session.Open(ctx, o.file, o.animation); rc >= 0) return rc;
    qv::TAnimation& animation = session.Animation();
    const int32_t frameCount = session.FrameCount();
    if (!o.haveFrames) {
        o.first = 0;
        o.last = frameCount - 1;
    } else if (o.last >= frameCount) {
        return ctx.Fail("frames " + std::to_string(o.first) + ":" + std::to_string(o.last) +
                        " are outside the animation's frames 0:" + std::to_string(frameCount - 1));
    }

    std::vector<TColumn> columns;
    qv::TElementRegistry& registry = animation.Elements();
    if (o.elements.empty()) {
        for (const auto& e : registry.Analogue())
            columns.push_back({e.element->GetPath(), e.element, false});
        for (const auto& e : registry.Binary())
            columns.push_back({e.element->GetPath(), e.element, true});
    }
    for (const std::string& path : o.elements) {
        qv::TAniElm* element = registry.FindElement(path);
        if (!element) return ctx.Fail("unknown element path \"" + path + "\"");
        columns.push_back({path, element, dynamic_cast<qv::TAniElmBin*>(element) != nullptr});
    }
    if (o.bench)
        return o.first <= o.last ? Bench(ctx, session, o.first, o.last)
                                 : ctx.Fail("the animation has no frames to evaluate");

    const int32_t fps = session.Fps();
    if (ctx.json) {
        ctx.out << "{\"animation\": " << JsonText(animation.GetName()) << ", \"fps\": " << fps
                << ", \"frame_count\": " << frameCount << ", \"elements\": [";
        for (size_t i = 0; i < columns.size(); ++i)
            ctx.out << (i ? ", " : "") << JsonText(columns[i].path);
        ctx.out << "], \"frames\": [";
        for (int32_t f = o.first; f <= o.last; ++f) {
            const double ms = session.EvaluateFrame(f);
            ctx.out << (f > o.first ? ", " : "") << "{\"frame\": " << f << ", \"time\": " << ExactNumber(ms)
                    << ", \"values\": [";
            for (size_t i = 0; i < columns.size(); ++i)
                ctx.out << (i ? ", " : "") << ValueText(columns[i]);
            ctx.out << "]}";
        }
        ctx.out << "]}\n";
        return kOk;
    }
    ctx.out << "animation \"" << animation.GetName() << "\": " << fps << " fps, " << frameCount
            << " frames\nframe\ttime";
    for (const TColumn& c : columns)
        ctx.out << '\t' << c.path;
    ctx.out << '\n';
    for (int32_t f = o.first; f <= o.last; ++f) {
        const double ms = session.EvaluateFrame(f);
        ctx.out << f << '\t' << ExactNumber(ms);
        for (const TColumn& c : columns)
            ctx.out << '\t' << ValueText(c);
        ctx.out << '\n';
    }
    return kOk;
}

} // namespace qvx
