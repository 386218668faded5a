// The panel's controls as the dialog template lays them out: groups, captions,
// value labels with the template's texts, bars, LEDs, the alarm list, the
// heating graph and the button row. Each control is named by its identifier.
#include "CCPL_RELVO7Dlg.h"

#include <algorithm>

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "CGraph.h"
#include "CIconButton.h"
#include "CXLabel.h"
#include "CXLed.h"
#include "CXListCtrl.h"
#include "CXProgressCtrl.h"
#include "IconResources.h"
#include "PanelIds.h"
#include "PanelTexts.h"
#include "PanelUiTexts.h"

namespace relvo7::panel::ui {

namespace {
// Every caption and idle text in the template is a UTF-8 C string, and each one passes through
// here.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Narrow enough for a 1024 x 768 screen; labels widen for longer texts.
constexpr int kValueWidth = 76;  // a value label beside a bar
// The default minimum for value(); wider labels pass their own width (48, 72, 80, 100, 120).
constexpr int kSmallWidth = 52;  // other value labels
// A minimum, not a fixed width: callers stretch the bar's column, so the bars take up spare width.
constexpr int kBarWidth = 70;

// All groups share the object name "group", while registered controls take their identifier as
// their name.
QGroupBox* group(const char* caption) {
    auto* g = new QGroupBox(u(caption));
    g->setObjectName(QStringLiteral("group"));
    return g;
}

QLabel* caption(const char* text) { return new QLabel(u(text)); }

// Controls the engine shows and hides (START, STOP, RESET, the motor picture)
// keep their room while hidden, so nothing around them moves on connect.
void keepPlaceWhenHidden(QWidget* w) {
    // Without this, a hidden widget gives up its room and the layout closes the gap.
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
}
} // namespace

// Builds the whole widget tree once and registers every named control in m_controls, so
// control(id) returns nullptr until this has run. The panel sits in a scroll area that fills the
// dialog with no margins.
void CCPL_RELVO7Dlg::buildControls() {
    using namespace id;
    m_panel = new QWidget;
    m_panel->setObjectName(QStringLiteral("panel"));
    // On a screen narrower than 1280 px (1024 x 768) a smaller type lets the panel fit sideways.
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->availableGeometry().width() < 1280) {
        QFont small = m_panel->font();
        if (small.pointSizeF() > 0) small.setPointSizeF(std::max(7.0, small.pointSizeF() - 1.5));
        else if (small.pixelSize() > 0) small.setPixelSize(std::max(9, small.pixelSize() - 2));
        m_panel->setFont(small);
    }

    // The object name is the identifier in decimal, e.g. 1048 becomes "1048". QHash::insert
    // replaces the earlier entry for a repeated identifier. The lambda returns QWidget*, so
    // callers cast back themselves.
    auto reg = [this](int ident, QWidget* w) {
        w->setObjectName(QString::number(ident));
        m_controls.insert(ident, w);
        return w;
    };
    // Shows its template text until the engine sets a value, so the layout is measured with the
    // idle text.
    auto value = [&](int ident, const char* text, int width = kSmallWidth) {
        auto* l = new CXLabel(u(text));
        l->setMinimumWidth(width);
        l->setMinimumHeight(20);
        reg(ident, l);
        return l;
    };
    auto bar = [&](int ident) {
        auto* b = new CXProgressCtrl;
        b->setMinimumWidth(kBarWidth);
        b->setFixedHeight(16);
        reg(ident, b);
        return b;
    };
    // The on and off icons share one size, and the LED is fixed to that size.
    auto led = [&](int ident, int on, int off, int w, int h) {
        auto* l = new CXLed;
        l->SetIcons(on, w, h, off, w, h);
        l->setFixedSize(w, h);
        reg(ident, l);
        return l;
    };
    auto iconButton = [&](int ident, int icon) {
        auto* b = new CIconButton;
        b->SetIcon(icon, 84, 20);
        b->setFixedSize(84, 20);
        b->setCursor(Qt::PointingHandCursor);
        reg(ident, b);
        return b;
    };
    // Neither autoDefault nor default is set, so Enter presses no button; accept() is empty as
    // well.
    auto button = [&](int ident, const char* text) {
        auto* b = new QPushButton(u(text));
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumWidth(80);
        b->setMinimumHeight(26);
        reg(ident, b);
        return b;
    };
    // A caption, a value label and its bar in one row of a grid.
    auto barRow = [&](QGridLayout* g, int row, const char* text, int label, const char* idle, int barId) {
        if (text) g->addWidget(caption(text), row, 0);
        g->addWidget(value(label, idle, kValueWidth), row, 1);
        g->addWidget(bar(barId), row, 2);
    };

