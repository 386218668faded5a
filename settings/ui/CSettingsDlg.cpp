/*
 * Shows the settings dialog over a copy of a settings record and writes the result to the profile.
 * The constructor copies the record, or the one given in the options, along with the serial device
 * list and the password entries. It then builds the controls, fills them from a SettingsForm made
 * by LoadControls and connects them. From then on each control writes its state into m_form as it
 * changes, and the apply methods work out which controls are enabled and how the window is
 * painted. Saving checks the numbers, converts the form into m_record with StoreControls, writes
 * the record and the RS-485 flag, applies autostart and closes.
 */
#include "CSettingsDlg.h"

#include "CPasswordDlg.h"
#include "SettingsDlgTexts.h"
#include "SettingsStore.h"
#include "settings/Autostart.h"
#include "core/FileDialogs.h"
#include "core/Prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSerialPortInfo>
#include <QVBoxLayout>

namespace relvo7 {

namespace T = SettingsDlgTexts;

namespace {

QString Id(int id) { return QString::number(id); }

template <class W>
W* Named(W* w, int id)
{
    // Returns the same pointer, so a widget can be created, named and stored in one expression.
    w->setObjectName(Id(id));
    return w;
}

QLineEdit* DigitsEdit(QWidget* parent, int id)
{
    auto* e = Named(new QLineEdit(parent), id);
    // The pattern also accepts an empty text, so an empty field is caught only at saving, by
    // InvalidNumberField.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

QComboBox* List(QWidget* parent, int id, const QStringList& entries)
{
    auto* c = Named(new QComboBox(parent), id);
    c->addItems(entries);
    return c;
}

QLabel* Picture(QWidget* parent, int id, const QString& resource, int size)
{
    auto* l = Named(new QLabel(parent), id);
    // The icon is rendered at exactly the fixed size, so the label never rescales it.
    l->setFixedSize(size, size);
    l->setPixmap(QIcon(resource).pixmap(size, size));
    return l;
}

QColor ToQColor(ColorRef c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }

// Half-way between two colours: the text of a disabled field.
QColor BlendColours(const QColor& a, const QColor& b)
{
    // Integer mean of each channel. For example, black text over (134, 148, 168) gives (67, 74,
    // 84).
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

// An index outside the list, such as a stored baud index beyond the entries, selects nothing (-1).
void SetIndex(QComboBox* c, int index) { c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1); }

} // namespace

QStringList CSettingsDlg::SystemSerialDevices(const QString& savedName)
{
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names << info.portName();
    // The names Qt finds are passed on with the by-id folder and the saved name; the resulting
    // list is what the port box shows.
    return LinuxSerialDevices(names, QStringLiteral("/dev/serial/by-id"), savedName);
}

// Default options: the live record, the system's serial devices, and the dialog-based password
// entries.
CSettingsDlg::CSettingsDlg(QWidget* parent) : CSettingsDlg(parent, Options{}) {}

// m_ports is built from m_record in the initializer list, so the class must declare m_record
// before m_ports. PortEntries is given &m_absentPort and writes into it.
CSettingsDlg::CSettingsDlg(QWidget* parent, Options options)
    : QDialog(parent), m_record(options.record ? *options.record : Settings()),
      m_ports(PortEntries(options.serialDevices ? *options.serialDevices
                                                : SystemSerialDevices(SettingsText(m_record.szPortName)),
                          SettingsText(m_record.szPortName), &m_absentPort)),
      m_newPassword(options.newPassword), m_currentPassword(options.currentPassword)
{
    // The panel asked for the password before opening when the settings
    // window is one of the guarded actions.
    m_protectionUnlocked = !ProtectionInForce(m_record) || (m_record.nPasswordScope & PasswordScopeSettings);
    setObjectName(Id(129));
    setWindowTitle(SettingsTexts::Title);
    // Connecting last means the first filling of the controls never runs the handlers that write
    // into m_form.
    buildControls();
    loadControls();
    connectControls();
}

void CSettingsDlg::buildControls()
{
    // Communication.
    m_port = List(this, 1006, m_ports);
    // A device path can be typed as well (a pseudo-terminal, a device the list misses).
    m_port->setEditable(true);
    // Typed text is never added to the list; it is kept only in m_form.typedPort.
    m_port->setInsertPolicy(QComboBox::NoInsert);
    m_port->lineEdit()->setMaxLength(kMaxPortNameChars + 1); // one more, so an over-long paste is refused, not cut
    m_port->setMinimumContentsLength(16);
    m_port->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The list opens wide enough for whole /dev/serial/by-id names; the box
    // shows the end of a long one and the whole name as its tooltip.
    m_port->view()->setMinimumWidth(m_port->view()->sizeHintForColumn(0) + 24);
    // A saved port that is not plugged in stays listed, greyed, until another is chosen.
    m_portAbsent = new QLabel(this);
    m_portAbsent->setObjectName(QStringLiteral("portAbsent"));
    m_portAbsent->setWordWrap(true);
    // Only a saved port that PortEntries kept in the list gets the grey text and the tooltip.
    if (const int i = m_ports.indexOf(m_absentPort); !m_absentPort.isEmpty() && i >= 0) {
        m_port->setItemData(i, QColor(Qt::gray), Qt::ForegroundRole);
        m_port->setItemData(i, SettingsTexts::PortAbsentEntry, Qt::ToolTipRole);
    }
    m_baud = List(this, 1007, BaudEntries());
    m_dataBits = List(this, 1008, DataBitsEntries());
    m_parity = List(this, 1009, ParityEntries());
    m_stopBits = List(this, 1010, StopBitsEntries());
    m_rs485 = new QCheckBox(T::Rs485Box, this);
    m_rs485->setObjectName(QStringLiteral("rs485"));
    m_rs485->setToolTip(T::Rs485Tip);
    m_ip = Named(new QLineEdit(this), 1168);
    m_ip->setValidator(new QRegularExpressionValidator(QRegularExpression(IpAddressPattern()), m_ip));
    m_tcpPort = DigitsEdit(this, 1030);
    m_address = DigitsEdit(this, 1027);
    m_timeout = DigitsEdit(this, 1012);
    m_retries = DigitsEdit(this, 1167);

    auto* comm = new QGroupBox(T::GroupCommunication, this);
    auto* cg = new QGridLayout(comm);
    // Rows in this order. The absent-port note is put right under the port row, across three
    // columns, which moves every later row down by one.
    const std::pair<QString, QWidget*> commRows[] = {
        {T::Control1006, m_port},    {T::Control1007, m_baud},     {T::Control1008, m_dataBits},
        {T::Control1009, m_parity},  {T::Control1010, m_stopBits}, {T::Rs485Caption, m_rs485},
        {T::Control1168, m_ip},
        {T::Control1030, m_tcpPort}, {T::Control1027, m_address},  {T::Control1012, m_timeout},
        {T::Control1167, m_retries},
    };
    int row = 0;
    for (const auto& [caption, widget] : commRows) {
        cg->addWidget(new QLabel(caption, comm), row, 0);
        cg->addWidget(widget, row++, 1);
        if (widget == m_port)
            cg->addWidget(m_portAbsent, row++, 0, 1, 3);
    }
    cg->addWidget(Picture(comm, 1126, QStringLiteral(":/settings/icon147.svg"), 48), 0, 2, 3, 1, Qt::AlignTop);

    // System options and password protection.
    m_topMost = Named(new QCheckBox(T::Control1014, this), 1014);
    m_autoStart = Named(new QCheckBox(T::Control1029, this), 1029);
    m_autoConnect = Named(new QCheckBox(T::Control1025, this), 1025);
    m_protect = Named(new QCheckBox(T::Control1019, this), 1019);
    m_passwordBox = Named(new QLineEdit(this), 1018);
    // Never holds the real password. It only shows the placeholder, masked, so the field looks
    // filled.
    m_passwordBox->setReadOnly(true);
    m_passwordBox->setEchoMode(QLineEdit::Password);
    m_passwordBox->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }")); // '*'
    m_passwordBox->setText(SettingsTexts::PasswordPlaceholder);
    m_changePassword = Named(new QPushButton(T::Control1023, this), 1023);
    // m_scope[i] pairs with kScopeBits[i] in the handlers and in showForm, so this order decides
    // which box controls which scope bit.
    const std::pair<int, const QString*> scopeBoxes[5] = {
        {1020, &T::Control1020}, {1021, &T::Control1021}, {1022, &T::Control1022},
        {1026, &T::Control1026}, {1024, &T::Control1024},
    };
    for (int i = 0; i < 5; ++i)
        m_scope[i] = Named(new QCheckBox(*scopeBoxes[i].second, this), scopeBoxes[i].first);
    m_lockPicture = Named(new QLabel(this), 1125);
    m_lockPicture->setFixedSize(48, 48);

