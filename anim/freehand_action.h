#pragma once
// The free-hand action: drives one analogue element along a curve drawn by hand, a row of equally
// spaced samples spread over the action's duration, read with linear interpolation between them. The
// samples are stored in the action's "Samples" element as text.

#include "anim/freehand_samples.h"
#include "anim/gen_kinds.h"

namespace qv {

// The sample record: segment count, round to, rest value, minimum and maximum, and the samples.
class TFreeHandAniActionSamplesData : public TQVXObjectData {
public:
    TFreeHandAniActionSamplesData(TQVXObject* owner, TQVXObjectData* parent);
    void CreateChildren() override;
    void PrepareValues() override { shown_ = samples.Limits(); }
    void ChildValueSet(int index, bool byUser) override;
    // Reads the settings first, then the text; returns true when a stored setting had to be corrected.
    bool Exchange(TKQXMLElement& element, bool loading);

    TFreeHandSamples samples;

private:
    TFreeHandLimits shown_; // what the property rows edit
};

class TFreeHandAniActionMainData : public TGenImpAniActionMainData {
public:
    using TGenImpAniActionMainData::TGenImpAniActionMainData;
    void CreateChildren() override;
    void Exchange(TKQXMLElement& element, bool loading) override;
    TFreeHandAniActionSamplesData& SampleData() const { return *sampleData_; }
    TFreeHandSamples& Samples() const { return sampleData_->samples; }

private:
    TFreeHandAniActionSamplesData* sampleData_ = nullptr;
};

class TFreeHandAniAction : public TGenKind<TFreeHandAniActionMainData> {
    QV_PACKAGE_ITEM_CLASS
public:
    TFreeHandAniAction();
    void Compute(int32_t duration, double t) override;
    void GetInfoLines(std::vector<TInfoLine>& lines) const override;
    TFreeHandSamples& Samples() const { return Data().Samples(); }
    // The curve `elapsed` ms after the offset (held at its end), before the relative base is added.
    double CurveAt(double elapsed) const;

protected:
    void ConfigureFlags(TGenImpFields& fields) override;
    void AfterCreate2() override;
};

// Registers the free-hand kind with the action class manager at its rank.
void RegisterFreeHandAction();

} // namespace qv
