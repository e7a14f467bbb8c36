// XML model: parse and write speed on a large package-shaped document, against pugixml where present,
// and the memory a loaded document holds compared with its file size.
//
//   ninja -C build-b qv_bench && build-b/bin/qv_bench --benchmark_filter=Xml

#include "foundation/xml_arena.h"
#include "foundation/xml_document.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <memory>
#include <string>

#ifdef QV_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

namespace {

// Deterministic pseudo-random numbers, so every run parses the same bytes.
struct TLcg {
    // The seed is fixed, so the sequence, and with it the generated package, is the same on every
    // run.
    uint64_t state = 0x2545F4914F6CDD1Dull;
    uint32_t Next(uint32_t bound) {
        // Unsigned arithmetic wraps modulo 2^64, which is the modulus of this linear congruential
        // step.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The upper bits are used because, with a power-of-two modulus, the low bits repeat with
        // short periods. `bound` must be nonzero.
        return static_cast<uint32_t>((state >> 33) % bound);
    }
};

// The integer part is 0..199 and the fraction is 1000..9999, so it always has four digits. For
// example, Next(200) = 37 and Next(9000) = 3821 give "37.4821".
std::string Fixed(TLcg& r) {
    return std::to_string(r.Next(200)) + "." + std::to_string(1000 + r.Next(9000));
}

// Actors with nested joints, animations with sequences, channels and actions, notes with text:
// deep nesting, many short attributes, some text bodies.
void AddJoints(qv::TKQXMLElement* parent, TLcg& r, int depth) {
    // Each call adds one joint with six attributes and recurses until depth reaches 12, so a chain
    // started at depth 0 nests 13 joints.
    qv::TKQXMLElement* joint = parent->AddElement("Joint");
    joint->AddAttribute("name", "Joint " + std::to_string(r.Next(500)));
    joint->AddAttribute("part", std::to_string(3000 + r.Next(900)) + ".dat");
    joint->AddAttribute("color", "0x00" + std::to_string(100000 + r.Next(800000)));
    joint->AddAttribute("offset", Fixed(r) + ", " + Fixed(r) + ", " + Fixed(r));
    joint->AddAttribute("rotation", Fixed(r) + ", " + Fixed(r) + ", " + Fixed(r));
    joint->AddAttribute("visible", r.Next(2) ? "true" : "false");
    if (depth < 12) AddJoints(joint, r, depth + 1);
}

// Actors and animations are added in pairs until the serialized size reaches targetBytes. Each
// animation holds 4 sequences × 3 channels × 4 actions, which is 48 actions.
std::string MakePackage(size_t targetBytes) {
    TLcg r;
    qv::TKQXMLDoc doc;
    doc.AddDeclaration();
    qv::TKQXMLElement* root = doc.AddElement("QuarvenithPackage");
    root->AddAttribute("strucVer", "1.2");
    root->AddElement("Author")->AddAttribute("name", "Bench Author");
    qv::TKQXMLElement* actors = root->AddElement("Actors");
    qv::TKQXMLElement* animations = root->AddElement("Animations");
    size_t estimate = 0;
    for (int n = 0; estimate < targetBytes; ++n) {
        qv::TKQXMLElement* actor = actors->AddElement("Actor");
        actor->AddAttribute("name", "Actor " + std::to_string(n));
        // The ampersand gives the writer and the parser an entity to handle in text.
        actor->AddElement("Note", "An actor with a short note & a few words of text.");
        AddJoints(actor->AddElement("Joints"), r, 0);
        qv::TKQXMLElement* anim = animations->AddElement("Animation");
        anim->AddAttribute("name", "Animation " + std::to_string(n));
        anim->AddAttribute("fps", "25.0000");
        for (int s = 0; s < 4; ++s) {
            qv::TKQXMLElement* seq = anim->AddElement("Sequence");
            seq->AddAttribute("name", "Seq " + std::to_string(s));
            seq->AddAttribute("start", Fixed(r));
            seq->AddAttribute("length", Fixed(r));
            for (int c = 0; c < 3; ++c) {
                qv::TKQXMLElement* ch = seq->AddElement("Channel");
                ch->AddAttribute("target", "Joint " + std::to_string(r.Next(500)));
                ch->AddAttribute("kind", std::to_string(r.Next(6)));
                for (int a = 0; a < 4; ++a) {
                    qv::TKQXMLElement* act = ch->AddElement("Action");
                    act->AddAttribute("kind", r.Next(2) ? "MoveTo" : "Accel");
                    act->AddAttribute("start", Fixed(r));
                    act->AddAttribute("length", Fixed(r));
                    act->AddAttribute("value", Fixed(r));
                    act->AddAttribute("curve", r.Next(3) ? "linear" : "smooth");
                }
            }
        }
        // Serializing the whole document is costly, so the size is only measured at n = 0, 64, 128
        // and so on. The result can therefore overshoot the target by up to 63 pairs.
        if (n % 64 == 0) estimate = doc.ToString().size();
    }
    return doc.ToString();
}

const std::string& Package() {
    // 20u << 20 is 20 MiB. The text is built once on first use and shared, so generating it is
    // never timed and every benchmark reads the same bytes.
    static const std::string text = MakePackage(20u << 20);
    return text;
}

// Bytes in use on the heap (main arena and large blocks) plus the parser's slabs.
size_t HeldBytes() {
    // In glibc's mallinfo2, uordblks counts bytes allocated in the arenas and hblkhd counts bytes
    // in separately mapped blocks.
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd + qv::xml_detail::SlabBytesInUse();
}

void BM_XmlParse(benchmark::State& state) {
    const std::string& text = Package();
    for (auto _ : state) {
        auto doc = std::make_unique<qv::TKQXMLDoc>();
        benchmark::DoNotOptimize(doc->Parse(text));
        // Destroying the document is kept out of the timing here; BM_XmlFree measures it on its
        // own.
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    // Setting the bytes processed lets the library report throughput per second of parsing.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["file_MB"] = static_cast<double>(text.size()) / (1 << 20);
}
BENCHMARK(BM_XmlParse)->Unit(benchmark::kMillisecond);

void BM_XmlFree(benchmark::State& state) {
    const std::string& text = Package();
    for (auto _ : state) {
        // This is the reverse of BM_XmlParse: parsing is paused, and only the reset that frees the
        // document is timed.
        state.PauseTiming();
        auto doc = std::make_unique<qv::TKQXMLDoc>();
        doc->Parse(text);
        state.ResumeTiming();
        doc.reset();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlFree)->Unit(benchmark::kMillisecond);

void BM_XmlWrite(benchmark::State& state) {
    qv::TKQXMLDoc doc;
    // The document is parsed once; each iteration serializes the whole of it again, so `written`
    // is the same on every pass.
    doc.Parse(Package());
    size_t written = 0;
    for (auto _ : state) {
        std::string out = doc.ToString();
        written = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
}
BENCHMARK(BM_XmlWrite)->Unit(benchmark::kMillisecond);

void BM_XmlMemory(benchmark::State& state) {
    // Package() is called before the baseline is taken, so the text itself is already counted in
    // `before` and not in `held`.
    const std::string& text = Package();
    double held = 0;
    for (auto _ : state) {
        const size_t before = HeldBytes();
        auto doc = std::make_unique<qv::TKQXMLDoc>();
        doc->Parse(text);
        // The document is still alive at this point; it is freed at the end of the iteration,
        // before the next baseline is read.
        held = static_cast<double>(HeldBytes() - before);
    }
    state.counters["held_MB"] = held / (1 << 20);
    // For example, 30 MiB held for the 20 MiB file gives 1.5.
    state.counters["held_per_file_byte"] = held / static_cast<double>(text.size());
}
// Three iterations are fixed because each one parses 20 MiB, and only the last measurement is
// reported.
BENCHMARK(BM_XmlMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef QV_HAVE_PUGIXML
void BM_PugixmlParse(benchmark::State& state) {
    const std::string& text = Package();
    for (auto _ : state) {
        auto doc = std::make_unique<pugi::xml_document>();
        // load_buffer parses its own copy of the text, so the shared string stays unchanged for
        // the next iteration.
        benchmark::DoNotOptimize(doc->load_buffer(text.data(), text.size()).status);
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);

// The same before-and-after measure as BM_XmlMemory, so the two held_per_file_byte figures can be
// compared directly.
void BM_PugixmlMemory(benchmark::State& state) {
    const std::string& text = Package();
    double held = 0;
    for (auto _ : state) {
        const size_t before = HeldBytes();
        auto doc = std::make_unique<pugi::xml_document>();
        doc->load_buffer(text.data(), text.size());
        held = static_cast<double>(HeldBytes() - before);
    }
    state.counters["held_MB"] = held / (1 << 20);
    state.counters["held_per_file_byte"] = held / static_cast<double>(text.size());
}
BENCHMARK(BM_PugixmlMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

} // namespace
