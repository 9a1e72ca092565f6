#include "DetailView.h"

#include "CellText.h"
#include "ClientEvaluator.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// Days from the date to today; NULL counts as very old.
qint64 daysSince(const QVariant& value, const QDate& today)
{
    const QDate date = value.toDate();
    if (value.isNull() || !date.isValid())
        return std::numeric_limits<qint64>::max();
    return date.daysTo(today);
}

void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}
} // namespace

namespace {
// What a line shows while no client is in the panel.
constexpr const char* kCaption = "captionWithoutClient";
const QString kNoClient = QStringLiteral("Nenhum cliente: dê duplo clique num quadro.");
} // namespace

DetailView::DetailView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DetailView"));

    // Whose data the panel shows: the trade name and the CNPJ.
    m_heading = new QLabel(kNoClient, this);
    m_heading->setObjectName(QStringLiteral("lblClientePainel"));
    m_heading->setGeometry(6, 0, 300, 16);
    QFont headingFont = m_heading->font();
    headingFont.setBold(true);
    m_heading->setFont(headingFont);
    m_DBText1 = new QLabel(this);
    m_DBText1->setObjectName(QStringLiteral("DBText1"));
    m_DBText1->setGeometry(6, 16, 300, 16);
    m_DBText2 = new QLabel(this);
    m_DBText2->setObjectName(QStringLiteral("DBText2"));
    m_DBText2->setGeometry(6, 32, 300, 16);

    m_lbltelefone = new QLabel(tr("Telefone"), this);
    m_lbltelefone->setObjectName(QStringLiteral("lbltelefone"));
    m_lbltelefone->setGeometry(6, 48, 300, 16);
    m_lblcidade = new QLabel(tr("Cidade / Estado"), this);
    m_lblcidade->setObjectName(QStringLiteral("lblcidade"));
    m_lblcidade->setGeometry(6, 64, 300, 16);

    m_panelultimosped = statusPanel("panelultimosped", tr("Último SPED"), 89);
    m_panelultimoXMLNFE = statusPanel("panelultimoXMLNFE", tr("Último XML NFE"), 113);
    m_panelultimoXMLNFCE = statusPanel("panelultimoXMLNFCE", tr("Último XML NFCE"), 137);
    m_panelultimogerencialnfe = statusPanel("panelultimogerencialnfe", tr("Último Gerencial NFE"), 162);
    m_panelultimogerencialnfce = statusPanel("panelultimogerencialnfce", tr("Último Gerencial NFCE"), 186);
    m_PanelUltimoBalanco = statusPanel("PanelUltimoBalanco", tr("Último Balanço "), 210);
    m_panelultimoacesso = statusPanel("panelultimoacesso", tr("Ultimo Acesso"), 235);
    m_panelultimoBackup = statusPanel("panelultimoBackup", tr("Ultimo Backup"), 261);

    auto* label15 = new QLabel(tr("Email Contador:"), this);
    label15->setObjectName(QStringLiteral("Label15"));
    label15->move(6, 296);
    m_editemailcontador = new QLineEdit(this);
    m_editemailcontador->setObjectName(QStringLiteral("editemailcontador"));
    m_editemailcontador->setGeometry(101, 292, 140, 21);
    label15->setBuddy(m_editemailcontador);
    m_BtnGravarEmailContador = new QPushButton(tr("Gravar"), this);
    m_BtnGravarEmailContador->setObjectName(QStringLiteral("BtnGravarEmailContador"));
    m_BtnGravarEmailContador->setGeometry(243, 292, 63, 21);
    connect(m_BtnGravarEmailContador, &QPushButton::clicked, this, &DetailView::saveEmailRequested);

    auto* label17 = new QLabel(tr("Telefone:"), this);
    label17->setObjectName(QStringLiteral("Label17"));
    label17->move(6, 318);
    m_EditTelefone = new QLineEdit(this);
    m_EditTelefone->setObjectName(QStringLiteral("EditTelefone"));
    m_EditTelefone->setGeometry(85, 316, 156, 21);
    label17->setBuddy(m_EditTelefone);
    m_BtnGravarTelefoneCliente = new QPushButton(tr("Gravar"), this);
    m_BtnGravarTelefoneCliente->setObjectName(QStringLiteral("BtnGravarTelefoneCliente"));
    m_BtnGravarTelefoneCliente->setGeometry(242, 316, 63, 21);
    connect(m_BtnGravarTelefoneCliente, &QPushButton::clicked, this, &DetailView::savePhoneRequested);

    auto* label18 = new QLabel(tr("Mensagem do Cliente:"), this);
    label18->setObjectName(QStringLiteral("Label18"));
    label18->move(7, 340);
    clientMessage = new QPlainTextEdit(this);
    clientMessage->setObjectName(QStringLiteral("Memo2"));
    clientMessage->setGeometry(6, 355, 300, 36);
    // Tab moves on to the next control; the client's text never holds one.
    clientMessage->setTabChangesFocus(true);
    label18->setBuddy(clientMessage);
    m_BitBtn13 = new QPushButton(tr("Criar Ticket de Atendimento"), this);
    m_BitBtn13->setObjectName(QStringLiteral("BitBtn13"));
    m_BitBtn13->setGeometry(32, 394, 250, 26);
    connect(m_BitBtn13, &QPushButton::clicked, this, &DetailView::createTicketRequested);

    m_paneldados = new QLabel(tr("Dados"), this);
    m_paneldados->setObjectName(QStringLiteral("paneldados"));
    m_paneldados->setGeometry(5, 423, 300, 20);
    setFixedSize(313, 445);

    // Names, cities and the other client data come from the installations: shown as they are, never as markup.
    for (QLabel* label : findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        label->setProperty(kCaption, label->text());
    }
}

