/*
 * Builds the preferences dialog from the table PreferencesPanes::all() and keeps a list of names
 * and a stack of pages in step. Row in the chooser, index in the stack and position in paneList
 * are the same number, so choosing a pane by name or by shortcut comes down to setting the
 * chooser's row, and the stack follows by signal. The controls are filled from the settings when
 * the hidden window is shown, and the window's place is read in the constructor and written on
 * hiding.
 */
#include "PreferencesWindow.h"
#include "PreferencesPanes.h"
#include "presentation/ui/WindowFrames.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// The widget a person types into or presses, behind a composite field.
QWidget *focusTarget(QLayoutItem *item)
{
    // An item that holds a layout gives the first widget directly in it; deeper layouts are not
    // searched. A spacer or an empty layout gives null, which tidyForms takes as a row to skip.
    QWidget *found = item->widget();
    if (!found && item->layout()) {
        for (int i = 0; i < item->layout()->count() && !found; ++i)
            found = item->layout()->itemAt(i)->widget();
    }
    while (found && found->focusProxy())
        found = found->focusProxy();
    return found;
}

// Each form's labels name their fields (for the keyboard's mnemonics and for screen readers),
// and fields grow only where growing helps: text fields do, buttons and menus keep their size.
void tidyForms(QWidget *pane)
{
    // The search covers all descendants, so forms inside a pane's tabs are found too, but only
    // those that exist by now: the pane must be fully built first.
    for (QFormLayout *form : pane->findChildren<QFormLayout *>()) {
        form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem *labelItem = form->itemAt(row, QFormLayout::LabelRole);
            QLayoutItem *fieldItem = form->itemAt(row, QFormLayout::FieldRole);
            QWidget *labelWidget = labelItem ? labelItem->widget() : nullptr;
            auto *label = qobject_cast<QLabel *>(labelWidget);
            auto *switchLabel = qobject_cast<QAbstractButton *>(labelWidget);
            QWidget *field = fieldItem ? focusTarget(fieldItem) : nullptr;
            // A row added with an empty label text, or one that spans both columns, has no label
            // item and is left as it is.
            if ((!label && !switchLabel) || !field)
                continue;
            // addRow() with a text and a widget has already set a buddy; this serves labels
            // without one, such as a label beside a layout.
            if (label && !label->buddy())
                label->setBuddy(field);
            // A button or check box is named by its own text.
            const bool namedByLabel =
                qobject_cast<QLineEdit *>(field) || qobject_cast<QComboBox *>(field) ||
                qobject_cast<QAbstractSpinBox *>(field) || qobject_cast<QAbstractSlider *>(field) ||
                qobject_cast<QPlainTextEdit *>(field);
            // A name the pane has set itself is kept. Otherwise "&Dew point:" loses its mnemonic
            // mark and colon and becomes "Dew point".
            if (namedByLabel && field->accessibleName().isEmpty()) {
                QString name = label ? label->text() : switchLabel->text();
                name.remove(u'&');
                if (name.endsWith(u':'))
                    name.chop(1);
                field->setAccessibleName(name);
            }
        }
    }
}
}   // namespace

PreferencesWindow::PreferencesWindow(NivoController *controller, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("my_prefs"));
    setWindowTitle(tr("Nivostat Preferences"));
    setModal(false);

    chooser = new QListWidget(this);
    chooser->setObjectName(QStringLiteral("paneChooser"));
    chooser->setAccessibleName(tr("Preference panes"));
    chooser->setIconSize(QSize(22, 22));
    chooser->setSpacing(1);
    stack = new QStackedWidget(this);

    const PreferencesContext context{controller, this};
    for (const PreferencesPanes::Entry &entry : PreferencesPanes::all()) {
        PreferencesPane *made = entry.make(context);
        made->setObjectName(QLatin1String(entry.name));
        made->setAccessibleName(entry.title);
        tidyForms(made);
        auto *scroll = new QScrollArea(stack);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // The scroll area takes ownership of the pane and the stack owns the scroll area, so
        // paneList holds plain pointers that it must not delete.
        scroll->setWidget(made);
        // Page, list entry and row are added together; leaving one out for some pane would shift
        // all the panes after it.
        stack->addWidget(scroll);
        paneList.append(made);
        auto *item = new QListWidgetItem(QIcon::fromTheme(QLatin1String(entry.iconName)),
                                         entry.title, chooser);
        item->setToolTip(entry.title);
    }
    // Measured after the loop, when all the titles are in: a widest row of 150 with a frame of 1
    // gives 150 + 2 + 24 = 176.
    chooser->setFixedWidth(chooser->sizeHintForColumn(0) + 2 * chooser->frameWidth() + 24);
    connect(chooser, &QListWidget::currentRowChanged, stack, &QStackedWidget::setCurrentIndex);
    chooser->setCurrentRow(0);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    // Return in a field commits the field; it never closes the window.
    buttons->button(QDialogButtonBox::Close)->setAutoDefault(false);

    auto *panes = new QHBoxLayout;
    panes->addWidget(chooser);
    panes->addWidget(stack, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(panes, 1);
    layout->addWidget(buttons);

    // Ctrl+Page Down / Up step through the panes from anywhere in the window.
    auto *next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), this);
    connect(next, &QShortcut::activated, this, [this] { moveBy(1); });
    auto *previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), this);
    connect(previous, &QShortcut::activated, this, [this] { moveBy(-1); });

    // The default size comes first, so that a saved frame replaces it; without one it stands.
    resize(860, 600);
    if (const std::optional<QRect> saved = WindowFrames::load(QLatin1String(frameName)))
        setGeometry(WindowFrames::onScreen(*saved));
}

PreferencesWindow::~PreferencesWindow() = default;

void PreferencesWindow::set_location_in_prefs_dialog()
{
    for (PreferencesPane *each : std::as_const(paneList))
        each->load();
}

void PreferencesWindow::showPrefs()
{
    // A window already open is not reloaded, so a value still being typed is not overwritten.
    if (!isVisible())
        set_location_in_prefs_dialog();
    show();
    raise();
    activateWindow();
}

PreferencesPane *PreferencesWindow::pane(const QString &name) const
{
    for (PreferencesPane *each : paneList) {
        if (each->objectName() == name)
            return each;
    }
    return nullptr;
}

void PreferencesWindow::showPane(const QString &name)
{
    // An unknown name leaves the chosen pane as it is.
    if (PreferencesPane *found = pane(name))
        chooser->setCurrentRow(int(paneList.indexOf(found)));
}

void PreferencesWindow::moveBy(int step)
{
    // Adding count keeps the sum from going negative when stepping back from the first row: with 6
    // rows, (0 - 1 + 6) % 6 = 5, the last, and (5 + 1 + 6) % 6 = 0 wraps forward.
    const int count = chooser->count();
    chooser->setCurrentRow((chooser->currentRow() + step + count) % count);
}

void PreferencesWindow::hideEvent(QHideEvent *event)
{
    // A field being typed in is committed (its check runs) before the window goes.
    if (QWidget *typing = focusWidget())
        typing->clearFocus();
    WindowFrames::save(QLatin1String(frameName), geometry());
    QDialog::hideEvent(event);
}
