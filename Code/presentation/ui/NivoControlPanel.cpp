/*
 * Builds one control window from either of two forms and turns what the person does in it into
 * signals that carry the panel itself. The constructor sets up the chosen form, and bind copies
 * that form's widget pointers into members, so the remaining methods need not know which layout
 * they serve. The window's frame is loaded on construction and saved when the window is hidden or
 * destroyed while visible. A flag shared by closeForSwitch and closeEvent tells a change of layout
 * from a real closing.
 */
#include "NivoControlPanel.h"

#include "WindowFrames.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "ui_HorizControlPanel.h"
#include "ui_VertControlPanel.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QStyle>

NivoControlPanel::NivoControlPanel(Layout layout, const QString &frameAutosaveName, QWidget *parent)
    : QWidget(parent, Qt::Window), which(layout), autosaveName(frameAutosaveName)
{
    // Named before setupUi, which gives the widget the form's name only if it has none yet. The
    // owner looks up the saved frame under this object name.
    setObjectName(frameAutosaveName);
    if (layout == Layout::Vertical) {
        // The form object can go out of scope here: its widgets are children of this window, and
        // bind has kept the pointers.
        Ui::VertControlPanel panelForm;
        panelForm.setupUi(this);
        bind(panelForm);
    } else {
        Ui::HorizControlPanel panelForm;
        panelForm.setupUi(this);
        bind(panelForm);
    }
    // Placed at the size it will have: no smaller than its controls need.
    if (const std::optional<QRect> saved = WindowFrames::load(autosaveName))
        setGeometry(WindowFrames::onScreen(
            QRect(saved->topLeft(), saved->size().expandedTo(minimumSizeHint()))));
    else
        resize(
            sizeHint().expandedTo(layout == Layout::Vertical ? QSize(250, 640) : QSize(1000, 190)));
}

