/*
 * Ties the form's check boxes to graph selectors and hands the ticked ones to the owner through
 * doPrint. checkBox() matches a selector to its box, and selectedGraphs() walks the graphs in
 * print order through it. Nothing is printed here.
 */
#include "PrintSelectionDialog.h"

#include "ui_PrintSelectionDialog.h"

#include <QPushButton>

PrintSelectionDialog::PrintSelectionDialog(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::PrintSelectionDialog>())
{
    ui->setupUi(this);
    QPushButton *print = ui->buttons->addButton(tr("Print…"), QDialogButtonBox::AcceptRole);
    print->setDefault(true);
    // The ticks are read and the dialog closed before the signal goes out, so a directly connected
    // slot runs with the dialog already off the screen.
    connect(ui->buttons, &QDialogButtonBox::accepted, this, [this] {
        const QList<DataSelector> selectors = selectedGraphs();
        close();
        Q_EMIT doPrint(selectors);
    });
    connect(ui->buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
}

// Defined here because the unique_ptr needs the complete Ui type to delete it, and the header only
// declares that type.
PrintSelectionDialog::~PrintSelectionDialog() = default;

QCheckBox *PrintSelectionDialog::checkBox(DataSelector selector) const
{
    switch (selector) {
    case SelectorTemperature:
        return ui->printTemperatureGraph;
    case SelectorDewpoint:
        return ui->printDewpointGraph;
    case SelectorWindchill:
        return ui->printWindchillGraph;
    case SelectorRH:
        return ui->printRHGraph;
    case SelectorCumulativePrecipitation:
        return ui->printDailyPrecipitationGraph;
    case SelectorPressure:
        return ui->printPressureGraph;
    case SelectorPrecipitation:
        return ui->printPrecipitationGraph;
    case SelectorWindspeed:
        return ui->printWindspeedGraph;
    case SelectorWinddirection:
        return ui->printWinddirectionGraph;
    default:
        // Null for a selector that has no box, so callers passing other values must check.
        return nullptr;
    }
}

QList<DataSelector> PrintSelectionDialog::selectedGraphs() const
{
    QList<DataSelector> selectors;
    // The order here is the print order. The box is used unchecked, so a selector added here needs
    // its case in checkBox() first.
    for (const DataSelector selector :
         {SelectorTemperature, SelectorDewpoint, SelectorWindchill, SelectorRH, SelectorPressure,
          SelectorPrecipitation, SelectorCumulativePrecipitation, SelectorWindspeed,
          SelectorWinddirection})
        if (checkBox(selector)->isChecked())
            selectors.append(selector);
    return selectors;
}
