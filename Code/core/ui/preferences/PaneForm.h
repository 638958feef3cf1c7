#pragma once
#include <QFormLayout>
#include <QVBoxLayout>

// A form at the top of a page, the page's spare room below it.
inline QFormLayout *topForm(QWidget *page)
{
    auto *column = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    column->addLayout(form);
    column->addStretch(1);
    return form;
}
