#pragma once
#include "datastore/DataSelector.h"

#include <QDialog>
#include <QList>
#include <memory>

namespace Ui {
class PrintSelectionDialog;
}
class QCheckBox;
class QPrinter;

// The graphs to print, ticked by the person.
class PrintSelectionDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintSelectionDialog)
public:
    explicit PrintSelectionDialog(QWidget *parent = nullptr);
    ~PrintSelectionDialog() override;

    // The ticked graphs in the order they print.
    QList<DataSelector> selectedGraphs() const;
    QCheckBox *checkBox(DataSelector selector) const;

Q_SIGNALS:
    // "Print": the owner prints the ticked graphs (none: nothing) and the dialog closes.
    void doPrint(const QList<DataSelector> &selectors);

private:
    std::unique_ptr<Ui::PrintSelectionDialog> ui;
};