    auto* system = new QGroupBox(T::GroupSystem, this);
    auto* sg = new QVBoxLayout(system);
    auto* sysTop = new QHBoxLayout;
    auto* sysChecks = new QVBoxLayout;
    sysChecks->addWidget(m_topMost);
    sysChecks->addWidget(m_autoStart);
    sysChecks->addWidget(m_autoConnect);
    sysTop->addLayout(sysChecks, 1);
    sysTop->addWidget(Picture(system, 1127, QStringLiteral(":/settings/icon148.svg"), 32), 0, Qt::AlignTop);
    sg->addLayout(sysTop);
    auto* security = new QGroupBox(T::GroupSecurity, system);
    auto* secLayout = new QGridLayout(security);
    secLayout->addWidget(m_lockPicture, 0, 0, 2, 1);
    secLayout->addWidget(m_protect, 0, 1, 1, 2);
    secLayout->addWidget(m_passwordBox, 1, 1);
    secLayout->addWidget(m_changePassword, 1, 2);
    auto* askFor = new QGroupBox(T::GroupAskFor, security);
    auto* askLayout = new QVBoxLayout(askFor);
    for (QCheckBox* c : m_scope)
        askLayout->addWidget(c);
    secLayout->addWidget(askFor, 2, 0, 1, 3);
    sg->addWidget(security);

