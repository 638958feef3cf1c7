/*
 * Owns the nine graph windows and up to two control panels, and keeps them all at one span, scroll
 * position, smoothing and choice of places. A panel's signal reaches a slot here, which copies the
 * new state to the other panel, stores it in the settings where it must last, and then redraws.
 * Scrolling just moves the index held by the shared control, while changes of span, smoothing or
 * places go through force_redraw, which invalidates the shared samples first. Panels are made on
 * first use, so the set-up methods read the settings again to bring a new one into line.
 */
#include "PresentationWindows.h"

#include "GraphPrinter.h"
#include "GraphWindow.h"
#include "NivoControlPanel.h"
#include "PrintSelectionDialog.h"
#include "WindowFrames.h"
#include "base/LocalDates.h"
#include "base/Localization.h"
#include "base/NaturalDateParser.h"
#include "base/NivoFormat.h"
#include "base/NivoTime.h"
#include "datastore/NivoDataManager.h"
#include "presentation/GraphRules.h"
#include "presentation/WebGraph.h"
#include "presentation/WindowPositions.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QSlider>

namespace {
SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}

// What differs between graph windows: the setting that remembers whether the window is open, and
// its untranslated title, which goes through L() when the window is made.
struct GraphWindowInfo
{
    BoolKey openKey;
    const char *title;
};

GraphWindowInfo infoOf(DataSelector selector)
{
    // Row n - 1 belongs to selector n, so the rows must stay in the order of the selector numbers.
    // A selector outside 1-9 gets the nearest end row.
    static const GraphWindowInfo table[9] = {
        {Keys::TempGraphWinOpen, "Temperature"},
        {Keys::DewGraphWinOpen, "Dew Point"},
        {Keys::WindchillGraphWinOpen, "Wind Chill"},
        {Keys::PressureGraphWinOpen, "Pressure"},
        {Keys::WindspeedGraphWinOpen, "Wind Speed"},
        {Keys::WinddirectionGraphWinOpen, "Wind Direction"},
        {Keys::PrecipitationGraphWinOpen, "Precipitation"},
        {Keys::PrecipitationCGraphWinOpen, "Daily Precipitation"},
        {Keys::RHGraphWinOpen, "Relative Humidity"},
    };
    return table[size_t(std::clamp(int(selector), 1, 9) - 1)];
}

constexpr int fadeSteps = 49;
}   // namespace

PresentationWindows::PresentationWindows(GraphSamples::ManagerLookup managers, QObject *parent)
    : QObject(parent), graphSamples(std::move(managers)), control(&graphSamples)
{
    // All nine windows exist from the start, whether or not they are ever shown, so saving
    // positions and redrawing can go through the array without null tests.
    for (int selector = SelectorTemperature; selector <= SelectorRH; ++selector) {
        const DataSelector which = DataSelector(selector);
        const GraphWindowInfo info = infoOf(which);
        auto window =
            std::make_unique<GraphWindow>(which, info.openKey, L(info.title), defaultFrame(which));
        window->graph().initWithController(&graphSamples, &control, which, NivoGraph::onScreen);
        window->graph().set_display_length();
        windows[size_t(selector - 1)] = std::move(window);
    }
    fadeTimer.setInterval(10);
    // One tick of the cross-fade: the two opacities add up to 1. The last tick ends the fade
    // through finishFade, which also stops this timer.
    connect(&fadeTimer, &QTimer::timeout, this, [this] {
        const double alpha = 0.02 * fadeStepDone;
        if (fadingOut)
            fadingOut->setTransparency(1.0 - alpha);
        if (fadingIn)
            fadingIn->setTransparency(alpha);
        Q_EMIT fadeStep(alpha);
        if (++fadeStepDone >= fadeSteps)
            finishFade();
    });
}

PresentationWindows::~PresentationWindows() = default;

// Gives null for a selector outside the graphs' range, for instance one read from a stored set of
// positions, so callers test the result.
GraphWindow *PresentationWindows::graphWindow(DataSelector selector) const
{
    if (selector < SelectorTemperature || selector > SelectorRH)
        return nullptr;
    return windows[size_t(selector - 1)].get();
}

