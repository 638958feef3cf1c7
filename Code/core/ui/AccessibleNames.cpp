/*
 * Listens to the events of the whole application and, when a window is shown, walks through its
 * widgets and names the controls that have neither an accessible name nor a text of their own. The
 * event filter calls fillIn, which can also be called directly on any widget. The QApplication
 * must exist before an object is made, since the constructor installs the filter on it.
 */
#include "AccessibleNames.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextEdit>
#include <QWidget>

AccessibleNames::AccessibleNames(QObject *parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

bool AccessibleNames::isControl(const QWidget *widget)
{
    return qobject_cast<const QAbstractButton *>(widget) ||
           qobject_cast<const QAbstractSlider *>(widget) ||
           qobject_cast<const QAbstractSpinBox *>(widget) ||
           qobject_cast<const QComboBox *>(widget) || qobject_cast<const QLineEdit *>(widget) ||
           qobject_cast<const QProgressBar *>(widget) || qobject_cast<const QTextEdit *>(widget) ||
           qobject_cast<const QPlainTextEdit *>(widget);
}

namespace {
QString plain(QString text)
{
    // A mnemonic's "&" is not read out; "&&" stands for the character itself.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    // The doubled ones are parked as a control character meanwhile: "Save && &Quit" becomes "Save
    // & Quit".
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text.trimmed();
}

bool ownText(const QWidget *widget)
{
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    return button && !plain(button->text()).isEmpty();
}
}   // namespace

void AccessibleNames::fillIn(QWidget *root)
{
    if (!root)
        return;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    const QList<QLabel *> labels = root->findChildren<QLabel *>();
    for (QWidget *widget : widgets) {
        if (!isControl(widget) || !widget->accessibleName().isEmpty() || ownText(widget))
            continue;
        QString name;
        // The label that points to the control comes first, then the tool tip, then the window
        // title. With several such labels the last one with this buddy counts.
        for (const QLabel *label : labels)
            if (label->buddy() == widget)
                name = plain(label->text());
        if (name.isEmpty())
            name = plain(widget->toolTip());
        if (name.isEmpty())
            name = plain(widget->windowTitle());
        if (!name.isEmpty())
            widget->setAccessibleName(name);
    }
}

bool AccessibleNames::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        // The base class returns false, so the event still reaches the widget.
        if (widget->isWindow())
            fillIn(widget);
    }
    return QObject::eventFilter(watched, event);
}