    // Left column: relay state, relay mode, faults, motor, link.
    auto* relayState = group(kGroupRelayState);
    {
        auto* g = new QGridLayout(relayState);
        g->addWidget(led(LedTmlpp, icons::LedOn, icons::LedOff, 16, 16), 0, 0);
        g->addWidget(caption(kCaptionTmlpp), 0, 1);
        g->addWidget(led(LedFunctionRelay, icons::LedOn, icons::LedOff, 16, 16), 1, 0);
        g->addWidget(caption(kCaptionFunctionRelay), 1, 1);
        g->addWidget(led(LedMotorRelay, icons::LedOn, icons::LedOff, 16, 16), 2, 0);
        g->addWidget(caption(kCaptionMotorRelay), 2, 1);
        // Column 1 takes the spare width, so the LEDs in column 0 stay at their icon size.
        g->setColumnStretch(1, 1);
    }
    auto* relayMode = group(kGroupRelayMode);
    {
        auto* v = new QVBoxLayout(relayMode);
        for (auto [ident, text] : {std::pair{ModeSignalling, kModeSignalling}, std::pair{ModeTimer, kModeTimer},
                                   std::pair{ModeStarDelta, kModeStarDelta}}) {
            auto* r = new QRadioButton(u(text));
            // Display only: the relay decides, a click changes nothing.
            r->setAutoExclusive(false);
            // Mouse events pass through and focus is refused, so neither a click nor the keyboard
            // toggles a mode.
            r->setAttribute(Qt::WA_TransparentForMouseEvents);
            r->setFocusPolicy(Qt::NoFocus);
            v->addWidget(reg(ident, r));
        }
    }
    auto* fault = group(kGroupFault);
    {
        auto* v = new QVBoxLayout(fault);
        auto* leds = new QHBoxLayout;
        auto* f = led(LedFault, icons::FaultOn, icons::FaultOff, 128, 20);
        f->SetBlink(true);
        auto* in = led(LedButtonInputs, icons::InputsOn, icons::InputsOff, 48, 20);
        in->SetBlink(true);
        leds->addWidget(f);
        leds->addWidget(in);
        leds->addWidget(led(LedRestart, icons::SpzOn, icons::SpzOff, 48, 20));
        leds->addWidget(led(LedRemote, icons::RemoteOn, icons::RemoteOff, 34, 20));
        leds->addStretch();
        // The reset button starts hidden; keeping its place means showing it later does not shift
        // the LEDs.
        auto* reset = iconButton(Reset, icons::ResetFault);
        keepPlaceWhenHidden(reset);
        reset->hide();
        leds->addWidget(reset);
        v->addLayout(leds);
        // The list gets stretch 1 in the fault group, so it takes the group's spare height.
        m_alarms = new CXListCtrl;
        m_alarms->setMinimumSize(300, 150);
        v->addWidget(reg(AlarmList, m_alarms), 1);
    }
    auto* motor = group(kGroupMotor);
    {
        auto* h = new QGridLayout(motor);
        auto* start = iconButton(Start, icons::Start);
        auto* stop = iconButton(Stop, icons::Stop);
        // START and STOP start hidden. The motor picture, though shown, keeps its place as well,
        // since the engine may hide it.
        start->hide();
        stop->hide();
        auto* picture = new CXLed;
        // A single icon; SetState(true) displays it. The activity and clock pictures are set up
        // the same way.
        picture->SetIcons(icons::Motor, 48, 40);
        picture->SetState(true);
        picture->setFixedSize(48, 40);
        for (QWidget* w : {static_cast<QWidget*>(start), static_cast<QWidget*>(stop), static_cast<QWidget*>(picture)})
            keepPlaceWhenHidden(w);
        h->addWidget(start, 0, 0);
        h->addWidget(stop, 1, 0);
        // The picture spans both button rows. The stretch on column 2 and row 2 keeps the buttons
        // and picture in the top-left corner.
        h->addWidget(reg(MotorPicture, picture), 0, 1, 2, 1, Qt::AlignCenter);
        h->setColumnStretch(2, 1);
        h->setRowStretch(2, 1);
    }
    auto* link = group(kGroupLink);
    {
        auto* g = new QGridLayout(link);
        auto* activity = new CXLed;
        activity->SetIcons(picture::ActivityIdle, 40, 40);
        activity->SetState(true);
        activity->setFixedSize(40, 40);
        g->addWidget(caption(kCaptionActivity), 0, 0);
        g->addWidget(reg(Activity, activity), 0, 1, Qt::AlignLeft);
        g->addWidget(caption(kCaptionStatus), 1, 0);
        // Fixed: the status texts of a reconnection must not push the columns about.
        g->addWidget(value(StatusLabel, text::kStatusDisconnected, 120), 1, 1);
        // value() gave only a minimum of 120; fixing the width also stops long texts from widening
        // it.
        control(StatusLabel)->setFixedWidth(120);
        g->addWidget(caption(kCaptionSpeed), 2, 0);
        g->addWidget(value(1080, "", 100), 2, 1);
        g->addWidget(caption(kCaptionConnectionTime), 3, 0);
        g->addWidget(value(ConnectionClock, kIdleConnectionClock, 100), 3, 1);
        g->addWidget(caption(kCaptionAddress), 4, 0);
        m_address = new QLineEdit;
        m_address->setAlignment(Qt::AlignCenter);
        // Digits only, at most three: a relay's address is 1 to 247.
        m_address->setValidator(new QIntValidator(0, 999, m_address));
        m_address->setMaximumWidth(120);
        // Kept both in m_address for direct use and under 1048 for lookup by identifier.
        g->addWidget(reg(1048, m_address), 4, 1);
        g->setColumnStretch(2, 1);
    }
    // Relay state and mode sit side by side and the mode group takes spare width; the fault group
    // takes spare height in the left column.
    auto* left = new QVBoxLayout;
    auto* topLeft = new QHBoxLayout;
    topLeft->addWidget(relayState);
    topLeft->addWidget(relayMode, 1);
    left->addLayout(topLeft);
    left->addWidget(fault, 1);
    auto* bottomLeft = new QHBoxLayout;
    bottomLeft->addWidget(motor);
    bottomLeft->addWidget(link, 1);
    left->addLayout(bottomLeft);