// Null until ensurePanel has made that layout.
NivoControlPanel *PresentationWindows::controlPanel(bool vertical) const
{
    return vertical ? vPanel.get() : hPanel.get();
}

NivoControlPanel *PresentationWindows::activePanel() const
{
    return controlPanel(activeVertical);
}

// Just the panels made so far, the vertical one first. Loops over this list may therefore run
// before any panel exists and then do nothing.
QList<NivoControlPanel *> PresentationWindows::panels() const
{
    QList<NivoControlPanel *> both;
    if (vPanel)
        both.append(vPanel.get());
    if (hPanel)
        both.append(hPanel.get());
    return both;
}

namespace {
// The first run's cell of a graph in three rows of three: the wind chill graph, closed on a
// first run, last, where the log window goes instead.
int firstRunCell(DataSelector selector)
{
    // The index in this list is the cell, counted along the rows: wind speed, at index 3, starts
    // the second row.
    static const DataSelector order[9] = {SelectorTemperature,
                                          SelectorDewpoint,
                                          SelectorPressure,
                                          SelectorWindspeed,
                                          SelectorWinddirection,
                                          SelectorPrecipitation,
                                          SelectorCumulativePrecipitation,
                                          SelectorRH,
                                          SelectorWindchill};
    return int(std::find(std::begin(order), std::end(order), selector) - std::begin(order));
}

QRect availableArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The fixed size stands in when there is no primary screen, so that the arithmetic on frames
    // still has an area to divide.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
}
}   // namespace

// Cells count from 0, left to right and then down. Example with a free area of 1366 x 768 at the
// origin and no decoration margins: the panel takes 280, a column is (1366 - 280) / 3 = 362 wide
// and a row 256 high, so cell 5 (column 2, row 1) starts at 280 + 724 = 1004, 256. Whole-number
// division can leave a pixel or two free at the right and bottom.
QRect PresentationWindows::firstRunCell(int cell)
{
    // The graphs in three rows of three beside the vertical panel, all inside the screen's
    // free area; the frames leave room for each window's title bar and borders.
    const QRect area = availableArea();
    const QMargins &d = WindowFrames::decoration;
    const int panelWidth = d.left() + firstRunPanelFrame().width() + d.right();
    const int columnWidth = (area.width() - panelWidth) / 3;
    const int rowHeight = area.height() / 3;
    return QRect(area.x() + panelWidth + (cell % 3) * columnWidth + d.left(),
                 area.y() + (cell / 3) * rowHeight + d.top(), columnWidth - d.left() - d.right(),
                 rowHeight - d.top() - d.bottom());
}

// The full height of the free area at its left edge. firstRunCell takes the panel's width from
// here, so a change of the 280 moves the graphs along with it.
QRect PresentationWindows::firstRunPanelFrame()
{
    const QRect area = availableArea();
    const QMargins &d = WindowFrames::decoration;
    return QRect(area.x() + d.left(), area.y() + d.top(), 280,
                 area.height() - d.top() - d.bottom());
}

QRect PresentationWindows::firstRunLogFrame()
{
    return firstRunCell(8);
}

// Spans cells 0, 1, 3 and 4, the upper left two by two, with the gaps between them.
QRect PresentationWindows::firstRunReportFrame()
{
    return QRect(firstRunCell(0).topLeft(), firstRunCell(4).bottomRight());
}

QRect PresentationWindows::defaultFrame(DataSelector selector) const
{
    // The inner call needs the leading colons: the member of the same name would otherwise hide
    // the function that turns a selector into a cell number.
    return firstRunCell(::firstRunCell(selector));
}

QByteArray PresentationWindows::webGraphViewDraw(DataSelector selector, int location)
{
    return WebGraph::webGraphViewDraw(&graphSamples, selector, location);
}

