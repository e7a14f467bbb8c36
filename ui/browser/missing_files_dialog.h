#pragma once
// Lists the LDraw files that could not be found, each with the file that refers to it.

#include "ldraw/ld_library.h"

#include <QDialog>

class QTreeWidget;

namespace qv {

class TFrmMissingLDrawFiles : public QDialog {
    Q_OBJECT
public:
    explicit TFrmMissingLDrawFiles(const std::vector<TLDMissingFile>& missing, QWidget* parent = nullptr);
    QTreeWidget* Grid() const { return grid_; }

protected:
    void done(int result) override; // keeps the size and the first column's width in the settings

private:
    QTreeWidget* grid_;
};

// The library's missing-files view: shows the dialog modally.
void ShowMissingLDrawFiles(const std::vector<TLDMissingFile>& missing);

} // namespace qv
