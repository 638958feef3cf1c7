/*
 * Joins the compass view and a key view, laid out by the generated form, and redraws both
 * together.
 */
#include "ConditionsWindow.h"
#include "KeyView.h"
#include "currentConditionsView.h"
#include "ui_ConditionsWindow.h"

ConditionsWindow::ConditionsWindow(QWidget *parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::ConditionsWindow>())
{
    ui->setupUi(this);
    // Makes KeyView::refresh ask for index 0 instead of the graphs' scroll position.
    ui->myKeyView->setFollowsGraphs(false);
}

ConditionsWindow::~ConditionsWindow() = default;

currentConditionsView *ConditionsWindow::view() const
{
    return ui->CCview;
}

KeyView *ConditionsWindow::keyView() const
{
    return ui->myKeyView;
}

void ConditionsWindow::force_redraw()
{
    ui->CCview->force_redraw();
    ui->myKeyView->force_redraw();
}