    // Middle column: currents and voltages.
    auto* current = group(kGroupCurrent);
    {
        auto* v = new QVBoxLayout(current);
        auto* phases = group(kGroupPhaseCurrents);
        auto* g = new QGridLayout(phases);
        barRow(g, 0, kCaptionPhase1, PhaseCurrent1, text::kIdleCurrent, BarPhaseCurrent1);
        barRow(g, 1, kCaptionPhase2, PhaseCurrent2, text::kIdleCurrent, BarPhaseCurrent2);
        barRow(g, 2, kCaptionPhase3, PhaseCurrent3, text::kIdleCurrent, BarPhaseCurrent3);
        g->setColumnStretch(2, 1);
        v->addWidget(phases);
        // The two sequence currents one under the other, each with its bar.
        auto* sequences = new QGridLayout;
        // The sequence-current rows use the group caption texts as their row captions, with no
        // group box around them.
        barRow(sequences, 0, kGroupNegativeCurrent, NegativeCurrent, text::kIdleCurrent, BarNegativeCurrent);
        barRow(sequences, 1, kGroupZeroCurrent, ZeroCurrent, text::kIdleCurrent, BarZeroCurrent);
        sequences->setColumnStretch(2, 1);
        v->addLayout(sequences);
        // Averages over the period and their highest, starting and overload current.
        auto* averages = new QGridLayout;
        averages->addWidget(caption(kCaptionAverageCurrent), 0, 0);
        averages->addWidget(caption(kCaptionMax), 1, 0, Qt::AlignRight);
        int col = 1;
        for (int l : {AvgCurrent1, AvgCurrent2, AvgCurrent3}) averages->addWidget(value(l, text::kIdleCurrent), 0, col++);
        col = 1;
        for (int l : {MaxAvgCurrent1, MaxAvgCurrent2, MaxAvgCurrent3})
            averages->addWidget(value(l, text::kIdleCurrent), 1, col++);
        averages->addWidget(caption(kCaptionPeriod), 2, 0, Qt::AlignRight);
        averages->addWidget(value(AvgPeriod, text::kIdleSeconds), 2, 1);
        averages->addWidget(caption(kCaptionStartingCurrent), 3, 0);
        averages->addWidget(value(StartingCurrent, text::kIdleCurrent, kValueWidth), 3, 1, 1, 2);
        averages->addWidget(caption(kCaptionOverloadCurrent), 4, 0);
        averages->addWidget(value(OverloadCurrent, text::kIdleCurrent, kValueWidth), 4, 1, 1, 2);
        v->addLayout(averages);
    }
    auto* voltage = group(kGroupVoltage);
    {
        auto* v = new QVBoxLayout(voltage);
        auto* phases = group(kGroupPhaseVoltages);
        auto* g = new QGridLayout(phases);
        barRow(g, 0, kCaptionPhase1, PhaseVoltage1, text::kIdleVolts, BarPhaseVoltage1);
        barRow(g, 1, kCaptionPhase2, PhaseVoltage2, text::kIdleVolts, BarPhaseVoltage2);
        barRow(g, 2, kCaptionPhase3, PhaseVoltage3, text::kIdleVolts, BarPhaseVoltage3);
        g->setColumnStretch(2, 1);
        v->addWidget(phases);
        auto* lines = group(kGroupLineVoltages);
        auto* gl = new QGridLayout(lines);
        barRow(gl, 0, kCaptionAB, LineVoltage1, text::kIdleVolts, BarLineVoltage1);
        barRow(gl, 1, kCaptionBC, LineVoltage2, text::kIdleVolts, BarLineVoltage2);
        barRow(gl, 2, kCaptionCA, LineVoltage3, text::kIdleVolts, BarLineVoltage3);
        gl->setColumnStretch(2, 1);
        v->addWidget(lines);
        auto* negative = group(kGroupNegativeVoltage);
        auto* gn = new QGridLayout(negative);
        // No row caption, since the group title already names the negative voltage.
        barRow(gn, 0, nullptr, NegativeVoltage, text::kIdleVolts, BarNegativeVoltage);
        gn->setColumnStretch(2, 1);
        v->addWidget(negative);
        auto* sequences = new QGridLayout;
        sequences->addWidget(caption(kCaptionPositiveVoltage), 0, 0);
        sequences->addWidget(value(PositiveVoltage, text::kIdleVolts, kSmallWidth), 0, 1);
        sequences->addWidget(caption(kCaptionZeroVoltage), 1, 0);
        sequences->addWidget(value(ZeroVoltage, text::kIdleVolts, kSmallWidth), 1, 1);
        sequences->setColumnStretch(2, 1);
        v->addLayout(sequences);
    }
    auto* middle = new QVBoxLayout;
    middle->addWidget(current);
    middle->addWidget(voltage);
    // The stretch keeps the middle groups at the top when the column is taller than they need.
    middle->addStretch();

