/*
 * Shows one client in a side panel: heading and record lines, coloured delivery panels, two
 * contact boxes and a message box for a ticket. fill() loads a client and overwrites the boxes;
 * renew() brings in a newer row for the same client, or empties the panel when there is none, and
 * keeps what the person has typed. For this, each contact box has a base, the stored value it
 * stands on, and a shown text, what the box held when it was filled. Both paths end by painting
 * the lines and emitting contactShown().
 */
#include "DetailView.h"

#include "CellText.h"
#include "ClientEvaluator.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Days from the date to today; NULL counts as very old.
qint64 daysSince(const QVariant& value, const QDate& today)
{
    // The largest number makes a missing date late under any limit. A date after today gives a
    // negative count and so is not late.
    const QDate date = value.toDate();
    if (value.isNull() || !date.isValid())
        return std::numeric_limits<qint64>::max();
    return date.daysTo(today);
}

// The background shows on labels that fill their own, as statusPanel() sets them up; on the others
// just the text colour is seen.
void setLineColours(QLabel* label, const QColor& text, const QColor& background)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Window, background);
    label->setPalette(palette);
}

// A line in order, or exempt: its colour on the panel's blue.
void setTextColor(QLabel* label, const QColor& color)
{
    setLineColours(label, color, DetailView::kPanelBackground);
}

// A line that is late: white text on the red that marks it.
void setOverdue(QLabel* label)
{
    setLineColours(label, DetailView::kWhite, DetailView::kRed);
}
} // namespace

namespace {
// What a line shows while no client is in the panel.
constexpr const char* kCaption = "captionWithoutClient";
const QString kNoClient = QStringLiteral("Nenhum cliente: dê duplo clique num quadro.");
} // namespace

// The order of the calls is the order of the lines on the panel. fitMessageBox() needs the message
// box that addTicketRequest() makes, and the loop at the end needs all labels to exist.
DetailView::DetailView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DetailView"));
    // The lines one under the other, each as tall as its text needs at the
    // column's width: a line longer than the column wraps, never cut.
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(4, 0, 4, 0);
    lines->setSpacing(1);
    addClientLines(lines);
    lines->addSpacing(4);
    addDeliveryPanels(lines);
    lines->addSpacing(4);
    addContactBoxes(lines);
    addTicketRequest(lines);
    m_dataPanel = textLine(lines, "paneldados", tr("Dados"));
    fitMessageBox();

    // Names, cities and the other client data come from the installations: shown as they are, never as markup.
    for (QLabel* label : findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        // The first text is kept on the label itself, so that clearLines() can put it back. A
        // label made after this loop has no such property and would be blanked there.
        label->setProperty(kCaption, label->text());
    }
}

QLabel* DetailView::textLine(QVBoxLayout* lines, const char* name, const QString& caption)
{
    auto* label = new QLabel(caption, this);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    lines->addWidget(label);
    return label;
}

void DetailView::addClientLines(QVBoxLayout* lines)
{
    // Whose data the panel shows: the trade name and the CNPJ.
    m_heading = textLine(lines, "lblClientePainel", kNoClient);
    // Bold only, here and below: the size is the column's.
    QFont headingFont;
    headingFont.setBold(true);
    m_heading->setFont(headingFont);
    m_companyNameLine = textLine(lines, "DBText1", QString());
    m_fantasyNameLine = textLine(lines, "DBText2", QString());
    m_phoneLine = textLine(lines, "lbltelefone", tr("Telefone"));
    m_cityLine = textLine(lines, "lblcidade", tr("Cidade / Estado"));
}

