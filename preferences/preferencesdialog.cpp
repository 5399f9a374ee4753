#include "preferences/preferencesdialog.h"

#include "db/sharedsettings.h"
#include "input/enablecontrol.h"
#include "input/usewesterndates.h"
#include "platform/os/ask.h"
#include "platform/os/fonts.h"
#include "platform/os/settings.h"
#include "preferences/toolbar.h"
#include "util/helppage.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rivola {

namespace {

const QString kSection = QStringLiteral("SETTING");
constexpr int kDefaultPort = 80;
// The range of Opcfg's PROXY_PORT column.
constexpr int kFirstPort = 1;
constexpr int kLastPort = 32767;
constexpr int kHelpTopic = 68;

// The port the edit's text names: 80 for a text that is not a number (empty included), -1 for a
// number outside the column's range.
int PortOf(const QString& text)
{
    bool digitsOnly = !text.isEmpty();
    for (const QChar c : text)
        digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digitsOnly)
        return kDefaultPort;
    qsizetype firstDigit = 0;
    while (firstDigit < text.size() - 1 && text[firstDigit] == QLatin1Char('0'))
        ++firstDigit;
    const QString digits = text.mid(firstDigit);
    if (digits.size() > 5)
        return -1;
    const int value = digits.toInt();
    return value >= kFirstPort && value <= kLastPort ? value : -1;
}

} // namespace

PortEdit::PortEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void PortEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const bool character = event->key() == Qt::Key_Backspace || !text.isEmpty();
    bool digits = !text.isEmpty();
    for (const QChar c : text)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (character && !digits) {
        QApplication::beep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

PreferencesDialog::PreferencesDialog(const QString& databaseFolder, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_databaseFolder(databaseFolder)
{
    setObjectName(QStringLiteral("RivOPF"));
    SetHelpPage(this, HelpTopicPage(kHelpTopic));
    setWindowTitle(QStringLiteral("環境設定"));
    setFont(UiFont(QStringLiteral("ＭＳ Ｐゴシック"), 12));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 16);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    ToolBar bar(this);
    QPushButton* close
        = bar.button(QStringLiteral("CloseBtn"), QStringLiteral("閉じる(&C)"), QStringLiteral("画面を閉じる"));
    m_save = bar.button(QStringLiteral("SaveBtn"), QStringLiteral("保存(&S)"), QStringLiteral("ﾃﾞｰﾀを保存"));
    QPushButton* help = bar.button(QStringLiteral("HelpBtn"), QStringLiteral("ヘルプ"), {});
    layout->addWidget(bar.panel());

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 24, 0);
    body->setSpacing(8);
    m_seireki = new QCheckBox(QStringLiteral("日付は「西暦」で印字する"), this);
    m_seireki->setObjectName(QStringLiteral("SeirekiCheck"));
    m_update = new QCheckBox(QStringLiteral("プログラムアップデート確認ダイアログを表示しない"), this);
    m_update->setObjectName(QStringLiteral("UpdateCheck"));
    m_proxy = new QCheckBox(QStringLiteral("プロキシサーバーの設定"), this);
    m_proxy->setObjectName(QStringLiteral("ProxyCheck"));
    body->addWidget(m_seireki);
    body->addWidget(m_update);
    body->addWidget(m_proxy);

    m_proxyPanel = new QFrame(this);
    m_proxyPanel->setObjectName(QStringLiteral("ProxyPanel"));
    m_proxyPanel->setFrameShape(QFrame::Panel);
    m_proxyPanel->setFrameShadow(QFrame::Sunken);
    auto* panel = new QGridLayout(m_proxyPanel);
    panel->setContentsMargins(12, 8, 12, 8);
    auto* addressLabel = new QLabel(QStringLiteral("アドレス(&E)"), m_proxyPanel);
    m_address = new QLineEdit(m_proxyPanel);
    m_address->setObjectName(QStringLiteral("AddressEdit"));
    m_address->setMinimumWidth(260);
    addressLabel->setBuddy(m_address);
    auto* portLabel = new QLabel(QStringLiteral("ポート(&T)"), m_proxyPanel);
    m_port = new PortEdit(m_proxyPanel);
    m_port->setObjectName(QStringLiteral("PortEdit"));
    m_port->setText(QStringLiteral("80"));
    m_port->setFixedWidth(70);
    portLabel->setBuddy(m_port);
    panel->addWidget(addressLabel, 0, 0);
    panel->addWidget(m_address, 0, 1);
    panel->addWidget(portLabel, 1, 0);
    panel->addWidget(m_port, 1, 1, Qt::AlignLeft);
    auto* indented = new QHBoxLayout;
    indented->addSpacing(20);
    indented->addWidget(m_proxyPanel);
    body->addLayout(indented);
    layout->addLayout(body);

    // Opening: the panel starts disabled and follows the proxy box as stored.
    EnableControlTree(m_proxyPanel, false);
    {
        const Settings settings(AppKey());
        m_openSeireki = settings.readYesNo(kSection, QStringLiteral("SEIREKI"), false);
        m_openUpdate = settings.readYesNo(kSection, QStringLiteral("UPDATEKANRI"), false);
        m_openProxy = settings.readYesNo(kSection, QStringLiteral("PROXY"), false);
        m_seireki->setChecked(m_openSeireki);
        m_update->setChecked(m_openUpdate);
        m_proxy->setChecked(m_openProxy);
        if (m_openProxy) {
            EnableControlTree(m_proxyPanel, true);
            m_address->setText(settings.readText(kSection, QStringLiteral("PROXY_ADDRESS")));
            m_port->setText(
                QString::number(settings.readInteger(kSection, QStringLiteral("PROXY_PORT"), kDefaultPort)));
        }
    }
    m_save->setEnabled(false);

    for (QCheckBox* box : {m_seireki, m_update, m_proxy})
        connect(box, &QCheckBox::clicked, this, &PreferencesDialog::changed);
    for (QLineEdit* edit : {m_address, static_cast<QLineEdit*>(m_port)})
        connect(edit, &QLineEdit::textEdited, this, &PreferencesDialog::changed);
    connect(close, &QPushButton::clicked, this, &PreferencesDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &PreferencesDialog::SaveBtnClick);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpPage(HelpTopicPage(kHelpTopic)); });
}

