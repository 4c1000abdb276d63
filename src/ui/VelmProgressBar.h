#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <QWidget>

namespace velmarin {

class PropertyBag;

// The launcher's flat, dark progress bar: a one-pixel border around a seven-row track, and a
// bar in a light vertical gradient. Callers set Max and Value; the control takes no input.
// Every setter schedules a repaint only when the picture changes, so a caller may set Value
// for every chunk of a download.
class VelmProgressBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxHeightTwips = 240;

    explicit VelmProgressBar(QWidget* parent = nullptr);

    std::int32_t Value() const { return m_value; }
    std::int32_t Max() const { return m_max; }
    std::int32_t Min() const { return m_min; }
    bool SecondaryUse() const { return m_secondaryUse; }
    std::int32_t SecondaryVal() const { return m_secondaryVal; }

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

    // The percentage the bar shows (0 to 100).
    int percent() const;
    // The bar end e; nothing while Value is below Min (no bar at all). A bar is a line from
    // column 1 to e without its end point: columns 1 to e - 1, or column 1 alone for e 0.
    std::optional<int> barEnd() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Picture {
        std::optional<int> barEnd;
        QString label;
        bool labelBlack = false;
        bool operator==(const Picture&) const = default;
    };

    Picture picture() const;
    void changed();
    int maxHeightPixels() const;

    std::int32_t m_value = -1;
    std::int32_t m_max = 100;
    std::int32_t m_min = 0;
    bool m_secondaryUse = false;
    std::int32_t m_secondaryVal = 0;
    Picture m_scheduled;
};

} // namespace velmarin