void DetailView::addDeliveryPanels(QVBoxLayout* lines)
{
    m_lastSpedPanel = statusPanel("panelultimosped", tr("Último SPED"));
    m_lastNfeXmlPanel = statusPanel("panelultimoXMLNFE", tr("Último XML NFE"));
    m_lastNfceXmlPanel = statusPanel("panelultimoXMLNFCE", tr("Último XML NFCE"));
    m_lastNfeReportPanel = statusPanel("panelultimogerencialnfe", tr("Último Gerencial NFE"));
    m_lastNfceReportPanel = statusPanel("panelultimogerencialnfce", tr("Último Gerencial NFCE"));
    m_lastBalancePanel = statusPanel("PanelUltimoBalanco", tr("Último Balanço "));
    m_lastAccessPanel = statusPanel("panelultimoacesso", tr("Ultimo Acesso"));
    m_lastBackupPanel = statusPanel("panelultimoBackup", tr("Ultimo Backup"));
    for (QLabel* panel : {m_lastSpedPanel, m_lastNfeXmlPanel, m_lastNfceXmlPanel, m_lastNfeReportPanel,
                          m_lastNfceReportPanel, m_lastBalancePanel, m_lastAccessPanel, m_lastBackupPanel})
        lines->addWidget(panel);
}

void DetailView::addContactBoxes(QVBoxLayout* lines)
{
    addContact(lines, "Label15", tr("Email Contador:"), "editemailcontador", "BtnGravarEmailContador",
               &m_accountantEmailEdit, &m_saveEmailButton);
    connect(m_saveEmailButton, &QPushButton::clicked, this, &DetailView::saveEmailRequested);
    addContact(lines, "Label17", tr("Telefone:"), "EditTelefone", "BtnGravarTelefoneCliente", &m_phoneEdit,
               &m_savePhoneButton);
    connect(m_savePhoneButton, &QPushButton::clicked, this, &DetailView::savePhoneRequested);
}

// The new box and button are handed back through edit and button, so that the caller can keep them
// and connect the button. The box is made before the button because Qt's default Tab order follows
// creation: Tab goes from the box to its "Gravar".
void DetailView::addContact(QVBoxLayout* lines, const char* captionName, const QString& caption, const char* editName,
                            const char* buttonName, QLineEdit** edit, QPushButton** button)
{
    // Its caption and its "Gravar" button on one line, the box over the
    // column's whole width below, so that an address shows whole.
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(caption, this);
    label->setObjectName(QLatin1String(captionName));
    *edit = new QLineEdit(this);
    (*edit)->setObjectName(QLatin1String(editName));
    // Ties the caption to the box, which also lets accessibility tools name the box by it.
    label->setBuddy(*edit);
    *button = new QPushButton(tr("Gravar"), this);
    (*button)->setObjectName(QLatin1String(buttonName));
    row->addWidget(label);
    row->addStretch(1);
    row->addWidget(*button);
    lines->addLayout(row);
    lines->addWidget(*edit);
}

void DetailView::addTicketRequest(QVBoxLayout* lines)
{
    auto* messageCaption = textLine(lines, "Label18", tr("Mensagem do Cliente:"));
    clientMessage = new QPlainTextEdit(this);
    clientMessage->setObjectName(QStringLiteral("Memo2"));
    // Tab moves on to the next control; the client's text never holds one.
    clientMessage->setTabChangesFocus(true);
    messageCaption->setBuddy(clientMessage);
    lines->addWidget(clientMessage);
    m_createTicketButton = new QPushButton(tr("Criar Ticket de Atendimento"), this);
    m_createTicketButton->setObjectName(QStringLiteral("BitBtn13"));
    lines->addWidget(m_createTicketButton, 0, Qt::AlignHCenter);
    connect(m_createTicketButton, &QPushButton::clicked, this, &DetailView::createTicketRequested);
}

void DetailView::fitMessageBox()
{
    // Two lines of the client's message.
    const QFontMetrics metrics(font());
    // With a line spacing of 15 and a frame of 1 this gives 2 * 15 + 2 * 1 + 8 = 40 pixels.
    clientMessage->setFixedHeight(2 * metrics.lineSpacing() + 2 * clientMessage->frameWidth() + 8);
}