bool NivoControlPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The span slider is drawn with the shortest span at the left (its arrow keys follow):
    // Home and End go to the ends as drawn.
    if (watched == scaleSlider && event->type() == QEvent::KeyPress) {
        // Home goes to the maximum, the longest span, which is drawn at the left end. Returning
        // true keeps the slider from handling the key the other way round.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Home || key == Qt::Key_End) {
            scaleSlider->setValue(key == Qt::Key_Home ? scaleSlider->maximum()
                                                      : scaleSlider->minimum());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A visible panel must save here, since by the time the base class hides the window this class's
// hideEvent can no longer be reached.
NivoControlPanel::~NivoControlPanel()
{
    if (isVisible())
        WindowFrames::save(autosaveName, geometry());
}

// A template because the two generated form classes are unrelated types that merely use the same
// widget names. Both forms need every name read here, or the build fails.
template <typename Form> void NivoControlPanel::bind(Form &panelForm)
{
    backButtons = {panelForm.backButtonOutlet1, panelForm.backButtonOutlet2,
                   panelForm.backButtonOutlet3};
    fwdButtons = {panelForm.fwdButtonOutlet1, panelForm.fwdButtonOutlet2,
                  panelForm.fwdButtonOutlet3};
    scaleSlider = panelForm.scaleSliderOut;
    filterSlider = panelForm.filterOutlet;
    filterReadout = panelForm.filterValueOutlet;
    scaleValue = panelForm.scaleValueText;
    showGraphs = {panelForm.showGraph1, panelForm.showGraph2, panelForm.showGraph3};
    dateField = panelForm.dateStringOutlet;
    heading = panelForm.currHistText;
    keyView = panelForm.myKeyView;
    progress = {panelForm.lookupProgress1, panelForm.lookupProgress2, panelForm.lookupProgress3};
    for (int k = 0; k < 3; ++k)
        progress[size_t(k)]->setAccessibleName(tr("Looking up place %1").arg(k + 1));
    keyView->setAccessibleName(tr("Current readings"));
    statusText = panelForm.buildText;
    ageText = panelForm.dbAge;

    // The desktop style's own pictures for the scroll buttons.
    const QStyle::StandardPixmap icons[6] = {
        QStyle::SP_ArrowBack,    QStyle::SP_MediaSeekBackward, QStyle::SP_MediaSkipBackward,
        QStyle::SP_ArrowForward, QStyle::SP_MediaSeekForward,  QStyle::SP_MediaSkipForward};
    // The icons are three for back, then three for forward, so button k takes k and k + 3.
    for (int k = 0; k < 3; ++k) {
        backButtons[size_t(k)]->setIcon(style()->standardIcon(icons[k]));
        fwdButtons[size_t(k)]->setIcon(style()->standardIcon(icons[k + 3]));
    }
    for (QToolButton *button : backButtons)
        connect(button, &QToolButton::clicked, this,
                [this, button] { Q_EMIT scrollAction(this, button->property("tag").toInt()); });
    for (QToolButton *button : fwdButtons)
        connect(button, &QToolButton::clicked, this,
                [this, button] { Q_EMIT scrollAction(this, button->property("tag").toInt()); });
    // The span follows the slider once it is let go, so dragging does not redraw each step.
    connect(scaleSlider, &QSlider::valueChanged, this, [this] {
        if (!scaleSlider->isSliderDown())
            Q_EMIT scaleSliderIn(this);
    });
    connect(scaleSlider, &QSlider::sliderReleased, this, [this] { Q_EMIT scaleSliderIn(this); });
    scaleSlider->installEventFilter(this);
    // Keys and wheel steps arrive with the slider not held down and are reported at once; a drag
    // is reported on release.
    connect(filterSlider, &QSlider::valueChanged, this, [this] {
        if (!filterSlider->isSliderDown())
            Q_EMIT filterActionIn(this);
    });
    connect(filterSlider, &QSlider::sliderReleased, this, [this] { Q_EMIT filterActionIn(this); });
    // Uses clicked, not toggled, so the owner can call setChecked on the boxes without setting off
    // another action.
    for (QCheckBox *box : showGraphs)
        connect(box, &QCheckBox::clicked, this, [this] { Q_EMIT graphButtonAction(this); });
    connect(dateField, &QLineEdit::returnPressed, this, [this] { Q_EMIT dateAction(this); });
}

void NivoControlPanel::setTransparency(double alpha)
{
    setWindowOpacity(alpha);
}

void NivoControlPanel::changeFwdButtonsStatus(bool enabled)
{
    for (QToolButton *button : fwdButtons)
        button->setEnabled(enabled);
}

void NivoControlPanel::changeBackButtonsStatus(bool enabled)
{
    for (QToolButton *button : backButtons)
        button->setEnabled(enabled);
}

double NivoControlPanel::filterValue() const
{
    return filterSlider->value() / 100.0;
}

// Blocks the slider's signals so that copying a value between panels does not start a new filter
// action. The value is held to 0.0-1.0 and rounded to a hundredth: 0.256 puts the slider at 26,
// and filterValue then gives 0.26.
void NivoControlPanel::setFilterValue(double f)
{
    const QSignalBlocker quiet(filterSlider);
    filterSlider->setValue(int(std::lround(std::clamp(f, 0.0, 1.0) * 100)));
}

void NivoControlPanel::closeForSwitch()
{
    // close() delivers the close event before it returns, so the flag is set just for that event.
    switching = true;
    close();
    switching = false;
}

void NivoControlPanel::closeEvent(QCloseEvent *event)
{
    // Records the panel as closed, so it is not reopened at the next start, unless the other
    // layout is taking its place.
    if (!switching)
        SettingsStore::sharedInstance()->setBool(false, Keys::controllerWinOpen);
    QWidget::closeEvent(event);
}

// Closing also hides the window, so this saves the frame on both kinds of close.
void NivoControlPanel::hideEvent(QHideEvent *event)
{
    WindowFrames::save(autosaveName, geometry());
    QWidget::hideEvent(event);
}