    // Interface.
    m_plain = Named(new QRadioButton(T::Control1016, this), 1016);
    m_graphic = Named(new QRadioButton(T::Control1017, this), 1017);
    m_bgButton = Named(new QPushButton(T::Control1005, this), 1005);
    m_textButton = Named(new QPushButton(T::Control1004, this), 1004);
    m_paramButton = Named(new QPushButton(T::Control1028, this), 1028);
    auto* iface = new QGroupBox(T::GroupInterface, this);
    auto* ig = new QGridLayout(iface);
    ig->addWidget(m_plain, 0, 0);
    ig->addWidget(m_graphic, 0, 1);
    ig->addWidget(Picture(iface, 1128, QStringLiteral(":/settings/icon149.svg"), 32), 0, 2, Qt::AlignRight);
    ig->addWidget(new QLabel(T::ColourBackground, iface), 1, 0);
    ig->addWidget(m_bgButton, 1, 1);
    ig->addWidget(new QLabel(T::ColourText, iface), 2, 0);
    ig->addWidget(m_textButton, 2, 1);
    ig->addWidget(new QLabel(T::ColourParameter, iface), 3, 0);
    ig->addWidget(m_paramButton, 3, 1);

    m_analogTemp1 = Named(new QCheckBox(T::Control1173, this), 1173);
    m_analogTemp2 = Named(new QCheckBox(T::Control1174, this), 1174);
    m_analogCurrent = Named(new QCheckBox(T::Control1175, this), 1175);
    m_analogVoltage = Named(new QCheckBox(T::Control1176, this), 1176);
    auto* analog = new QGroupBox(T::GroupAnalog, this);
    auto* ag = new QGridLayout(analog);
    ag->addWidget(m_analogTemp1, 0, 0);
    ag->addWidget(m_analogTemp2, 0, 1);
    ag->addWidget(m_analogCurrent, 1, 0);
    ag->addWidget(m_analogVoltage, 1, 1);

    m_save = Named(new QPushButton(T::Control1002, this), 1002);
    m_defaults = Named(new QPushButton(T::Control1001, this), 1001);
    m_close = Named(new QPushButton(T::Control1116, this), 1116);
    // With auto-default off on all the other buttons, Enter in any field presses Save rather than
    // whichever button last had focus.
    m_save->setDefault(true);
    m_defaults->setAutoDefault(false);
    m_close->setAutoDefault(false);
    for (QPushButton* b : {m_bgButton, m_textButton, m_paramButton, m_changePassword})
        b->setAutoDefault(false);

    auto* left = new QVBoxLayout;
    left->addWidget(comm);
    left->addWidget(iface);
    auto* right = new QVBoxLayout;
    right->addWidget(system);
    right->addWidget(analog);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_defaults);
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);
}