void PreferencesDialog::changed()
{
    EnableControlTree(m_proxyPanel, m_proxy->isChecked());
    m_save->setEnabled(true);
}

bool PreferencesDialog::SaveBtnClick()
{
    const bool proxy = m_proxy->isChecked();
    const QString address = m_address->text();
    const int port = PortOf(m_port->text());
    if (proxy && address.isEmpty()) {
        Ask(AskKind::Warning, QStringLiteral("【アドレス】を入力して下さい。"));
        m_address->setFocus();
        return false;
    }
    // A port the shared row cannot hold would fail there after this PC's settings were written.
    if (proxy && port < 0) {
        Ask(AskKind::Warning, QStringLiteral("【ポート】は1～32767の範囲で入力して下さい。"));
        m_port->setFocus();
        return false;
    }

    {
        Settings settings(AppKey());
        if (m_seireki->isChecked() != m_openSeireki)
            settings.writeYesNo(kSection, QStringLiteral("SEIREKI"), m_seireki->isChecked());
        if (m_update->isChecked() != m_openUpdate)
            settings.writeYesNo(kSection, QStringLiteral("UPDATEKANRI"), m_update->isChecked());
        if (proxy) {
            settings.writeYesNo(kSection, QStringLiteral("PROXY"), true);
            settings.writeText(kSection, QStringLiteral("PROXY_ADDRESS"), address);
            settings.writeInteger(kSection, QStringLiteral("PROXY_PORT"), port);
        } else if (m_openProxy) {
            settings.writeYesNo(kSection, QStringLiteral("PROXY"), false);
            settings.writeText(kSection, QStringLiteral("PROXY_ADDRESS"), QString());
            settings.writeInteger(kSection, QStringLiteral("PROXY_PORT"), kDefaultPort);
        }
    }
    SetUseWesternDates(m_seireki->isChecked());
    StoreSharedSettings(m_databaseFolder);
    m_save->setEnabled(false);
    accept();
    return true;
}

void PreferencesDialog::reject()
{
    if (m_save->isEnabled()) {
        const AskAnswer answer = AskSaveBeforeClosing();
        if (answer == AskAnswer::Cancel)
            return;
        // A save refused for its input keeps the dialog open, so nothing typed is lost.
        if (answer == AskAnswer::Yes) {
            SaveBtnClick();
            return;
        }
    }
    QDialog::reject();
}

void PreferencesDialog::showEvent(QShowEvent* event)
{
    CentreOnOwner(this);
    QDialog::showEvent(event);
}

void ShowPreferencesDialog(QWidget* owner, const QString& databaseFolder)
{
    PreferencesDialog dialog(databaseFolder, owner);
    dialog.exec();
}

} // namespace rivola