// Opens a graph's window, or brings an open one to the front. The open key is stored so that
// reopenWindows shows the graph again at the next start. A selector without a window is ignored.
void PresentationWindows::showGraph(DataSelector selector)
{
    GraphWindow *window = graphWindow(selector);
    if (!window)
        return;
    window->graph().initWithController(&graphSamples, &control, selector, NivoGraph::onScreen);
    window->graph().set_display_length();
    window->show();
    window->raise();
    settings()->setBool(true, window->openKey());
    window->graph().forceRedraw();
}

// Returns the panel for a layout, making it the first time. The reference to the member pointer
// lets the new panel be stored in the right place for either layout.
NivoControlPanel *PresentationWindows::ensurePanel(bool vertical)
{
    std::unique_ptr<NivoControlPanel> &panel = vertical ? vPanel : hPanel;
    if (!panel) {
        panel = std::make_unique<NivoControlPanel>(
            vertical ? NivoControlPanel::Layout::Vertical : NivoControlPanel::Layout::Horizontal,
            vertical ? QStringLiteral("vControllerWin") : QStringLiteral("hControllerWin"));
        // The panel's constructor has already applied a saved frame if there was one, under the
        // same name as its object name. The first-run frame is set just when none is stored.
        if (!settings()->hasEntry({Keys::windowFrames, panel->objectName()})) {
            if (vertical) {
                panel->setGeometry(firstRunPanelFrame());
            } else {
                // Along the bottom of the free area, as wide as it.
                const QRect area = availableArea();
                const QMargins &d = WindowFrames::decoration;
                // The panel's own height, cut to a third of the free area, but never below what
                // its controls need. With 768 available the limit is 256, so a height of 190 stays
                // as it is.
                const int height = std::max(panel->minimumSizeHint().height(),
                                            std::min(panel->height(), area.height() / 3));
                panel->setGeometry(WindowFrames::onScreen(
                    QRect(area.x() + d.left(), area.bottom() - d.bottom() - height,
                          area.width() - d.left() - d.right(), height)));
            }
        }
        connectPanel(panel.get());
        // A panel made late still shows the current status, which setStatusBarText keeps in a
        // member for this.
        panel->buildText()->setText(statusText);
        // Sent once for each panel, after its widgets are bound and its signals connected, so a
        // receiver can use them straight away.
        Q_EMIT controlPanelCreated(panel.get());
    }
    return panel.get();
}

// Both layouts lead to the same slots. The sender goes along where the slot must read that panel's
// widgets; scrolling needs just the tag.
void PresentationWindows::connectPanel(NivoControlPanel *panel)
{
    connect(panel, &NivoControlPanel::scrollAction, this,
            [this](NivoControlPanel *, int tag) { scrollAction(tag); });
    connect(panel, &NivoControlPanel::scaleSliderIn, this, &PresentationWindows::scaleSliderIn);
    connect(panel, &NivoControlPanel::graphButtonAction, this,
            &PresentationWindows::externalGraphButtonAction);
    connect(panel, &NivoControlPanel::filterActionIn, this,
            &PresentationWindows::externalFilterAction);
    connect(panel, &NivoControlPanel::dateAction, this, &PresentationWindows::dateAction);
}

// Fills in a panel before it is shown. The argument is unused because each step here updates all
// existing panels, so the new one must already be stored in its member.
void PresentationWindows::setUpPanel(NivoControlPanel *)
{
    setUpGraphButtons();
    set_graph_scale();
    setUpFilterSlider();
    updateDateOfLastSample();
    applyButtons(control.buttons());
}

