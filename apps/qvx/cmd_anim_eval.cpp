// qvx anim eval: evaluates an animation of a package or project frame by frame, as the studio does when
// its current frame is set and the evaluation request is handled, and prints the elements' values.

#include "apps/qvx/anim_session.h"
#include "apps/qvx/qvx_commands.h"
#include "apps/qvx/text_layout.h"

#include "anim/ani_elements.h"
#include "anim/animation.h"
#include "foundation/numconv.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <ostream>

namespace qvx {

namespace {

struct TEvalOptions {
    std::string file, animation;
    bool haveFrames = false, bench = false, all = false;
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
        } else if (word == "--all") {
            o.all = true;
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

// The column that names the output camera of each frame; no element path can be this (every path has a
// dot).
constexpr const char* kOutputCameraColumn = "outputCamera";

struct TColumn {
    std::string path;
    qv::TAniElm* element; // none: the output camera's name
    bool binary;
    qv::TAnimation* animation = nullptr;
};

std::string ValueText(const TColumn& c) {
    if (!c.element) {
        const qv::TCamera* camera = c.animation ? c.animation->CurrentOutputCamera() : nullptr;
        return camera ? JsonText(camera->GetName()) : "null";
    }
    if (c.binary) return static_cast<const qv::TAniElmBin*>(c.element)->Value() ? "true" : "false";
    return ExactNumber(static_cast<const qv::TAniElmAna*>(c.element)->Value());
}

// Evaluates the frames over and over for about two seconds; the clock is read after every frame, so a
// range of any length stops in time.
// The processor time this thread has used, in seconds.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int Bench(TContext& ctx, TAnimSession& session, int32_t first, int32_t last) {
    using Clock = std::chrono::steady_clock;
    constexpr double kBenchSeconds = 2.0;
    const auto start = Clock::now();
    const double cpuStart = ThreadCpuSeconds();
    int64_t frames = 0;
    double seconds = 0;
    for (int32_t f = first; seconds < kBenchSeconds; f = f < last ? f + 1 : first) {
        session.EvaluateFrame(f);
        ++frames;
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double rate = static_cast<double>(frames) / seconds;
    // On a machine shared with other work the wall-clock rate follows the load; the rate per second of
    // processor time spent evaluating does much less.
    const double cpuSeconds = ThreadCpuSeconds() - cpuStart;
    const double cpuRate = cpuSeconds > 0 ? static_cast<double>(frames) / cpuSeconds : 0.0;
    if (ctx.json)
        ctx.out << "{\"animation\": " << JsonText(session.Animation().GetName()) << ", \"frames\": " << frames
                << ", \"seconds\": " << ExactNumber(seconds)
                << ", \"frames_per_second\": " << ExactNumber(rate)
                << ", \"cpu_seconds\": " << ExactNumber(cpuSeconds)
                << ", \"frames_per_cpu_second\": " << ExactNumber(cpuRate) << "}\n";
    else
        ctx.out << qv::FloatToStrF(rate, 1) << " frames/s (" << frames << " frames in "
                << qv::FloatToStrF(seconds, 2) << " s; " << qv::FloatToStrF(cpuRate, 1)
                << " frames per second of processor time)\n";
    return kOk;
}

// How many of `cells`, from the first, fit into `width` columns when joined by tabs.
size_t CellsThatFit(const std::vector<std::string>& cells, size_t width) {
    size_t column = 0, count = 0;
    for (const std::string& cell : cells) {
        if (column + cell.size() > width) break;
        ++count;
        column = ((column + cell.size()) / 8 + 1) * 8;
    }
    return count;
}

// The frame, its time and the columns' values, evaluated.
std::vector<std::string> Row(TAnimSession& session, int32_t frame, const std::vector<TColumn>& columns) {
    const double ms = session.EvaluateFrame(frame);
    std::vector<std::string> cells{std::to_string(frame), ExactNumber(ms)};
    for (const TColumn& c : columns)
        cells.push_back(ValueText(c));
    return cells;
}

void PrintRow(std::ostream& out, const std::vector<std::string>& cells) {
    for (size_t i = 0; i < cells.size(); ++i)
        out << (i ? "\t" : "") << cells[i];
    out << '\n';
}

// The tab-separated table. With `fit` only the first columns that fit the terminal's width (80 when
// the output is no terminal) are shown, judged by the header and the first rows, and a note on stderr
// says how to choose others.
int PrintTable(TContext& ctx, TAnimSession& session, int32_t first, int32_t last,
               std::vector<TColumn> columns, bool fit) {
    constexpr int32_t kMeasuredRows = 1000;
    const size_t all = columns.size();
    const auto width = static_cast<size_t>(OutputWidth(ctx.out));
    std::vector<std::string> header{"frame", "time"};
    for (const TColumn& c : columns)
        header.push_back(c.path);
    std::vector<std::vector<std::string>> rows;
    if (fit) {
        // At least one element, however narrow the terminal.
        auto shown = [&](size_t cells) {
            return std::max<size_t>(std::min<size_t>(all, 1), cells > 2 ? cells - 2 : 0);
        };
        columns.resize(shown(CellsThatFit(header, width)));
        for (int32_t f = first; f <= last && f - first < kMeasuredRows; ++f)
            rows.push_back(Row(session, f, columns));
        size_t count = columns.size();
        for (const auto& row : rows)
            count = std::min(count, shown(CellsThatFit(row, width)));
        columns.resize(count);
        header.resize(count + 2);
        for (auto& row : rows)
            row.resize(count + 2);
    }
    PrintRow(ctx.out, header);
    for (const auto& row : rows)
        PrintRow(ctx.out, row);
    for (auto f = static_cast<int64_t>(first) + static_cast<int64_t>(rows.size()); f <= last; ++f)
        PrintRow(ctx.out, Row(session, static_cast<int32_t>(f), columns));
    if (columns.size() < all) {
        const std::string note = std::to_string(columns.size()) + " of " + std::to_string(all) +
                                 " elements shown: choose others with --element PATH, or all with --all";
        for (const std::string& line : WrapText(note, OutputWidth(ctx.err), 0, 2))
            ctx.err << line << '\n';
    }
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
        if (path == kOutputCameraColumn) {
            columns.push_back({path, nullptr, false, &animation});
            continue;
        }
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
            << " frames\n";
    return PrintTable(ctx, session, o.first, o.last, columns, o.elements.empty() && !o.all);
}

} // namespace qvx