void CSettingsDlg::connectControls()
{
    // Every control copies its state into the form at each change.
    connect(m_port, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Picking from the list drops any typed text, so the index alone decides the port.
        m_form.port = i;
        m_form.typedPort.clear();
        applyTransportRule();
    });
    // A choice from the list replaces what was typed, even the entry already current.
    connect(m_port, &QComboBox::activated, this, [this](int i) {
        m_form.port = i;
        m_form.typedPort.clear();
        applyTransportRule();
    });
    // The tooltip always holds the whole port text, even when the box shows only its end.
    connect(m_port, &QComboBox::currentTextChanged, m_port, &QWidget::setToolTip);
    // textEdited fires only on typing, never on setText, so showForm cannot fill typedPort.
    connect(m_port->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        m_form.typedPort = t;
        applyTransportRule();
    });
    connect(m_baud, &QComboBox::currentIndexChanged, this, [this](int i) { m_form.baud = i; });
    connect(m_dataBits, &QComboBox::currentIndexChanged, this, [this](int i) { m_form.dataBits = i; });
    connect(m_parity, &QComboBox::currentIndexChanged, this, [this](int i) { m_form.parity = i; });
    connect(m_stopBits, &QComboBox::currentIndexChanged, this, [this](int i) { m_form.stopBits = i; });
    connect(m_rs485, &QCheckBox::toggled, this, [this](bool on) { m_form.rs485 = on; });
    // The parse result is not kept here. invalidField parses the field's text again at saving.
    connect(m_ip, &QLineEdit::textChanged, this, [this](const QString& t) { ParseIpAddress(t, m_form.ipAddress); });
    connect(m_tcpPort, &QLineEdit::textChanged, this, [this](const QString& t) { m_form.tcpPort = t; });
    connect(m_address, &QLineEdit::textChanged, this, [this](const QString& t) { m_form.deviceAddress = t; });
    connect(m_timeout, &QLineEdit::textChanged, this, [this](const QString& t) { m_form.timeout = t; });
    connect(m_retries, &QLineEdit::textChanged, this, [this](const QString& t) { m_form.retries = t; });
    const std::pair<QCheckBox*, bool SettingsForm::*> flags[] = {
        {m_topMost, &SettingsForm::topMost},         {m_autoStart, &SettingsForm::autoStart},
        {m_autoConnect, &SettingsForm::autoConnect}, {m_analogTemp1, &SettingsForm::analogTemp1},
        {m_analogTemp2, &SettingsForm::analogTemp2}, {m_analogCurrent, &SettingsForm::analogCurrent},
        {m_analogVoltage, &SettingsForm::analogVoltage},
    };
    // One handler per box writes its tick into the SettingsForm member paired with it above.
    for (const auto& [box, member] : flags)
        connect(box, &QCheckBox::toggled, this, [this, member](bool on) { m_form.*member = on; });
    // Switching the protection off, or taking a guarded action out of it,
    // needs the password; refused, the box is ticked again.
    connect(m_protect, &QCheckBox::toggled, this, [this](bool on) {
        // Asks only when a password is saved in the record; ticking the box on never asks. The
        // blocker keeps the re-tick from running this handler again, and m_form.password stays as
        // it was.
        if (!on && m_record.bPassword && !mayLiftProtection()) {
            const QSignalBlocker block(m_protect);
            m_protect->setChecked(true);
            return;
        }
        m_form.password = on;
        applyPasswordRule();
    });
    for (int i = 0; i < 5; ++i) {
        connect(m_scope[i], &QCheckBox::toggled, this, [this, i](bool on) {
            // Only a bit set in the saved record needs the password. A box ticked during this
            // session can be unticked again freely.
            if (!on && m_record.bPassword && (m_record.nPasswordScope & kScopeBits[i]) && !mayLiftProtection()) {
                const QSignalBlocker block(m_scope[i]);
                m_scope[i]->setChecked(true);
                return;
            }
            if (on)
                m_form.scope |= kScopeBits[i];
            else
                m_form.scope &= ~std::uint32_t(kScopeBits[i]);
        });
    }
    // Style: a click (not a programmatic change) applies the style; the
    // graphic style also says when it takes effect.
    connect(m_plain, &QRadioButton::clicked, this, [this] {
        m_form.graphicStyle = false;
        applyColourStyle();
    });
    // clicked fires even on an already selected radio button, so the notice shows at each click.
    connect(m_graphic, &QRadioButton::clicked, this, [this] {
        m_form.graphicStyle = true;
        applyColourStyle();
        prompt().ask({SettingsTexts::StyleTitle, SettingsTexts::StyleRestart, PromptIcon::Information, PromptOk,
                      PromptOk});
    });
    // The member pointer tells changeColour which of the three form colours to edit.
    connect(m_bgButton, &QPushButton::clicked, this, [this] { changeColour(&SettingsForm::background); });
    connect(m_textButton, &QPushButton::clicked, this, [this] { changeColour(&SettingsForm::text); });
    connect(m_paramButton, &QPushButton::clicked, this, [this] { changeColour(&SettingsForm::parameter); });
    connect(m_changePassword, &QPushButton::clicked, this, &CSettingsDlg::changePassword);
    connect(m_defaults, &QPushButton::clicked, this, &CSettingsDlg::restoreDefaults);
    connect(m_save, &QPushButton::clicked, this, &CSettingsDlg::storeControls);
    // Closing skips storeControls, so the form's changes are dropped and nothing is saved.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