// Shows one layout, and fades the other out if it is on the screen.
void PresentationWindows::showController(bool vertical)
{
    // A fade still running is completed first. Otherwise its two panels would be replaced below
    // and the outgoing one could stay open, half transparent.
    if (fadeTimer.isActive())
        finishFade();
    activeVertical = vertical;
    NivoControlPanel *shown = ensurePanel(vertical);
    // Nothing to do if this layout is both the stored choice and visible. A stored choice alone is
    // not enough: at start the setting matches but no panel is shown yet.
    if (settings()->boolForKey(Keys::VControlPanel) == vertical && shown->isVisible())
        return;
    settings()->setObject(vertical ? QStringLiteral("1") : QStringLiteral("0"),
                          Keys::VControlPanel);
    settings()->setBool(true, Keys::controllerWinOpen);
    setUpPanel(shown);
    NivoControlPanel *other = controlPanel(!vertical);
    const bool fade = other && other->isVisible();
    // The opacity is set before show(), so a panel that fades in does not flash up at full
    // strength. Without a visible partner there is no fade and it starts opaque.
    shown->setTransparency(fade ? 0.0 : 1.0);
    shown->show();
    shown->raise();
    if (!fade)
        return;
    fadingIn = shown;
    fadingOut = other;
    fadeStepDone = 0;
    fadeTimer.start();
}

// Ends a fade, whether the timer ran out or a new switch cut it short.
void PresentationWindows::finishFade()
{
    fadeTimer.stop();
    if (fadingIn)
        fadingIn->setTransparency(1.0);
    if (fadingOut) {
        // closeForSwitch leaves the setting for an open controller true. The opacity is restored
        // only once the panel is closed, so it does not reappear for a moment, and it is opaque
        // when next shown.
        fadingOut->closeForSwitch();
        fadingOut->setTransparency(1.0);
    }
    fadingIn.clear();
    fadingOut.clear();
    Q_EMIT fadeFinished();
}

void PresentationWindows::applyButtons(GraphControl::Buttons buttons)
{
    changeBackButtonsStatus(buttons.back);
    changeFwdButtonsStatus(buttons.forward);
}

void PresentationWindows::changeBackButtonsStatus(bool enabled)
{
    for (NivoControlPanel *panel : panels())
        panel->changeBackButtonsStatus(enabled);
}

void PresentationWindows::changeFwdButtonsStatus(bool enabled)
{
    for (NivoControlPanel *panel : panels())
        panel->changeFwdButtonsStatus(enabled);
}

// Passes the control's index to all nine graphs, hidden ones too, so a window opened later does
// not lag behind.
void PresentationWindows::redrawGraphs()
{
    for (const auto &window : windows)
        window->graph().setScrollIndex(control.getScrollIndex(), true);
}

// do_scroll comes first: it moves the shared index that the date and the graphs then read, and
// returns which buttons can still be used at the new position.
void PresentationWindows::scrollAction(int tag)
{
    applyButtons(control.do_scroll(tag));
    updateDateOfLastSample();
    redrawGraphs();
    Q_EMIT keyViewsNeedRedraw();
}

// The control is updated along with the graphs because viewDate asks it for the display length
// when it works out the oldest position.
void PresentationWindows::resetDisplayLengths()
{
    control.set_display_length();
    for (const auto &window : windows)
        window->graph().set_display_length();
}

// Without a sender, the active panel's slider is read. If that panel has not been made, nothing
// happens.
void PresentationWindows::scaleSliderIn(NivoControlPanel *sender)
{
    if (!sender)
        sender = activePanel();
    if (!sender)
        return;
    const int value = sender->scaleSliderOut()->value();
    for (NivoControlPanel *panel : panels()) {
        if (panel != sender) {
            // The other slider is moved silently, or its valueChanged would bring control back
            // here with that panel as sender.
            const QSignalBlocker quiet(panel->scaleSliderOut());
            panel->scaleSliderOut()->setValue(value);
        }
    }
    // Stored before set_graph_scale is called, which takes the scale from the settings and not
    // from the slider.
    settings()->setObject(QString::number(GraphRules::scaleForSlider(value)), Keys::Scale);
    resetDisplayLengths();
    set_graph_scale();
    // The oldest position depends on the span; a shorter one may now be out of reach.
    applyButtons(control.do_scroll(0));
    force_redraw();
}

