/*
 * Shows a given text, wrapped to the pane's width, at the top of an otherwise empty pane.
 */
#include "PlaceholderPane.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPane::PlaceholderPane(const PreferencesContext &paneContext, const QString &text)
    : PreferencesPane(paneContext)
{
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(text, this);
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addStretch();
}
