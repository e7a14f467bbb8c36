/*
 * Holds a hand-drawn curve of segments+1 samples and the limits that every sample is fitted to: a
 * grid step, a range and four decimals. Edits set change flags through Notify, and
 * BeginUpdate/EndUpdate collect those flags into one onChange call. The selection marks the block
 * that the range edits, the file operations and the text operations work on; without a selection
 * they cover the whole curve. The text form is a list of numbers separated by commas or blanks.
 * ValueAt interpolates linearly between neighbouring samples, spread evenly over a duration.
 */
#include "anim/freehand_samples.h"

#include "foundation/numconv.h"
#include "foundation/safe_write.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace qv {

namespace {

// Values are kept at four decimals, the precision they are stored with.
double Decimals4(double v) {
    // Example: 1.23456 gives 12345.6, which rounds to 12346 and then to 1.2346.
    const double r = static_cast<double>(RoundHalfEven(v * 10000.0)) / 10000.0;
    return r == 0.0 ? 0.0 : r; // no minus zero
}

bool IsBlank(char c) {
    // These characters, together with commas, separate the numbers in the text form.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

bool TFreeHandLimits::Apply() {
    const TFreeHandLimits before = *this;
    // The count, the step and the three values are clamped first, so the checks below work on
    // values inside their limits.
    segments = std::clamp(segments, kFreeHandMinSegments, kFreeHandMaxSegments);
    roundTo = std::clamp(roundTo, kFreeHandMinRoundTo, kFreeHandMaxRoundTo);
    for (double* v : {&rest, &min, &max})
        *v = std::clamp(*v, -kFreeHandValueLimit, kFreeHandValueLimit);
    // The range is repaired before the rest value is checked. Example: min 50 and max 20 give max
    // 60; a rest of 0 then lies outside the range and becomes 50.
    if (max <= min) max = min + 10.0;
    if (rest < min || rest > max) rest = min;
    return segments != before.segments || roundTo != before.roundTo || rest != before.rest ||
           min != before.min || max != before.max;
}

// Every sample starts at the default rest value, one more sample than segments.
TFreeHandSamples::TFreeHandSamples() : samples_(static_cast<size_t>(limits_.segments) + 1, limits_.rest) {}

TFreeHandLimits TFreeHandSamples::Limits() const {
    TFreeHandLimits l = limits_;
    // The count comes from the sample vector, so the reported limits match the samples that exist.
    l.segments = SegmentCount();
    return l;
}

double TFreeHandSamples::Fit(double value) const {
    const double step = limits_.roundTo;
    // Rounds to the nearest multiple of the step, half to even, then clamps into the range.
    // Example: step 0.5 and value 1.3 give 2.6, which rounds to 3 and then to 1.5; 1.25 gives 2.5,
    // which rounds to 2 and then to 1.0.
    const double rounded = step * static_cast<double>(RoundHalfEven(value / step));
    return Decimals4(std::clamp(rounded, limits_.min, limits_.max));
}

bool TFreeHandSamples::SetLimits(TFreeHandLimits limits) {
    // The return value only reports whether Apply corrected the input; it does not say whether
    // anything changed.
    const bool changed = limits.Apply();
    const TFreeHandLimits old = Limits();
    BeginUpdate();
    limits_ = limits;
    // The rest value is only rounded to 4 decimals here, not snapped to the grid; SetRest and the
    // fills do snap it.
    limits_.rest = Decimals4(limits_.rest);
    if (old.roundTo != limits_.roundTo || old.min != limits_.min || old.max != limits_.max) {
        // A new step or range refits every sample, so no sample stays off the new grid or outside
        // the new range.
        RefitAll();
        pending_ |= fhcRange | fhcSamples;
    }
    if (old.rest != limits_.rest) pending_ |= fhcRest;
    // The count is set last, so samples added when the count grows take the rest value fitted
    // under the new limits.
    SetSegmentCount(limits.segments);
    EndUpdate();
    return changed;
}

void TFreeHandSamples::RefitAll() {
    for (double& s : samples_)
        s = Fit(s);
}

void TFreeHandSamples::SetSegmentCount(int32_t segments) {
    segments = std::clamp(segments, kFreeHandMinSegments, kFreeHandMaxSegments);
    limits_.segments = segments;
    if (segments == SegmentCount()) return;
    // Shrinking drops samples from the end; growing appends the fitted rest value.
    samples_.resize(static_cast<size_t>(segments) + 1, Fit(limits_.rest));
    unsigned flags = fhcCount | fhcSamples;
    // Selection ends past the new last index are pulled onto it. Example: selection 80..120 with
    // 100 segments becomes 80..100.
    if (selFirst_ > segments || selLast_ > segments) {
        selFirst_ = std::min(selFirst_, segments);
        selLast_ = std::min(selLast_, segments);
        flags |= fhcSelection;
    }
    Notify(flags);
}

void TFreeHandSamples::SetSample(int32_t index, double value) {
    // Indices outside the curve are ignored, with no notification.
    if (index < 0 || index > LastIndex()) return;
    samples_[static_cast<size_t>(index)] = Fit(value);
    Notify(fhcSamples);
}

void TFreeHandSamples::SetRest(double value) {
    // Unlike SetLimits, this snaps the rest value to the grid and clamps it into the range.
    limits_.rest = Fit(value);
    Notify(fhcRest);
}

void TFreeHandSamples::Select(int32_t first, int32_t last) {
    // -1 means that end is unset; both ends are clamped into -1..LastIndex, and a reversed pair is
    // swapped.
    first = std::clamp(first, -1, LastIndex());
    last = std::clamp(last, -1, LastIndex());
    if (last < first) std::swap(first, last);
    selFirst_ = first;
    selLast_ = last;
    Notify(fhcSelection);
}

TFreeHandSamples::TRange TFreeHandSamples::Range() const {
    return HasSelection() ? TRange{selFirst_, selLast_} : TRange{0, LastIndex()};
}

void TFreeHandSamples::FillRange(double value) {
    const TRange r = Range();
    // The range is inclusive, so one past `r.last` is the end of the fill.
    std::fill(samples_.begin() + r.first, samples_.begin() + r.last + 1, Fit(value));
    Notify(fhcSamples);
}

void TFreeHandSamples::DeleteSelection() {
    if (!HasSelection()) return;
    const auto first = samples_.begin() + selFirst_, after = samples_.begin() + selLast_ + 1;
    // The samples after the block move into its place, and the freed tail becomes rest, so the
    // length does not change. Example: with 0..10 and 2..4 deleted, samples 5..10 move to 2..7 and
    // 8..10 become rest.
    const auto tail = std::move(after, samples_.end(), first);
    std::fill(tail, samples_.end(), Fit(limits_.rest));
    selFirst_ = selLast_ = -1;
    Notify(fhcSamples | fhcSelection);
}

void TFreeHandSamples::MoveSelection(int32_t places) {
    if (!HasSelection()) return;
    // The shift is limited so the block stays inside the curve.
    places = std::clamp(places, -selFirst_, LastIndex() - selLast_);
    if (places == 0) return;
    const auto at = [this](int32_t i) { return samples_.begin() + i; };
    // The neighbours the block passes over move to the side it left. Example: block 2..4 moved by
    // +3 rotates 2..7: old 5..7 go to 2..4 and the block goes to 5..7.
    if (places > 0)
        std::rotate(at(selFirst_), at(selLast_ + 1), at(selLast_ + 1 + places));
    else
        std::rotate(at(selFirst_ + places), at(selFirst_), at(selLast_ + 1));
    selFirst_ += places;
    selLast_ += places;
    Notify(fhcSamples | fhcSelection);
}

void TFreeHandSamples::InsertAtSelection(int32_t count, double value) {
    // Only where exactly one end is set: a place, not a block.
    if ((selFirst_ >= 0) == (selLast_ >= 0)) return;
    // The unset end is -1, so the maximum is the set end.
    const int32_t at = std::max(selFirst_, selLast_);
    // The count is limited to what fits up to the end; samples pushed past the end are lost.
    // Example: last index 100, at 98 and count 5 insert only 3.
    count = std::min(count, LastIndex() + 1 - at);
    if (count <= 0) return;
    const auto pos = samples_.begin() + at;
    std::move_backward(pos, samples_.end() - count, samples_.end());
    std::fill(pos, pos + count, Fit(value));
    selFirst_ = at;
    // The selection then covers the inserted block.
    selLast_ = at + count - 1;
    Notify(fhcSamples | fhcSelection);
}

void TFreeHandSamples::RandomWalk(int32_t stepLength, double low, double high, std::mt19937& random) {
    const TRange r = Range();
    const int32_t n = LastIndex();
    // The step length is clamped to 1..n+1, and the random bounds are ordered and clamped into the
    // range.
    stepLength = std::clamp(stepLength, 1, n + 1);
    if (high < low) std::swap(low, high);
    low = std::clamp(low, limits_.min, limits_.max);
    high = std::clamp(high, limits_.min, limits_.max);
    std::uniform_real_distribution<double> draw(low, high);
    // Knots every `stepLength` samples from the one before the range, ending on the one after it.
    const int32_t end = r.last + 1;
    // The walk is anchored on the samples just outside the range, or on the rest value at the ends
    // of the curve, so the new stretch joins its neighbours.
    const double endValue = r.last < n ? Sample(r.last + 1) : limits_.rest;
    int32_t from = r.first - 1;
    double fromValue = r.first > 0 ? Sample(r.first - 1) : limits_.rest;
    for (;;) {
        const int32_t to = std::min(from + stepLength, end);
        const double toValue = to == end ? endValue : draw(random);
        // Only indices inside the range are written; the knots are interpolated linearly. Example:
        // range 0..9 with step 4 has knots at -1, 3, 7 and 10, and sample 0 gets a quarter of the
        // way from the knot at -1 to the knot at 3.
        for (int32_t i = std::max(from + 1, r.first); i <= std::min(to, r.last); ++i)
            samples_[static_cast<size_t>(i)] =
                Fit(fromValue + (toValue - fromValue) * (i - from) / static_cast<double>(to - from));
        from = to;
        fromValue = toValue;
        if (to == end) break;
    }
    Notify(fhcSamples);
}

void TFreeHandSamples::FillWave(uint8_t kind, double timePerSample, double phaseDegrees, double ampOffset,
                                double amplitude, double frequency) {
    const TRange r = Range();
    TWaveParams wave;
    // An unknown kind falls back to a sine, and the frequency is kept at 0.0001 or above.
    wave.kind = kind < kWaveKindCount ? kind : uint8_t{wkSin};
    wave.freq = std::max(frequency, 0.0001);
    wave.amp = amplitude;
    wave.ampOfs = ampOffset;
    wave.ofsInDeg = true;
    wave.ofs = phaseDegrees;
    for (int32_t i = r.first; i <= r.last; ++i)
        samples_[static_cast<size_t>(i)] = Fit(WaveValue(wave, (i - r.first) * timePerSample));
    Notify(fhcSamples);
}

std::string TFreeHandSamples::ToText(int indent, bool selectionOnly, int lineWidth) const {
    const TRange r = selectionOnly ? Range() : TRange{0, LastIndex()};
    std::vector<std::string> texts;
    size_t width = 0;
    for (int32_t i = r.first; i <= r.last; ++i) {
        texts.push_back(FloatToStrF(Sample(i), 4));
        width = std::max(width, texts.back().size());
    }
    // Values are padded on the left to the widest text. Example: width 8 and line width 120 give
    // 120 / 10 = 12 values per line; at least one is always placed.
    const size_t perLine = std::max<size_t>(1, static_cast<size_t>(std::max(lineWidth, 0)) / (width + 2));
    const std::string lead(static_cast<size_t>(std::max(indent, 0)), ' ');
    std::string out;
    for (size_t i = 0; i < texts.size(); ++i) {
        const bool lineStart = i % perLine == 0;
        if (lineStart)
            out += i == 0 ? lead : ",\r\n" + lead;
        else
            out += ", ";
        out.append(width - texts[i].size(), ' ');
        out += texts[i];
    }
    return out;
}

int TFreeHandSamples::FromText(std::string_view text, bool selectionOnly) {
    std::vector<double> values;
    size_t i = 0;
    while (i < text.size()) {
        // Runs of blanks and commas only separate values, so empty entries are skipped rather than
        // read as zero.
        if (IsBlank(text[i]) || text[i] == ',') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && !IsBlank(text[end]) && text[end] != ',')
            ++end;
        double v = 0.0;
        // One bad token fails the whole text before any sample changes.
        if (!TryStrToFiniteFloat(text.substr(i, end - i), v)) return -1;
        values.push_back(v);
        i = end;
    }
    const TRange r = selectionOnly ? Range() : TRange{0, LastIndex()};
    const double rest = Fit(limits_.rest);
    for (int32_t k = r.first; k <= r.last; ++k) {
        const size_t n = static_cast<size_t>(k - r.first);
        // Values are fitted and placed from the start of the range; extra values are dropped and
        // missing ones become rest. The returned count includes the dropped values.
        samples_[static_cast<size_t>(k)] = n < values.size() ? Fit(values[n]) : rest;
    }
    Notify(fhcSamples);
    return static_cast<int>(values.size());
}

bool TFreeHandSamples::LoadFromFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open \"" + path + "\"";
        return false;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    // The file fills the selection when there is one, otherwise the whole curve.
    if (FromText(bytes.str(), HasSelection()) < 0) {
        if (error) *error = "\"" + path + "\" holds something that is not a number";
        return false;
    }
    return true;
}

