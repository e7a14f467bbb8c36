#pragma once
// Printing a tablet sheet on a printer: centred on the page, at its true size when it fits inside the
// page's margins, otherwise scaled down to fit.

#include <QString>

class QPrinter;

namespace qv {

class TTabletSheet;

// False (with `error`) when nothing could be printed. `marginMm`: kept clear from the paper's edge
// (negative counts as 0).
bool PrintTabletSheet(const TTabletSheet& sheet, QPrinter& printer, double marginMm = 5,
                      QString* error = nullptr);

// The printed size of a sheet millimetre on a printable box of `boxWidthMm` × `boxHeightMm`: 1 when the
// sheet fits, else the largest scale that fits.
double SheetPrintScale(const TTabletSheet& sheet, double boxWidthMm, double boxHeightMm);

} // namespace qv