void CSettingsDlg::loadControls()
{
    // The port absence and the RS-485 flag are not part of the record, so they are set after
    // LoadControls. The RS-485 flag comes from the profile value "rs485".
    m_form = LoadControls(m_record, m_ports);
    m_form.absentPort = m_absentPort;
    m_form.rs485 = LoadSerialRs485();
    showForm();
    // The rules run after showForm, so each one reads the newly loaded form.
    applyPasswordRule();
    applyColourStyle();
    applyTransportRule();
}

void CSettingsDlg::showForm()
{
    // Blocks every control whose handler writes into m_form, so filling the controls cannot write
    // values back into the form halfway through. The two style radio buttons listen only to
    // clicked, which setChecked does not emit.
    const QSignalBlocker blockers[] = {
        QSignalBlocker(m_port),        QSignalBlocker(m_baud),        QSignalBlocker(m_dataBits),
        QSignalBlocker(m_parity),      QSignalBlocker(m_stopBits),    QSignalBlocker(m_ip),
        QSignalBlocker(m_tcpPort),     QSignalBlocker(m_address),     QSignalBlocker(m_timeout),
        QSignalBlocker(m_retries),     QSignalBlocker(m_topMost),     QSignalBlocker(m_autoStart),
        QSignalBlocker(m_autoConnect), QSignalBlocker(m_protect),     QSignalBlocker(m_analogTemp1),
        QSignalBlocker(m_analogTemp2), QSignalBlocker(m_analogCurrent), QSignalBlocker(m_analogVoltage),
        QSignalBlocker(m_scope[0]),    QSignalBlocker(m_scope[1]),    QSignalBlocker(m_scope[2]),
        QSignalBlocker(m_scope[3]),    QSignalBlocker(m_scope[4]),    QSignalBlocker(m_rs485),
    };
    SetIndex(m_port, m_form.port);
    SetIndex(m_baud, m_form.baud);
    SetIndex(m_dataBits, m_form.dataBits);
    SetIndex(m_parity, m_form.parity);
    SetIndex(m_stopBits, m_form.stopBits);
    m_rs485->setChecked(m_form.rs485);
    m_ip->setText(IpAddressText(m_form.ipAddress));
    m_tcpPort->setText(m_form.tcpPort);
    m_address->setText(m_form.deviceAddress);
    m_timeout->setText(m_form.timeout);
    m_retries->setText(m_form.retries);
    m_topMost->setChecked(m_form.topMost);
    m_autoStart->setChecked(m_form.autoStart);
    m_autoConnect->setChecked(m_form.autoConnect);
    m_protect->setChecked(m_form.password);
    for (int i = 0; i < 5; ++i)
        m_scope[i]->setChecked(m_form.scope & kScopeBits[i]);
    m_plain->setChecked(!m_form.graphicStyle);
    m_graphic->setChecked(m_form.graphicStyle);
    m_analogTemp1->setChecked(m_form.analogTemp1);
    m_analogTemp2->setChecked(m_form.analogTemp2);
    m_analogCurrent->setChecked(m_form.analogCurrent);
    m_analogVoltage->setChecked(m_form.analogVoltage);
}