    // Right column: heating, times, powers, extra readings.
    auto* heating = new QGridLayout;
    heating->addWidget(caption(kCaptionHeating), 0, 0);
    heating->addWidget(caption(kCaptionHeatingScale), 0, 1, Qt::AlignRight);
    m_graph = new CGraph;
    m_graph->setMinimumSize(200, 96);
    heating->addWidget(reg(HeatingGraph, m_graph), 1, 0, 1, 2);
    heating->addWidget(value(HeatingPercent, kTemplatePercent, 48), 1, 2, Qt::AlignBottom);
    heating->setColumnStretch(0, 1);

    auto* time = group(kGroupTime);
    {
        auto* v = new QVBoxLayout(time);
        auto* restart = group(kGroupRestartTime);
        auto* gr = new QGridLayout(restart);
        barRow(gr, 0, nullptr, RestartTime, text::kTextOff, BarRestart);
        gr->setColumnStretch(2, 1);
        v->addWidget(restart);
        auto* g = new QGridLayout;
        g->addWidget(caption(kCaptionStartingTime), 0, 0);
        g->addWidget(value(StartingTime, text::kIdleSeconds), 0, 1);
        auto* trip = caption(kCaptionOverloadTripTime);
        auto* wait = caption(kCaptionOverloadWaitTime);
        // Both overload captions are long; wrapping them, with column 0 stretching, keeps the
        // values in column 1 from being pushed off.
        trip->setWordWrap(true);
        wait->setWordWrap(true);
        g->addWidget(trip, 1, 0);
        g->addWidget(value(OverloadTripTime, text::kTextNo), 1, 1);
        g->addWidget(wait, 2, 0);
        g->addWidget(value(OverloadWaitTime, text::kTextNo), 2, 1);
        g->setColumnStretch(0, 1);
        v->addLayout(g);
    }
    auto* powers = group(kGroupPowers);
    {
        auto* g = new QGridLayout(powers);
        // The box identifiers and label identifiers are paired by index (1154 with PowerValue1,
        // and so on). m_power keeps the boxes for direct use, and they are left empty here.
        const int boxes[3] = {1154, 1155, 1156};
        const int labels[3] = {PowerValue1, PowerValue2, PowerValue3};
        for (int i = 0; i < 3; ++i) {
            m_power[i] = new QComboBox;
            m_power[i]->setMinimumWidth(150);
            g->addWidget(reg(boxes[i], m_power[i]), i, 0);
            g->addWidget(value(labels[i], text::kIdleZero, 80), i, 1);
        }
        g->setColumnStretch(0, 1);
    }
    auto* extra = group(kGroupExtra);
    {
        auto* g = new QGridLayout(extra);
        // Each entry maps a caption to its label identifier and idle text; the loop lays them out
        // on rows 0 to 5 with row++.
        const std::pair<const char*, std::pair<int, const char*>> rows[] = {
            {kCaptionTemperature1, {Temperature1, kTemplateDegrees}},
            {kCaptionTemperature2, {Temperature2, kTemplateDegrees}},
            {kCaptionAnalogCurrent, {AnalogCurrent, text::kIdleMilliamps}},
            {kCaptionAnalogVoltage, {AnalogVoltage, text::kIdleAnalogVolts}},
            {kCaptionFrequency, {Frequency, text::kIdleHertz}},
            {kCaptionInsulation, {Insulation, text::kIdleMegaohms}},
        };
        int row = 0;
        for (const auto& [text, label] : rows) {
            g->addWidget(caption(text), row, 0);
            g->addWidget(value(label.first, label.second, 72), row++, 1);
        }
        g->setColumnStretch(0, 1);
    }
    auto* right = new QVBoxLayout;
    right->addLayout(heating);
    right->addWidget(time);
    right->addWidget(powers);
    right->addWidget(extra);
    right->addStretch();