bool TFreeHandSamples::SaveToFile(const std::string& path, std::string* error) const {
    // Writes the selection, or the whole curve, followed by a final CRLF.
    return SafeWriteFile(path, ToText(0, HasSelection(), kFileLineWidth) + "\r\n", error);
}

double TFreeHandSamples::ValueAt(double time, double duration) const {
    const int32_t n = LastIndex();
    // A duration of zero, a negative duration or NaN gives the last sample.
    if (!(duration > 0.0)) return Sample(n);
    // time / duration * n, kept as a whole numerator where the time is whole so that the weight between
    // the two samples is as exact as the division allows.
    const double scaled = std::clamp(time, 0.0, duration) * n;
    // Example: n = 100, duration 500 and time 123 give scaled 12300, i0 = 24 and w = 300 / 500 =
    // 0.6, so the result is 60% of the way from sample 24 to sample 25. A time at or past the
    // duration gives i0 = n, the last sample.
    const auto i0 = std::min(static_cast<int32_t>(std::floor(scaled / duration)), n);
    const double w = std::clamp((scaled - i0 * duration) / duration, 0.0, 1.0);
    if (i0 >= n || w == 0.0) return Sample(i0);
    return Sample(i0) + (Sample(i0 + 1) - Sample(i0)) * w;
}

void TFreeHandSamples::Notify(unsigned flags) {
    pending_ |= flags;
    // Inside an update the flags only accumulate. Otherwise every pending flag goes out in one
    // call.
    if (updating_ > 0 || pending_ == 0) return;
    const unsigned f = pending_;
    // The flags are cleared before the callback, so a change made inside the callback sends its
    // own notification.
    pending_ = 0;
    if (onChange) onChange(f);
}

void TFreeHandSamples::EndUpdate() {
    // The counter never goes below zero. Notify(0) sends whatever collected once the outermost
    // update ends.
    if (updating_ > 0) --updating_;
    Notify(0);
}

} // namespace qv