QLabel* DetailView::statusPanel(const char* name, const QString& caption, int top)
{
    auto* panel = new QLabel(caption, this);
    panel->setObjectName(QLatin1String(name));
    panel->setGeometry(2, top, 296, 24);
    panel->setAutoFillBackground(true);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAlignment(Qt::AlignCenter);
    QFont bold = panel->font();
    bold.setBold(true);
    panel->setFont(bold);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, kPanelBackground);
    panel->setPalette(palette);
    setTextColor(panel, kWhite);
    return panel;
}

void DetailView::setDelivery(QLabel* panel, bool exempt, const QString& exemptText, const QString& label,
                             const QVariant& date, const QDate& reference)
{
    if (exempt) {
        panel->setText(exemptText);
        setTextColor(panel, kWhite);
        return;
    }
    panel->setText(label + CellText::of(date));
    const bool inOrder = !date.isNull() && date.toDate() == reference;
    setTextColor(panel, inOrder ? kWhite : kRed);
}

QString DetailView::text(const QString& column) const
{
    return CellText::of(m_row.value(column));
}

void DetailView::fill(const Row& row, const Dates& dates)
{
    m_row = row;
    m_cnpj = text(QStringLiteral("cnpj"));
    m_emailBase = value(QStringLiteral("email_contador"));
    m_phoneBase = value(QStringLiteral("telefone"));
    m_editemailcontador->setText(CellText::of(m_emailBase));
    m_EditTelefone->setText(CellText::of(m_phoneBase));
    clientMessage->setPlainText(text(QStringLiteral("ag_atend_texto")));
    m_emailShown = m_editemailcontador->text();
    m_phoneShown = m_EditTelefone->text();
    m_messageShown = clientMessage->toPlainText();
    showLines(dates);
    emit contactShown(m_cnpj, m_emailBase, m_phoneBase);
}

void DetailView::renew(const std::optional<Row>& row, const Dates& dates)
{
    if (!hasClient())
        return;
    if (!row) {
        const QString gone = m_cnpj + QStringLiteral(" - ") + nomeFantasia();
        m_cnpj.clear();
        m_row.clear();
        m_emailBase = m_phoneBase = QVariant();
        m_editemailcontador->clear();
        m_EditTelefone->clear();
        clientMessage->clear();
        m_emailShown = m_phoneShown = m_messageShown = QString();
        clearLines(gone);
        emit contactShown(QString(), QVariant(), QVariant());
        return;
    }
    m_row = *row;
    refillBox(m_editemailcontador, m_emailBase, m_emailShown, value(QStringLiteral("email_contador")));
    refillBox(m_EditTelefone, m_phoneBase, m_phoneShown, value(QStringLiteral("telefone")));
    // The client's message, unless the person is writing a ticket's text.
    if (clientMessage->toPlainText() == m_messageShown) {
        clientMessage->setPlainText(text(QStringLiteral("ag_atend_texto")));
        m_messageShown = clientMessage->toPlainText();
    }
    showLines(dates);
    emit contactShown(m_cnpj, m_emailBase, m_phoneBase);
}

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
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label != m_heading)
            label->setText(label->property(kCaption).toString());
    }
    m_DBText1->setText(goneClient);
    m_DBText2->setText(tr("não está mais no quadro (removido ou fora do filtro)."));
    for (QLabel* panel : {m_panelultimosped, m_panelultimoXMLNFE, m_panelultimoXMLNFCE, m_panelultimogerencialnfe,
                          m_panelultimogerencialnfce, m_PanelUltimoBalanco, m_panelultimoacesso, m_panelultimoBackup})
        setTextColor(panel, kWhite);
}

