#include "DetailView.h"

#include "ClientEvaluator.h"
#include "Dataset.h"
#include "FieldBinding.h"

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

DetailView::DetailView(Dataset* clients, QWidget* parent)
    : QWidget(parent)
    , m_clients(clients)
{
    setObjectName(QStringLiteral("DetailView"));

    auto* dbText1 = new QLabel(this);
    dbText1->setObjectName(QStringLiteral("DBText1"));
    dbText1->setGeometry(6, 16, 300, 16);
    new FieldBinding(dbText1, clients, QStringLiteral("razaosocial"));
    auto* dbText2 = new QLabel(this);
    dbText2->setObjectName(QStringLiteral("DBText2"));
    dbText2->setGeometry(6, 32, 300, 16);
    new FieldBinding(dbText2, clients, QStringLiteral("nomefantasia"));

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
    Memo2 = new QPlainTextEdit(this);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setGeometry(6, 355, 300, 36);
    label18->setBuddy(Memo2);
    m_BitBtn13 = new QPushButton(tr("Criar Ticket de Atendimento"), this);
    m_BitBtn13->setObjectName(QStringLiteral("BitBtn13"));
    m_BitBtn13->setGeometry(32, 394, 250, 26);
    connect(m_BitBtn13, &QPushButton::clicked, this, &DetailView::createTicketRequested);

    m_paneldados = new QLabel(tr("Dados"), this);
    m_paneldados->setObjectName(QStringLiteral("paneldados"));
    m_paneldados->setGeometry(5, 423, 300, 20);
    setFixedSize(313, 445);

    // Names, cities and the other client data come from the installations: shown as they are, never as markup.
    for (QLabel* label : findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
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
    panel->setText(label + Dataset::displayText(date));
    const bool inOrder = !date.isNull() && date.toDate() == reference;
    setTextColor(panel, inOrder ? kWhite : kRed);
}

void DetailView::fill(const QString& cnpj, const QDate& movementReference, const QDate& balanceReference,
                      const QDate& today)
{
    if (!m_clients->isOpen())
        m_clients->open();
    m_clients->locate(QStringLiteral("cnpj"), cnpj);

    auto v = [this](const char* column) {
        return m_clients->value(QLatin1String(column));
    };
    auto t = [this](const char* column) {
        return m_clients->text(QLatin1String(column));
    };

    m_paneldados->setText(QStringLiteral("Informações Detalhadas: ") + cnpj);
    m_lbltelefone->setText(QStringLiteral("Telefone Comercial: ") + t("telefone"));
    m_EditTelefone->setText(t("telefone"));
    m_lblcidade->setText(QStringLiteral("Cidade: ") + t("cidade") + QStringLiteral(" - ") + t("estado"));
    m_editemailcontador->setText(t("email_contador"));
    if (!m_clients->eof())
        emit contactShown(t("cnpj"), v("email_contador"), v("telefone"));

    const QColor buttonFace = QPalette().color(QPalette::Button);
    m_panelultimoacesso->setText(QStringLiteral("Último Acesso ao sistema: ") + t("data_hora_ult_acesso"));
    setTextColor(m_panelultimoacesso, daysSince(v("data_ult_acesso"), today) > 2 ? kRed : buttonFace);
    m_panelultimoBackup->setText(QStringLiteral("Último Backup: ") + t("data_ult_backup") + QStringLiteral(" - ") +
                                 t("hora_ult_backup"));
    setTextColor(m_panelultimoBackup, daysSince(v("data_ult_backup"), today) > 1 ? kRed : buttonFace);

    Memo2->clear();
    Memo2->appendPlainText(t("ag_atend_texto"));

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
