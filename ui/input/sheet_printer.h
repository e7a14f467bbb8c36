#pragma once
// Printing a tablet sheet on a printer: centred on the page, at its true size when it fits inside the
// page's margins, otherwise scaled down to fit; a page limit (A6, A5, A4 or a size of the user's) keeps
// the printed sheet within that size.

#include <QSizeF>
#include <QString>
#include <QWidget>

class QComboBox;
class QPrinter;
class QSpinBox;

namespace qv {

class TTabletSheet;

// The page limits the print dialog offers, as the configuration's Printer@limitTo stores them.
enum TSheetPrintLimit : int { splMaximum = -1, splA6 = 0, splA5 = 1, splA4 = 2, splUser = 3 };

// The limit box in millimetres of a limit choice: empty for the maximum size (no limit), the user's width
// and height for splUser. False when the choice needs a size and has none.
bool SheetLimitBox(int limitTo, int userWidthMm, int userHeightMm, QSizeF& box);

// False (with `error`) when nothing could be printed. `marginMm`: kept clear from the paper's edge
// (negative counts as 0). `limitMm`: the limit box (empty: none); a limit the printable box cannot hold
// is not applied.
bool PrintTabletSheet(const TTabletSheet& sheet, QPrinter& printer, double marginMm = 5,
                      QString* error = nullptr, QSizeF limitMm = {});

// The printed size of a sheet millimetre on a printable box of `boxWidthMm` × `boxHeightMm`: 1 when the
// sheet fits, else the largest scale that fits.
double SheetPrintScale(const TTabletSheet& sheet, double boxWidthMm, double boxHeightMm);

// The tablet sheet's page in the print dialog: the size limit, its user width and height, and the
// margin from the paper's edge.
class TSheetPrintOptions : public QWidget {
public:
    explicit TSheetPrintOptions(QWidget* parent = nullptr);
    void Set(int limitTo, int userWidthMm, int userHeightMm, int marginMm);
    int LimitTo() const;
    int UserWidth() const;
    int UserHeight() const;
    int Margin() const;
    // The chosen limit box; false with the message `InvalidLimitationSize` in `error` when the choice
    // needs a size and has none.
    bool LimitBox(QSizeF& box, QString* error = nullptr) const;
    QComboBox* LimitChoice() const { return limit_; }

private:
    void Enable();
    QComboBox* limit_;
    QSpinBox *width_, *height_, *margin_;
};

} // namespace qv