void DetailView::setHeading(const QString& name, const QString& cnpj)
{
    // The CNPJ always whole; a long name shortened to the line, whole in the tooltip.
    const QString tail = cnpj.isEmpty() ? QString() : QStringLiteral(" — ") + cnpj;
    const QFontMetrics metrics(m_heading->font());
    const QString shown =
        metrics.elidedText(name, Qt::ElideRight, m_heading->width() - metrics.horizontalAdvance(tail)) + tail;
    m_heading->setText(shown);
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
    m_DBText1->setText(t("razaosocial"));
    m_DBText2->setText(t("nomefantasia"));
    m_paneldados->setText(QStringLiteral("Informações Detalhadas: ") + m_cnpj);
    m_lbltelefone->setText(QStringLiteral("Telefone Comercial: ") + t("telefone"));
    m_lblcidade->setText(QStringLiteral("Cidade: ") + t("cidade") + QStringLiteral(" - ") + t("estado"));

    const QColor buttonFace = QPalette().color(QPalette::Button);
    m_panelultimoacesso->setText(QStringLiteral("Último Acesso ao sistema: ") + t("data_hora_ult_acesso"));
    setTextColor(m_panelultimoacesso, daysSince(v("data_ult_acesso"), dates.today) > 2 ? kRed : buttonFace);
    m_panelultimoBackup->setText(QStringLiteral("Último Backup: ") + t("data_ult_backup") + QStringLiteral(" - ") +
                                 t("hora_ult_backup"));
    setTextColor(m_panelultimoBackup, daysSince(v("data_ult_backup"), dates.today) > 1 ? kRed : buttonFace);

    const QDate& movementReference = dates.movementReference;
    const QDate& balanceReference = dates.balanceReference;
    const bool sped = ClientEvaluator::flagSet(v("desobrigado_sped"));
    const bool nfe = ClientEvaluator::flagSet(v("desobrigado_nfe"));
    const bool nfce = ClientEvaluator::flagSet(v("desobrigado_nfce"));
    const bool balance = ClientEvaluator::flagSet(v("desobrigado_balanco"));
    setDelivery(m_panelultimosped, sped, QStringLiteral("Não apresenta SPED"),
                QStringLiteral("Último SPED apresentado: "), v("ult_sped"), movementReference);
    setDelivery(m_panelultimoXMLNFE, nfe, QStringLiteral("XML - Não emite NFE"),
                QStringLiteral("Último XML das NFEs apresentado: "), v("ult_xml_nfe"), movementReference);
    setDelivery(m_panelultimoXMLNFCE, nfce, QStringLiteral("XML - Não emite NFCE"),
                QStringLiteral("Último XML das NFCEs apresentado: "), v("ult_xml_nfce"), movementReference);
    setDelivery(m_panelultimogerencialnfe, nfe, QStringLiteral("Gerencial - Não emite NFE"),
                QStringLiteral("Último Gerencial NFEs apresentado: "), v("ult_gerencial_nfe"), movementReference);
    setDelivery(m_panelultimogerencialnfce, nfce, QStringLiteral("Gerencial - Não emite NFCE"),
                QStringLiteral("Último Gerencial NFCEs apresentado: "), v("ult_gerencial_nfce"), movementReference);
    setDelivery(m_PanelUltimoBalanco, balance, QStringLiteral("Balanço Fiscal - Não Emite"),
                QStringLiteral("Último Balanço Fiscal apresentado: "), v("ultimo_balanco"), balanceReference);
}
