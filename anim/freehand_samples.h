#pragma once
// The samples of a free-hand curve: n segments, n + 1 equally spaced values, each rounded to a step and
// held between a minimum and a maximum, with a rest value, a selection and the editing operations the
// drawing panel and the generators use. Display-free: a window follows it through the change callback.

#include "anim/gen_formulas.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// What changed, as told to the change callback.
enum TFreeHandChange : uint8_t {
    fhcCount = 1,     // the segment count
    fhcRange = 2,     // minimum, maximum or round to
    fhcSelection = 4, // the selection
    fhcRest = 8,      // the rest value
    fhcSamples = 16,  // sample values
};

// The stored limits of the sample record.
inline constexpr int32_t kFreeHandMinSegments = 1, kFreeHandMaxSegments = 10000;
inline constexpr double kFreeHandMinRoundTo = 0.01, kFreeHandMaxRoundTo = 99999.0;
inline constexpr double kFreeHandValueLimit = 99999.0;

// The settings of the sample record, and the rules that keep them consistent.
struct TFreeHandLimits {
    int32_t segments = 100;
    double roundTo = 0.1;
    double rest = 0.0;
    double min = -180.0;
    double max = 180.0;
    // Each field within its limits; then a maximum not above the minimum becomes minimum + 10; then a
    // rest value outside [min, max] becomes the minimum. True when something changed.
    bool Apply();
};

class TFreeHandSamples {
public:
    TFreeHandSamples();

    int32_t SegmentCount() const { return static_cast<int32_t>(samples_.size()) - 1; }
    int32_t LastIndex() const { return SegmentCount(); }
    const std::vector<double>& Samples() const { return samples_; }
    double Sample(int32_t index) const { return samples_[static_cast<size_t>(index)]; }
    double Min() const { return limits_.min; }
    double Max() const { return limits_.max; }
    double RoundTo() const { return limits_.roundTo; }
    double Rest() const { return limits_.rest; }
    TFreeHandLimits Limits() const;

    // Applies the consistency rules, changes the segment count, and re-rounds and re-limits every
    // sample. True when the rules had to change what was given.
    bool SetLimits(TFreeHandLimits limits);
    // m + 1 samples; a grown store fills the new samples with the rest value; selection ends past the
    // new last index move onto it.
    void SetSegmentCount(int32_t segments);
    // Rounded to the nearest multiple of round to, then held within [min, max].
    double Fit(double value) const;

    void SetSample(int32_t index, double value);
    void SetRest(double value);

    // ---- Selection ----
    int32_t SelFirst() const { return selFirst_; }
    int32_t SelLast() const { return selLast_; }
    bool HasSelection() const { return selFirst_ >= 0 && selLast_ >= 0; }
    void Select(int32_t first, int32_t last);
    void ClearSelection() { Select(-1, -1); }
    // The selection when both ends are set, otherwise every sample.
    struct TRange {
        int32_t first, last;
    };
    TRange Range() const;

    // ---- Operations ----
    void FillRange(double value);
    void DeleteSelection();
    void MoveSelection(int32_t places);
    void InsertAtSelection(int32_t count, double value);
    void RandomWalk(int32_t stepLength, double low, double high, std::mt19937& random);
    void FillWave(uint8_t kind, double timePerSample, double phaseDegrees, double ampOffset, double amplitude,
                  double frequency);

    // ---- Text ----
    // Four decimals with ".", right-aligned to the widest value, ", " between values, "," at the end
    // of every line but the last so that values of two lines never merge, lines ended by CR LF.
    std::string ToText(int indent, bool selectionOnly, int lineWidth) const;
    // Values separated by commas (line breaks and blanks separate too) read in order into the range
    // (or from index 0); extra values are ignored; samples left over take the rest value. Returns the
    // number of values read, or -1 (nothing changed) when a value is not a number.
    int FromText(std::string_view text, bool selectionOnly);
    bool LoadFromFile(const std::string& path, std::string* error = nullptr);
    bool SaveToFile(const std::string& path, std::string* error = nullptr) const;
    static constexpr int kFileLineWidth = 120;

    // ---- Evaluation ----
    // The curve at `time` of a curve spread over `duration`: position time / duration * segment count,
    // linear between the neighbouring samples; held at the ends.
    double ValueAt(double time, double duration) const;

    // ---- Change notification ----
    std::function<void(unsigned flags)> onChange;
    void BeginUpdate() { ++updating_; }
    void EndUpdate();

private:
    void Notify(unsigned flags);
    void RefitAll();

    TFreeHandLimits limits_;
    std::vector<double> samples_;
    int32_t selFirst_ = -1, selLast_ = -1;
    int updating_ = 0;
    unsigned pending_ = 0;
};

} // namespace qv