// Brings the sliders and their labels into line with the stored scale. The scale is clamped first,
// so a stored value out of range still gives a valid slider position and label.
void PresentationWindows::set_graph_scale()
{
    const int scale = GraphRules::clampedScale(settings()->integerForKey(Keys::Scale));
    const int position = GraphRules::sliderForScale(scale);
    const QString span = scale == 1 ? tr("1 day") : tr("%1 days").arg(scale);
    for (NivoControlPanel *panel : panels()) {
        const QSignalBlocker quiet(panel->scaleSliderOut());
        panel->scaleSliderOut()->setValue(position);
        panel->scaleValueText()->setText(span);
    }
    resetDisplayLengths();
}

void PresentationWindows::externalGraphButtonAction(NivoControlPanel *sender)
{
    if (!sender)
        return;
    for (int k = 0; k < 3; ++k) {
        const bool shown = sender->showGraph(k)->isChecked();
        // The sender's own box is set too, which changes nothing. The panels listen for clicked,
        // which setChecked does not send, so there is no loop.
        for (NivoControlPanel *panel : panels())
            panel->showGraph(k)->setChecked(shown);
        settings()->setBool(shown, Keys::showGraph.ofIndex(k));
    }
    force_redraw();
}

// Sets each box from the settings: whether it is ticked, the place's name and whether the place is
// in use. An unnamed place shows its number counted from 1, so index 0 becomes "Location 1".
void PresentationWindows::setUpGraphButtons()
{
    for (NivoControlPanel *panel : panels()) {
        for (int k = 0; k < 3; ++k) {
            QCheckBox *box = panel->showGraph(k);
            box->setChecked(settings()->boolForKey(Keys::showGraph.ofIndex(k)));
            const QString name = settings()->stringForKey(Keys::Location.ofIndex(k));
            const QString shown = name.isEmpty() ? tr("Location %1").arg(k + 1) : name;
            // A check box takes an ampersand in its text as a shortcut mark, so the name is made
            // fit for that; the tool tip gets the name as it is.
            box->setText(NivoFormat::mnemonicSafe(shown));
            box->setToolTip(shown);
            box->setEnabled(GraphSamples::isLocationInUse(k));
        }
    }
}

void PresentationWindows::externalFilterAction(NivoControlPanel *sender)
{
    if (!sender)
        return;
    const double f = sender->filterValue();
    for (NivoControlPanel *panel : panels()) {
        if (panel != sender)
            panel->setFilterValue(f);
        // The readout runs from 0.0 to 10.0, ten times the stored value: 0.35 is shown as 3.5.
        panel->filterValueOutlet()->setText(QString::number(f * 10, 'f', 1));
    }
    settings()->setFloat(float(f), Keys::filter1);
    force_redraw();
}

// Reads the smoothing back from the settings. setFilterValue sends no signal, so this does not
// store the value again or cause a redraw.
void PresentationWindows::setUpFilterSlider()
{
    const double f = settings()->floatForKey(Keys::filter1);
    for (NivoControlPanel *panel : panels()) {
        panel->setFilterValue(f);
        panel->filterValueOutlet()->setText(QString::number(f * 10, 'f', 1));
    }
}

// Copies the typed text to both panels and goes to that date. If it can't be shown, the fields
// return to the date on view.
void PresentationWindows::dateAction(NivoControlPanel *sender)
{
    NivoControlPanel *from = sender ? sender : (vPanel ? vPanel.get() : hPanel.get());
    if (!from)
        return;
    const QString text = from->dateStringOutlet()->text();
    for (NivoControlPanel *panel : panels())
        panel->dateStringOutlet()->setText(text);
    if (!viewDate(text))
        updateDateOfLastSample();
}

