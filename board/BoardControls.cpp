/*
 * Builds the board's column of controls and turns their state into the options of a refresh.
 * build() has to come first, because it sets the pointers that the two reading methods use without
 * checking. askMinimumVersion() may open a dialog and can throw, while refreshOptions() only reads
 * the controls and takes the minimum version as an argument. The widgets belong to their Qt
 * parents, so a copied BoardControls shares them and is valid only as long as they live.
 */
#include "BoardControls.h"

#include "BoardProfile.h"
#include "ClientEvaluator.h"
#include "Dialogs.h"
#include "PageKit.h"
#include "ReferenceDates.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {
// "Atlz Auto (2 Min)", "Som", "Somente NFE/NFCE" and the version check, on white.
QWidget* checksPanel(QWidget* column, BoardControls& controls)
{
    auto* panel = new QFrame(column);
    panel->setObjectName(QStringLiteral("Panel8"));
    // A plain frame leaves its background to its parent; without this flag the white of the
    // palette would not be painted.
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(white);
    auto* checks = new QGridLayout(panel);
    checks->setContentsMargins(4, 2, 4, 2);
    controls.autoRefreshBox = PageKit::checkBox(panel, "CheckAuto", QObject::tr("Atlz Auto (2 Min)"));
    controls.soundBox = PageKit::checkBox(panel, "CheckSom", QObject::tr("Som"));
    controls.nfeOnlyBox = PageKit::checkBox(panel, "Checknfenfce", QObject::tr("Somente NFE/NFCE"));
    controls.versionCheckBox =
        PageKit::checkBox(panel, "CheckUltAcesso", QObject::tr("Verificação de Versao e Ult. Acesso"));
    checks->addWidget(controls.autoRefreshBox, 0, 0);
    checks->addWidget(controls.soundBox, 0, 1);
    checks->addWidget(controls.nfeOnlyBox, 1, 0, 1, 2);
    checks->addWidget(controls.versionCheckBox, 2, 0, 1, 2);
    return panel;
}

QWidget* profileChoice(QWidget* column, BoardControls& controls)
{
    auto* radio = new QGroupBox(QObject::tr("Exibindo em:"), column);
    radio->setObjectName(QStringLiteral("RadioGroupPerfil"));
    auto* radioLayout = new QHBoxLayout(radio);
    controls.profile = new QButtonGroup(radio);
    auto* computer = new QRadioButton(QObject::tr("Computador Comum"), radio);
    auto* tv = new QRadioButton(QObject::tr("TV"), radio);
    // The ids are the BoardProfile values, so the group's checked id tells the profile without a
    // look at the buttons.
    controls.profile->addButton(computer, BoardProfile::Computer);
    controls.profile->addButton(tv, BoardProfile::Tv);
    // Set before build() returns, so whatever the page connects afterwards does not receive this
    // first choice as a change.
    computer->setChecked(true);
    radioLayout->addWidget(computer);
    radioLayout->addWidget(tv);
    return radio;
}
} // namespace

BoardControls BoardControls::build(QWidget* column, QWidget* page)
{
    BoardControls controls;
    // The cast checks nothing: the caller must already have given column a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(column->layout());
    controls.stopSoundButton = PageKit::button(column, "btnpararsom", QObject::tr("Parar Som [F5]"));
    // "Parar Som" and the order side by side: the column keeps its height for the client's lines.
    auto* soundAndOrder = new QHBoxLayout;
    soundAndOrder->addWidget(controls.stopSoundButton);
    layout->addLayout(soundAndOrder);
    controls.stopSoundAction = PageKit::buttonAction(controls.stopSoundButton, "actionPararSom");
    controls.orderCombo = new QComboBox(column);
    controls.orderCombo->setObjectName(QStringLiteral("comboordem"));
    // refreshOptions() goes by position: index 0 orders by company name, and index 1, chosen
    // below, does not. Reordering the entries means changing that test too.
    controls.orderCombo->addItems(
        {QObject::tr("Estado, Cidade, Razão Social"), QObject::tr("Estado, Cidade, Nome Fantasia")});
    controls.orderCombo->setCurrentIndex(1);
    soundAndOrder->addWidget(controls.orderCombo, 1);
    layout->addWidget(checksPanel(column, controls));

    controls.refreshButton = PageKit::button(column, "BtnAtualizar", QObject::tr("&Atualizar Tela [F6]"));
    // Bold only: its size follows the page's profile.
    QFont bold;
    bold.setBold(true);
    controls.refreshButton->setFont(bold);
    layout->addWidget(controls.refreshButton);
    controls.refreshAction = PageKit::buttonAction(controls.refreshButton, "actionAtualizar");
    controls.cancelRefreshButton = PageKit::button(column, "btnCancelarAtualizacao", QObject::tr("Cancelar"));
    controls.cancelRefreshButton->hide();
    layout->addWidget(controls.cancelRefreshButton);
    controls.cancelKey = new QShortcut(QKeySequence(Qt::Key_Escape), page);
    // Esc works only while the focus is in the page or one of its children, and it starts disabled
    // so that an idle page leaves the key to others.
    controls.cancelKey->setContext(Qt::WidgetWithChildrenShortcut);
    controls.cancelKey->setEnabled(false);
    layout->addWidget(profileChoice(column, controls));
    return controls;
}

qint64 BoardControls::askMinimumVersion() const
{
    qint64 minimum = ClientEvaluator::kDefaultMinimumVersion;
    if (!versionCheckBox->isChecked())
        return minimum;
    QString text = QString::number(ClientEvaluator::kDefaultMinimumVersion);
    Dialogs::inputQuery(QObject::tr("Digite a Versão Mínima"), QObject::tr("Digite"), text);
    // An empty answer keeps the default set above. Spaces alone are not empty: they are trimmed to
    // nothing, fail to convert and throw, whereas " 42 " gives 42.
    if (!text.isEmpty()) {
        bool ok = false;
        minimum = text.trimmed().toLongLong(&ok);
        if (!ok)
            throw std::runtime_error(QObject::tr("'%1' não é um valor inteiro válido").arg(text).toStdString());
    }
    return minimum;
}

BoardRefresh::Options BoardControls::refreshOptions(qint64 minimumVersion, const ReferenceDates* dates,
                                                    const QDate& today) const
{
    BoardRefresh::Options options;
    options.nfeOnly = nfeOnlyBox->isChecked();
    options.byCompanyName = orderCombo->currentIndex() == 0;
    // dates is dereferenced here, so it must not be null.
    options.inputs.movementReference = dates->movement();
    options.inputs.balanceReference = dates->balance();
    options.inputs.versionCheck = versionCheckBox->isChecked();
    options.inputs.minimumVersion = minimumVersion;
    options.today = today;
    return options;
}
