#pragma once

#include "ui/paint/ProgressBarModel.h"

#include <cstdint>
#include <optional>

#include <QWidget>

namespace velmarin {

class PropertyBag;

// The launcher's flat, dark progress bar (ProgressBarModel) as a Qt widget. Callers set Max and
// Value; the control takes no input.
// Every setter schedules a repaint only when the picture changes, so a caller may set Value
// for every chunk of a download.
class VelmProgressBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxHeightTwips = ProgressBarModel::kMaxHeightTwips;

    explicit VelmProgressBar(QWidget* parent = nullptr);

    std::int32_t Value() const { return m_model.value(); }
    std::int32_t Max() const { return m_model.max(); }
    std::int32_t Min() const { return m_model.min(); }
    bool SecondaryUse() const { return m_model.secondaryUse(); }
    std::int32_t SecondaryVal() const { return m_model.secondaryVal(); }

    // Lowered to Max if greater; no lower bound.
    void setValue(std::int32_t value);
    // Raised to Min + 1 if not greater than Min; Value follows it down.
    void setMax(std::int32_t max);
    // Lowered to Max - 1 if not less than Max; Value is left alone.
    void setMin(std::int32_t min);
    // Shows SecondaryVal + " %" on the bar instead of nothing.
    void setSecondaryUse(bool use);
    void setSecondaryVal(std::int32_t value);

    // Persisted form: each property only when it differs from its initial value.
    void readProperties(const PropertyBag& bag);
    void writeProperties(PropertyBag& bag) const;

    int percent() const { return m_model.percent(); }
    std::optional<int> barEnd() const { return m_model.barEnd(width()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void changed();
    int maxHeightPixels() const;

    ProgressBarModel m_model;
    ProgressBarModel::Picture m_scheduled;
};

} // namespace velmarin