namespace {
// Tries one reading after another and takes the first that succeeds, so the order decides what an
// ambiguous text means. Extra spaces are removed first, and an empty text gives no date.
std::optional<QDateTime> parseTypedDate(const QString &typed)
{
    const QString text = typed.simplified();
    if (text.isEmpty())
        return std::nullopt;
    if (const std::optional<QDateTime> understood =
            NaturalDateParser::dateWithNaturalLanguageString(text))
        return understood;
    // The form the date field shows, which the reader of typed dates does not take.
    const QDateTime now = QDateTime::currentDateTime();
    const QString lower = text.toLower();
    if (lower == QLatin1String("now") || lower == QLatin1String("today"))
        return now;
    if (lower == QLatin1String("yesterday"))
        return now.addDays(-1);
    // The form the field shows, in the person's locale.
    const QDateTime shown = QLocale().toDateTime(text, LocalDates::dateTimeFormat());
    if (shown.isValid())
        return shown;
    double seconds = 0;
    if (NivoTime::parseIso(text, &seconds))
        return NivoTime::toDateTime(seconds);
    // The fixed formats use the C locale, so English month names are understood whatever language
    // the person has set.
    const QLocale c = QLocale::c();
    static const char *const withTime[] = {"HH:mm ddd dd-MMM-yyyy", "HH:mm dd-MMM-yyyy",
                                           "dd-MMM-yyyy HH:mm",     "d MMM yyyy HH:mm",
                                           "d/M/yyyy HH:mm",        "yyyy-MM-dd HH:mm"};
    for (const char *format : withTime) {
        const QDateTime parsed = c.toDateTime(text, QString::fromLatin1(format));
        if (parsed.isValid())
            return parsed;
    }
    static const char *const dayOnly[] = {"dd-MMM-yyyy",    "d MMM yyyy", "d MMMM yyyy",
                                          "ddd d MMM yyyy", "d/M/yyyy",   "yyyy-MM-dd"};
    for (const char *format : dayOnly) {
        const QDate parsed = c.toDate(text, QString::fromLatin1(format));
        // A day without a time stands for its noon, so 5/3/2024, if it gets this far, is 5 March
        // at 12:00.
        if (parsed.isValid())
            return QDateTime(parsed, QTime(12, 0));
    }
    return std::nullopt;
}
}   // namespace

// Moves all graphs to a typed date. Returns false, with nothing moved, if the text is no date or
// no place in use has a data manager.
bool PresentationWindows::viewDate(const QString &text)
{
    const std::optional<QDateTime> date = parseTypedDate(text);
    if (!date)
        return false;
    // The first usable place alone turns the date into an index, which then serves for all places.
    const NivoDataManager *place = nullptr;
    for (int k = 0; k < 3 && !place; ++k)
        if (GraphSamples::isLocationInUse(k))
            place = graphSamples.manager(k);
    if (!place)
        return false;
    const qint64 index = place->getIndexFromdate(*date);
    const quint32 oldest = graphSamples.oldestIndex(control.get_display_length());
    // Index 0 is the current position and larger ones lie further back. With an oldest position of
    // 1000, an index of 1200 becomes 1000 and -3 becomes 0. The limit depends on the span, hence
    // the display length.
    control.setScrollIndex(unsigned(std::clamp<qint64>(index, 0, oldest)));
    updateDateOfLastSample();
    redrawGraphs();
    Q_EMIT keyViewsNeedRedraw();
    applyButtons(control.buttons());
    return true;
}

// Stores the frames of all nine windows, closed ones included. A tag without a name is ignored,
// and the factory set is not overwritten from here.
void PresentationWindows::saveWindowPositions(int tag)
{
    if (WindowPositions::setName(tag).isEmpty() || tag == WindowPositions::factorySet)
        return;
    WindowPositions::Frames frames;
    for (const auto &window : windows)
        frames.insert(window->selector(), window->frame());
    WindowPositions::storeSet(tag, frames);
}

// Accepts tags 1-5 and moves just the windows named in the set; the others stay where they are. No
// window is opened by this.
void PresentationWindows::restoreWindowPositions(int tag)
{
    if (tag < 1 || tag > 5)
        return;
    const WindowPositions::Frames frames = WindowPositions::readSet(tag);
    for (auto it = frames.constBegin(); it != frames.constEnd(); ++it)
        if (GraphWindow *window = graphWindow(it.key()))
            window->setFrame(it.value());
}