void DetailView::changeEvent(QEvent* event)
{
    // The base class handles the change first. The fixed height does not follow the font by
    // itself, so it is worked out again here; the test on clientMessage passes over a font change
    // that comes before the box is made.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange && clientMessage)
        fitMessageBox();
}

// The dates are samples, there for their width alone. They are measured with the font of one
// status panel, which is bold like that of the others; a longer label in showLines() needs its
// line here too, or it wraps.
int DetailView::neededWidth() const
{
    // The longest line a client's delivery record makes, in the lines' font:
    // a last access with its seconds, a report's label with its date.
    const QFontMetrics metrics(m_lastAccessPanel->font());
    int widest = 0;
    for (const QString& line : {QStringLiteral("Último Acesso ao sistema: 30/12/2026 - 18:14:45"),
                                QStringLiteral("Último Gerencial NFCEs apresentado: 30/12/2026"),
                                QStringLiteral("Último Balanço Fiscal apresentado: 30/12/2026")})
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const QMargins margins = layout()->contentsMargins();
    // Frame and label margin count on both sides, with 12 pixels to spare. A widest line of 300, a
    // frame of 1, a margin of 1 and layout margins of 4 and 4 give 300 + 2 + 2 + 12 + 8 = 324.
    return widest + 2 * m_lastAccessPanel->frameWidth() + 2 * m_lastAccessPanel->margin() + 12 + margins.left() +
           margins.right();
}

QLabel* DetailView::statusPanel(const char* name, const QString& caption)
{
    auto* panel = new QLabel(caption, this);
    panel->setObjectName(QLatin1String(name));
    // A QLabel does not paint its palette's Window colour by default; without this the red of a
    // late line would not show.
    panel->setAutoFillBackground(true);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAlignment(Qt::AlignCenter);
    panel->setWordWrap(true);
    panel->setMargin(1);
    QFont bold;
    bold.setBold(true);
    panel->setFont(bold);
    setLineColours(panel, kWhite, kPanelBackground);
    return panel;
}

// An exemption comes first, so an exempt client's date is neither shown nor judged.
void DetailView::setDelivery(QLabel* panel, bool exempt, const QString& exemptText, const QString& label,
                             const QVariant& date, const QDate& reference)
{
    if (exempt) {
        panel->setText(exemptText);
        setTextColor(panel, kWhite);
        return;
    }
    panel->setText(label + CellText::of(date));
    // In order means equal to the reference day, not merely recent: with 31/05 as reference, 31/05
    // stays white on blue, while 30/04, 30/06 and NULL turn red.
    const bool inOrder = !date.isNull() && date.toDate() == reference;
    if (inOrder)
        setTextColor(panel, kWhite);
    else
        setOverdue(panel);
}

QString DetailView::text(const QString& column) const
{
    return CellText::of(m_row.value(column));
}

// Meant for a client newly put in the panel: the boxes are overwritten without asking whether
// something was typed in them. m_row is set first because text() reads from it.
void DetailView::fill(const Row& row, const Dates& dates)
{
    m_row = row;
    m_cnpj = text(QStringLiteral("cnpj"));
    m_emailBase = value(QStringLiteral("email_contador"));
    m_phoneBase = value(QStringLiteral("telefone"));
    m_accountantEmailEdit->setText(CellText::of(m_emailBase));
    m_phoneEdit->setText(CellText::of(m_phoneBase));
    clientMessage->setPlainText(text(QStringLiteral("ag_atend_texto")));
    // Read back from the boxes rather than taken from the row, since an editor may alter what it
    // is given, line ends for example. Compared with the row's text, an untouched box could then
    // pass for one that was typed in.
    m_emailShown = m_accountantEmailEdit->text();
    m_phoneShown = m_phoneEdit->text();
    m_messageShown = clientMessage->toPlainText();
    showLines(dates);
    emit contactShown(m_cnpj, m_emailBase, m_phoneBase);
}