    // Bottom row: the clock and the buttons.
    auto* bottom = new QHBoxLayout;
    auto* clock = new CXLed;
    clock->SetIcons(icons::Clock, 24, 24);
    clock->SetState(true);
    clock->setFixedSize(24, 24);
    bottom->addWidget(reg(1123, clock));
    bottom->addWidget(value(DateTimeLabel, "", 170));
    bottom->addSpacing(6);
    bottom->addWidget(button(Connect, text::kCaptionConnect));
    // The stretch before the exit button (1049) pushes it to the right edge, away from the other
    // buttons.
    bottom->addWidget(button(1117, kButtonDatabase));
    bottom->addWidget(button(Settings, kButtonSettings));
    bottom->addWidget(button(1001, kButtonParameters));
    auto* journal = button(Journal, kButtonJournal);
    // The journal button starts disabled, and nothing in this file enables it.
    journal->setEnabled(false);
    bottom->addWidget(journal);
    bottom->addWidget(button(1050, kButtonAbout));
    bottom->addStretch();
    bottom->addWidget(button(1049, kButtonExit));

    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(middle);
    columns->addLayout(right);
    // The three columns take all the spare height (stretch 1), while the button row keeps its
    // natural height.
    auto* all = new QVBoxLayout(m_panel);
    all->setContentsMargins(6, 6, 6, 6);
    all->addLayout(columns, 1);
    all->addLayout(bottom);

    // One rhythm for every group: tight rows (frames and colours: ApplyInterfaceSettings).
    for (QLayout* l : m_panel->findChildren<QLayout*>()) {
        l->setSpacing(4);
        if (l->parentWidget() && qobject_cast<QGroupBox*>(l->parentWidget()) && l->parentWidget()->layout() == l)
            l->setContentsMargins(8, 6, 8, 6);
    }
    // These come after the loop because the loop just set every layout, these two included, to 4.
    all->setSpacing(6);
    columns->setSpacing(6);
    // Runs last, once every group sits under m_panel, so the measures use the panel's font, which
    // may be smaller. Example: a 150 px title and a hint of 120 give 178.
    for (QGroupBox* g : m_panel->findChildren<QGroupBox*>())
        // Never narrower than the contents: a squeezed group cuts its texts.
        g->setMinimumWidth(std::max(g->fontMetrics().horizontalAdvance(g->title()) + 28, g->minimumSizeHint().width()));
    // Because the scroll area resizes its widget, the panel grows with the window, and scroll bars
    // appear only when the window is smaller than the panel's minimum size.
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("scroll"));
    m_scroll->setWidget(m_panel);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area is the dialog's only child and fills it edge to edge.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
}

} // namespace relvo7::panel::ui