void PresentationWindows::restoreDefaultWindowPositions()
{
    const WindowPositions::Frames frames = WindowPositions::readSet(WindowPositions::factorySet);
    for (auto it = frames.constBegin(); it != frames.constEnd(); ++it)
        if (GraphWindow *window = graphWindow(it.key()))
            window->setFrame(it.value());
}

void PresentationWindows::checkIfNeedSaveDefaultWindowSet()
{
    WindowPositions::Frames frames;
    for (const auto &window : windows)
        frames.insert(window->selector(), window->frame());
    WindowPositions::checkIfNeedSaveDefaultWindowSet(frames);
}

// The samples are invalidated before anything is told to redraw, so that the date, the key views
// and the graphs do not pick up values from before the change.
void PresentationWindows::force_redraw()
{
    graphSamples.invalidate();
    updateDateOfLastSample();
    Q_EMIT keyViewsNeedRedraw();
    for (const auto &window : windows)
        window->graph().forceRedraw();
}

// Refreshes the date and heading on each panel. Without a date the field is emptied; otherwise its
// text is replaced, which is how dateAction undoes an entry it could not use. Any index other than
// 0 counts as historical.
void PresentationWindows::updateDateOfLastSample()
{
    const std::optional<QDateTime> date = control.getScrolledDateFromSampleDate();
    const QString text = date ? LocalDates::dateTime(*date) : QString();
    const QString heading =
        control.getScrollIndex() != 0 ? L("Historical Conditions") : L("Current Conditions");
    for (NivoControlPanel *panel : panels()) {
        panel->dateStringOutlet()->setText(text);
        panel->currHistText()->setText(heading);
    }
}

void PresentationWindows::setStatusBarText(const QString &text)
{
    statusText = text;
    for (NivoControlPanel *panel : panels())
        panel->buildText()->setText(text);
}

// Restores the windows that were open at the end of the last run. Each one is raised as it is
// shown, so the order here is the stacking order, with the control panel last and on top.
void PresentationWindows::reopenWindows()
{
    const auto reopen = [this](DataSelector selector) {
        if (settings()->boolForKey(infoOf(selector).openKey))
            showGraph(selector);
    };
    reopen(SelectorTemperature);
    reopen(SelectorWindchill);
    for (const DataSelector selector :
         {SelectorDewpoint, SelectorPressure, SelectorWindspeed, SelectorWinddirection,
          SelectorPrecipitation, SelectorCumulativePrecipitation, SelectorRH})
        reopen(selector);
    if (settings()->boolForKey(Keys::controllerWinOpen))
        showController(settings()->boolForKey(Keys::VControlPanel));
    updateDateOfLastSample();
    // Comes last, when the windows to be reopened have been shown and their frames can be read.
    checkIfNeedSaveDefaultWindowSet();
}

void PresentationWindows::print()
{
    // The selection dialog is made once and kept. Connecting it only here means that one
    // confirmation starts one print job, however often the dialog has been opened.
    if (!printSelection) {
        printSelection = std::make_unique<PrintSelectionDialog>();
        connect(printSelection.get(), &PrintSelectionDialog::doPrint, this,
                [this](const QList<DataSelector> &selectors) {
                    if (selectors.isEmpty())
                        return;
                    QPrinter printer(QPrinter::HighResolution);
                    // Set before the print dialog is built on this printer, so landscape is what
                    // it starts from and the person can still change it. Cancelling the dialog
                    // prints nothing.
                    printer.setPageOrientation(QPageLayout::Landscape);
                    QPrintDialog dialog(&printer);
                    if (dialog.exec() == QDialog::Accepted)
                        printGraphs(&printer, selectors);
                });
    }
    printSelection->show();
    printSelection->raise();
    printSelection->activateWindow();
}

// Prints from the same samples and control that the windows use, and passes on the printer's
// success or failure.
bool PresentationWindows::printGraphs(QPrinter *printer, const QList<DataSelector> &selectors)
{
    return GraphPrinter::print(printer, selectors, &graphSamples, &control);
}