void CSettingsDlg::applyTransportRule()
{
    m_portAbsent->setText(SettingsTexts::PortAbsent.arg(m_form.absentPort));
    // The note shows only while the chosen port is the saved one that is not plugged in.
    m_portAbsent->setVisible(m_form.portAbsent());
    // With TCP chosen, the serial settings and RS-485 are disabled and the IP and TCP port fields
    // enabled, and the other way round. The port box stays enabled so the choice can be changed
    // back.
    const bool tcp = m_form.tcpSelected();
    for (QComboBox* c : {m_baud, m_dataBits, m_parity, m_stopBits})
        c->setEnabled(!tcp);
    m_rs485->setEnabled(!tcp);
    m_ip->setEnabled(tcp);
    m_tcpPort->setEnabled(tcp);
    m_port->setEnabled(true);
}

void CSettingsDlg::applyPasswordRule()
{
    const bool on = m_form.password;
    // The password field, the change button and the scope boxes work only while protection is
    // ticked. Disabled scope boxes keep their ticks.
    m_passwordBox->setEnabled(on);
    m_changePassword->setEnabled(on);
    for (QCheckBox* c : m_scope)
        c->setEnabled(on);
    const QString icon = on ? QStringLiteral(":/settings/icon145.svg") : QStringLiteral(":/settings/icon146.svg");
    m_lockPicture->setPixmap(QIcon(icon).pixmap(48, 48));
    m_lockPicture->setProperty("locked", on);
}

void CSettingsDlg::applyColourStyle()
{
    ApplyColourStyle(m_form, m_record);
    for (QPushButton* b : {m_bgButton, m_textButton, m_paramButton})
        b->setEnabled(m_form.graphicStyle);
    paintColours();
}

void CSettingsDlg::paintColours()
{
    // Starting from the application palette each time means that switching to the plain style
    // drops the colours applied earlier.
    QPalette p = QApplication::palette();
    if (m_form.graphicStyle) {
        // Graphic style: background for the window and the fields, the text colour for labels, the
        // parameter colour for field text.
        const QColor bg = ToQColor(m_form.background);
        p.setColor(QPalette::Window, bg);
        p.setColor(QPalette::WindowText, ToQColor(m_form.text));
        p.setColor(QPalette::Base, bg);
        p.setColor(QPalette::Text, ToQColor(m_form.parameter));
    } else {
        const QColor text = p.color(QPalette::WindowText);
        // Plain style: window and fields take the button colour, and field text takes the label
        // colour.
        p.setColor(QPalette::Window, p.color(QPalette::Button));
        p.setColor(QPalette::Base, p.color(QPalette::Button));
        p.setColor(QPalette::Text, text);
    }
    // Disabled fields (the IP address and port while a serial port is chosen,
    // and the other way round) must look disabled: no field background, and
    // their text half-way to the background.
    const QColor window = p.color(QPalette::Active, QPalette::Window);
    // For example, parameter colour (0, 0, 255) over window (134, 148, 168) gives disabled text
    // (67, 74, 211).
    const QColor faded = BlendColours(p.color(QPalette::Active, QPalette::Text), window);
    const QColor fadedLabel = BlendColours(p.color(QPalette::Active, QPalette::WindowText), window);
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Text, faded);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, faded);
    p.setColor(QPalette::Disabled, QPalette::WindowText, fadedLabel);
    setPalette(p);
    // Without auto-fill the dialog would not paint its Window colour behind the controls.
    setAutoFillBackground(true);
    update();
}

void CSettingsDlg::changeColour(ColorRef SettingsForm::*colour)
{
    // A cancelled choice returns nullopt and leaves the colour as it was. Only the form and the
    // painting change here; the record changes at saving.
    if (const std::optional<std::uint32_t> chosen = fileDialogs().chooseColor(m_form.*colour)) {
        m_form.*colour = *chosen;
        paintColours();
    }
}

bool CSettingsDlg::mayLiftProtection()
{
    // Asks at most once per dialog: a correct entry keeps m_protectionUnlocked true, while a wrong
    // one leaves it false so the next attempt asks again. m_currentPassword, when given, replaces
    // passwordEntry().
    if (!m_protectionUnlocked && ProtectionInForce(m_record))
        m_protectionUnlocked = CheckPassword(m_currentPassword ? *m_currentPassword : passwordEntry(), m_record);
    // Returns true without asking when no protection is in force.
    return m_protectionUnlocked || !ProtectionInForce(m_record);
}