// The row has to belong to the client already shown, because m_cnpj is not read from it again. An
// empty row means that the client has left the board.
void DetailView::renew(const std::optional<Row>& row, const Dates& dates)
{
    if (!hasClient())
        return;
    if (!row) {
        // Put together before m_cnpj and m_row are cleared, as the message still has to name the
        // client.
        const QString gone = m_cnpj + QStringLiteral(" - ") + nomeFantasia();
        m_cnpj.clear();
        m_row.clear();
        m_emailBase = m_phoneBase = QVariant();
        m_accountantEmailEdit->clear();
        m_phoneEdit->clear();
        clientMessage->clear();
        // The shown texts are emptied together with the boxes, so that these do not count as typed
        // in.
        m_emailShown = m_phoneShown = m_messageShown = QString();
        clearLines(gone);
        // An empty CNPJ with null values tells the listeners that no client's contact is shown any
        // more.
        emit contactShown(QString(), QVariant(), QVariant());
        return;
    }
    m_row = *row;
    refillBox(m_accountantEmailEdit, m_emailBase, m_emailShown, value(QStringLiteral("email_contador")));
    refillBox(m_phoneEdit, m_phoneBase, m_phoneShown, value(QStringLiteral("telefone")));
    // The client's message, unless the person is writing a ticket's text.
    if (clientMessage->toPlainText() == m_messageShown) {
        clientMessage->setPlainText(text(QStringLiteral("ag_atend_texto")));
        // Renewed with the box, or the next renew() would take this text for one the person is
        // writing.
        m_messageShown = clientMessage->toPlainText();
    }
    showLines(dates);
    emit contactShown(m_cnpj, m_emailBase, m_phoneBase);
}

// Brings one box up to a newly read value, with base and shown changed in place for the caller.
// The three ways out are: the box already holds the new value, the person has typed something
// else, or the box is untouched and gets refilled.
void DetailView::refillBox(QLineEdit* box, QVariant& base, QString& shown, const QVariant& now)
{
    // Typed by the person: kept, and still compared with what it was filled
    // from, so that "Gravar" never writes over another station's change unseen.
    // A box that holds the new value (just saved, say) stands on it.
    if (box->text() == CellText::of(now)) {
        base = now;
        shown = box->text();
        return;
    }
    // Say the box was filled with "A" and the stored value is now "B". If the person typed "X",
    // the box keeps "X" and base stays "A", so the difference from "B" can still be noticed on
    // saving. If the box still shows "A", it becomes "B", with base and shown following.
    if (box->text() != shown)
        return;
    box->setText(CellText::of(now));
    base = now;
    shown = box->text();
}

void DetailView::clearLines(const QString& goneClient)
{
    // The client that left, named once; every other line back to its caption.
    setHeading(tr("Cliente fora do quadro"), QString());
    // Runs before the two lines below are written, since it would put their captions back over the
    // message. The heading is left out because it has just been set.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label != m_heading)
            label->setText(label->property(kCaption).toString());
    }
    m_companyNameLine->setText(goneClient);
    m_fantasyNameLine->setText(tr("não está mais no quadro (removido ou fora do filtro)."));
    // Takes away the red that the client who left may have put on a panel.
    for (QLabel* panel : {m_lastSpedPanel, m_lastNfeXmlPanel, m_lastNfceXmlPanel, m_lastNfeReportPanel,
                          m_lastNfceReportPanel, m_lastBalancePanel, m_lastAccessPanel, m_lastBackupPanel})
        setTextColor(panel, kWhite);
}

void DetailView::setHeading(const QString& name, const QString& cnpj)
{
    // The name and the CNPJ whole: a long name wraps.
    const QString tail = cnpj.isEmpty() ? QString() : QStringLiteral(" — ") + cnpj;
    m_heading->setText(name + tail);
    m_heading->setToolTip(name + tail);
}

void DetailView::showLines(const Dates& dates)
{
    auto v = [this](const char* column) {
        return value(QLatin1String(column));
    };
    auto t = [this](const char* column) {
        return text(QLatin1String(column));
    };

    setHeading(t("nomefantasia"), m_cnpj);
    m_companyNameLine->setText(t("razaosocial"));
    m_fantasyNameLine->setText(t("nomefantasia"));
    m_dataPanel->setText(QStringLiteral("Informações Detalhadas: ") + m_cnpj);
    m_phoneLine->setText(QStringLiteral("Telefone Comercial: ") + t("telefone"));
    m_cityLine->setText(QStringLiteral("Cidade: ") + t("cidade") + QStringLiteral(" - ") + t("estado"));

    // The access and backup lines use the palette's button colour when in order, whereas the
    // delivery panels use white.
    const QColor buttonFace = QPalette().color(QPalette::Button);
    m_lastAccessPanel->setText(QStringLiteral("Último Acesso ao sistema: ") + t("data_hora_ult_acesso"));
    // Two days are still in order: on the 10th, an access on the 8th passes and one on the 7th is
    // late. The text comes from data_hora_ult_acesso but the verdict from data_ult_acesso, so both
    // columns have to be in the row.
    if (daysSince(v("data_ult_acesso"), dates.today) > 2)
        setOverdue(m_lastAccessPanel);
    else
        setTextColor(m_lastAccessPanel, buttonFace);
    m_lastBackupPanel->setText(QStringLiteral("Último Backup: ") + t("data_ult_backup") + QStringLiteral(" - ") +
                               t("hora_ult_backup"));
    // One day less than for the access: yesterday's backup is in order, one from the day before is
    // late.
    if (daysSince(v("data_ult_backup"), dates.today) > 1)
        setOverdue(m_lastBackupPanel);
    else
        setTextColor(m_lastBackupPanel, buttonFace);

    const QDate& movementReference = dates.movementReference;
    const QDate& balanceReference = dates.balanceReference;
    // Read with the same test as the board's boxes, so that panel and board agree on who is
    // exempt. The NFE and NFCE flags each govern two panels, the XML and the report.
    const bool sped = ClientEvaluator::flagSet(v("desobrigado_sped"));
    const bool nfe = ClientEvaluator::flagSet(v("desobrigado_nfe"));
    const bool nfce = ClientEvaluator::flagSet(v("desobrigado_nfce"));
    const bool balance = ClientEvaluator::flagSet(v("desobrigado_balanco"));
    setDelivery(m_lastSpedPanel, sped, QStringLiteral("Não apresenta SPED"),
                QStringLiteral("Último SPED apresentado: "), v("ult_sped"), movementReference);
    setDelivery(m_lastNfeXmlPanel, nfe, QStringLiteral("XML - Não emite NFE"),
                QStringLiteral("Último XML das NFEs apresentado: "), v("ult_xml_nfe"), movementReference);
    setDelivery(m_lastNfceXmlPanel, nfce, QStringLiteral("XML - Não emite NFCE"),
                QStringLiteral("Último XML das NFCEs apresentado: "), v("ult_xml_nfce"), movementReference);
    setDelivery(m_lastNfeReportPanel, nfe, QStringLiteral("Gerencial - Não emite NFE"),
                QStringLiteral("Último Gerencial NFEs apresentado: "), v("ult_gerencial_nfe"), movementReference);
    setDelivery(m_lastNfceReportPanel, nfce, QStringLiteral("Gerencial - Não emite NFCE"),
                QStringLiteral("Último Gerencial NFCEs apresentado: "), v("ult_gerencial_nfce"), movementReference);
    // The balance sheet is measured against a reference date of its own, not the one the monthly
    // files share.
    setDelivery(m_lastBalancePanel, balance, QStringLiteral("Balanço Fiscal - Não Emite"),
                QStringLiteral("Último Balanço Fiscal apresentado: "), v("ultimo_balanco"), balanceReference);
}