void CSettingsDlg::changePassword()
{
    // Only someone who knows the password in force may replace it.
    if (!mayLiftProtection())
        return;
    NewPasswordDialogEntry dialogEntry(this);
    // An entry given in the options takes precedence over the set-mode dialog.
    PasswordEntry& entry = m_newPassword ? *m_newPassword : dialogEntry;
    const std::optional<QString> password = entry.enterPassword();
    // Cancelling returns nullopt, and the record keeps its password.
    if (!password)
        return;
    // The new password goes into this dialog's copy of the record.
    if (!StoreNewPassword(m_record, *password))
        prompt().ask({PasswordTexts::CannotStoreTitle, PasswordTexts::CannotStore, PromptIcon::Warning, PromptOk,
                      PromptOk});
}

void CSettingsDlg::restoreDefaults()
{
    // Only Yes continues, and Yes is the preselected answer.
    if (prompt().ask({SettingsTexts::DefaultsTitle, SettingsTexts::DefaultsQuestion, PromptIcon::Warning,
                      PromptYes | PromptNo, PromptYes}) != PromptYes)
        return;
    // The password protection is not part of the defaults: it is changed
    // with its own controls, by someone who knows the password.
    m_record = DefaultsKeepingProtection(m_record);
    // loadControls reads "rs485" from the profile again, so the flag is reset afterwards and
    // showForm runs once more to show the box unticked.
    loadControls();
    m_form.rs485 = false;   // saved with the rest
    showForm();
}

QLineEdit* CSettingsDlg::invalidField()
{
    std::uint32_t ip = 0;
    // Parsed from the field's text, so an address that is only partly typed counts as invalid. It
    // is checked before the number fields.
    if (!ParseIpAddress(m_ip->text(), ip))
        return m_ip;
    // Only the first field that InvalidNumberField reports is returned, so only that field gets
    // focus.
    switch (InvalidNumberField(m_form)) {
    case FormField::DeviceAddress: return m_address;
    case FormField::Timeout: return m_timeout;
    case FormField::Retries: return m_retries;
    case FormField::TcpPort: return m_tcpPort;
    case FormField::Port: // checked on saving, with its own message
    case FormField::None: break;
    }
    return nullptr;
}

void CSettingsDlg::storeControls()
{
    // A number that cannot be read keeps the dialog open on that field.
    if (QLineEdit* bad = invalidField()) {
        // The retries field, and any other field, gets the general number message.
        const QString& text = bad == m_ip        ? SettingsTexts::InvalidIpAddress
                              : bad == m_address ? SettingsTexts::InvalidDeviceAddress
                              : bad == m_timeout ? SettingsTexts::InvalidTimeout
                              : bad == m_tcpPort ? SettingsTexts::InvalidTcpPort
                                                 : SettingsTexts::InvalidNumber;
        prompt().ask({QStringLiteral("CPL_RELVO7"), text, PromptIcon::Warning, PromptOk, PromptOk});
        bad->setFocus();
        bad->selectAll();
        return;
    }
    // StoreControls reports Port for a port name that does not fit; the dialog stays open with the
    // port text selected.
    if (StoreControls(m_form, m_record) == FormField::Port) {
        prompt().ask({QStringLiteral("CPL_RELVO7"), SettingsTexts::PortNameTooLong, PromptIcon::Warning, PromptOk,
                      PromptOk});
        m_port->setFocus();
        m_port->lineEdit()->selectAll();
        return;
    }
    // The && makes RS-485 be written only after the record was saved, and autostart is applied
    // only when both succeeded. The dialog closes in either case.
    if (SaveSettings(m_record) && SaveSerialRs485(m_form.rs485))
        ApplyAutostart(m_record.bAutoStart != 0);
    else
        prompt().error(SettingsTexts::SaveFailed);
    accept();
}

void CSettingsDlg::keyPressEvent(QKeyEvent* event)
{
    // Escape does nothing here; the dialog closes with its own buttons.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the event stops QDialog from turning Escape into reject. Every other key,
        // Enter included, still reaches QDialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace relvo7
