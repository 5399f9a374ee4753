#include "shell/versiondialog.h"

#include "db/location.h"
#include "db/pcregistry.h"
#include "platform/os/ask.h"
#include "platform/os/fonts.h"
#include "platform/os/productinfo.h"
#include "shell/dialogkeys.h"
#include "shell/reporterror.h"
#include "shell/supportlinks.h"
#include "util/fileversion.h"
#include "util/helppage.h"
#include "util/programicon.h"
#include "util/screenprint.h"
#include "util/texttools.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace rivola {

namespace {

constexpr int kClientWidth = 325;
constexpr int kClientHeight = 576;
// The shell's answer for "file not found" when no program opens the address.
constexpr int kNoBrowser = 2;

QLabel* makeLabel(const QString& objectName, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    return label;
}

} // namespace

VersionDialogContext VersionDialogContext::ForRunningProgram(std::function<void(const std::exception&)> reportError)
{
    VersionDialogContext context;
    context.programFile = QApplication::applicationFilePath();
    context.programFolder = ProgramFolder();
    context.databaseFolder = DatabaseFolder();
    context.today = QDate::currentDate();
    context.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    context.reportError = std::move(reportError);
    return context;
}

QString VersionLine(const QString& fileVersion)
{
    if (fileVersion.isEmpty())
        return QStringLiteral("Ｖｅｒ　１．０");
    return ToFullWidth(QStringLiteral("Ver ") + fileVersion);
}

QString BrowserFailedMessage(int error)
{
    return QStringLiteral("ﾌﾞﾗｳｻﾞｿﾌﾄ起動に失敗しました。\r\n\r\nError = ") + QString::number(error);
}

VersionDialog::VersionDialog(const VersionDialogContext& context, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("RivABF"));
    SetHelpPage(this, HelpTopicPage(83));
    setWindowTitle(QStringLiteral("バージョン情報"));
    setFont(UiFont(QStringLiteral("ＭＳ Ｐゴシック"), 12));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(212, 212, 200));
    setPalette(colours);
    setAutoFillBackground(true);
    setFixedSize(kClientWidth, kClientHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);

    // Name, icon and version in a framed panel.
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(10, 8, 10, 8);
    auto* icon = makeLabel(QStringLiteral("ProgramIcon"), QString(), panel);
    icon->setPixmap(ProgramIconPixmap32());
    icon->setFixedSize(32, 32);
    panelLayout->addWidget(icon);
    auto* texts = new QVBoxLayout;
    auto* name = makeLabel(QStringLiteral("ProductName"), QStringLiteral("Rivola"), panel);
    name->setFont(UiFont(QStringLiteral("ＭＳ Ｐゴシック"), 15, true));
    texts->addWidget(name);
    auto* version = makeLabel(QStringLiteral("LabelVer"), VersionLine(FileVersionText(context.programFile)), panel);
    QFont versionFont = UiFont(QStringLiteral("ＭＳ Ｐゴシック"), 13, true);
    versionFont.setItalic(true);
    version->setFont(versionFont);
    texts->addWidget(version);
    panelLayout->addLayout(texts, 1);
    layout->addWidget(panel);

    layout->addSpacing(4);
    layout->addWidget(makeLabel(QStringLiteral("Label15"), QStringLiteral("接続状況"), this));

    // The PC list with the legend of its role column beside it.
    auto* listRow = new QHBoxLayout;
    m_pcList = new QTableWidget(0, 3, this);
    m_pcList->setObjectName(QStringLiteral("ListView2"));
    m_pcList->setHorizontalHeaderLabels({QStringLiteral("PC NAME"), QStringLiteral("C/S"), QStringLiteral("Version")});
    m_pcList->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pcList->setColumnWidth(0, 85);
    m_pcList->setColumnWidth(1, 36);
    m_pcList->setColumnWidth(2, 70);
    m_pcList->horizontalHeader()->setHighlightSections(false);
    m_pcList->verticalHeader()->hide();
    m_pcList->verticalHeader()->setDefaultSectionSize(18);
    m_pcList->setShowGrid(true);
    m_pcList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pcList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pcList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pcList->setWordWrap(false);
    m_pcList->setFixedWidth(85 + 36 + 70 + 2 * m_pcList->frameWidth() + 2);
    listRow->addWidget(m_pcList);
    // The legend in three lines, "Ｓ=単独or Server" whole on its own; the box is as wide as its
    // widest line (never narrower than the 63 pixels of the form).
    const QStringList legendLines {
        QStringLiteral("C/S区分"), QStringLiteral("Ｓ=単独or Server"), QStringLiteral("Ｃ=Client")};
    auto* legend = makeLabel(QStringLiteral("StaticText1"), legendLines.join(QLatin1Char('\n')), this);
    legend->setFrameShape(QFrame::Panel);
    legend->setFrameShadow(QFrame::Sunken);
    legend->setWordWrap(false);
    legend->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    int widest = 0;
    for (const QString& line : legendLines)
        widest = std::max(widest, legend->fontMetrics().horizontalAdvance(line));
    legend->setFixedSize(std::max(63, widest + 2 * legend->frameWidth() + 8), 58);
    listRow->addWidget(legend, 0, Qt::AlignTop);
    listRow->addStretch();
    layout->addLayout(listRow, 1);

    // The maker's contact block: only what the program knows of the maker is shown.
    layout->addSpacing(6);
    auto* urlRow = new QHBoxLayout;
    auto* urlCaption = makeLabel(QStringLiteral("Label2"), QStringLiteral("ＵＲＬ"), this);
    urlRow->addWidget(urlCaption);
    m_link = makeLabel(QStringLiteral("Label5"), QStringLiteral("　") + Product().webServer, this);
    QPalette linkColours = m_link->palette();
    linkColours.setColor(QPalette::WindowText, Qt::blue);
    m_link->setPalette(linkColours);
    m_link->setCursor(Qt::PointingHandCursor);
    m_link->installEventFilter(this);
    urlRow->addWidget(m_link, 1);
    layout->addLayout(urlRow);
    urlCaption->setVisible(HasWebServer());
    m_link->setVisible(HasWebServer());

    const MakerContact contact = MakerContactOn(context.today);
    const auto contactLine = [&](const char* name, const QString& prefix, const QString& value) {
        QLabel* label = makeLabel(QString::fromLatin1(name), prefix + value, this);
        label->setVisible(!value.isEmpty());
        layout->addWidget(label);
    };
    // The maker's name heads its address and numbers, and goes with them.
    QLabel* maker = makeLabel(QStringLiteral("Label6"), QStringLiteral("Kestrum"), this);
    maker->setVisible(!(contact.address1 + contact.address2 + contact.telephone + contact.fax).isEmpty());
    layout->addWidget(maker);
    contactLine("Label7", QString(), contact.address1);
    contactLine("Label14", QString(), contact.address2);
    contactLine("Label8", QStringLiteral("Tel  "), contact.telephone);
    contactLine("Label9", QStringLiteral("Fax  "), contact.fax);

    layout->addSpacing(6);
    auto* buttons = new QHBoxLayout;
    auto* help = new QPushButton(QStringLiteral("ヘルプ"), this);
    help->setObjectName(QStringLiteral("SBHint"));
    help->setAutoDefault(false);
    connect(help, &QPushButton::clicked, this, &VersionDialog::SBHintClick);
    auto* close = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    close->setObjectName(QStringLiteral("BitBtn1"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);

    new PreviewedDialogKeys(this);
    new ScreenPrintKey(this);
    fillPcList();
}

void VersionDialog::fillPcList()
{
    m_pcList->setRowCount(0);
    try {
        for (const RegisteredPc& pc : RegisteredPcs(m_context.databaseFolder)) {
            const int row = m_pcList->rowCount();
            m_pcList->insertRow(row);
            m_pcList->setItem(row, 0, new QTableWidgetItem(pc.pcName));
            auto* role = new QTableWidgetItem(pc.client ? QStringLiteral("C") : QStringLiteral("S"));
            role->setTextAlignment(Qt::AlignCenter);
            m_pcList->setItem(row, 1, role);
            auto* version = new QTableWidgetItem(pc.version);
            version->setTextAlignment(Qt::AlignCenter);
            m_pcList->setItem(row, 2, version);
        }
    } catch (const std::exception& error) {
        // The dialog opens all the same, with the lines read so far left out.
        m_pcList->setRowCount(0);
        if (m_context.reportError)
            m_context.reportError(error);
        else
            Ask(AskKind::Error, QString::fromUtf8(error.what()), AskButtons::Ok);
    }
}

void VersionDialog::Label5Click()
{
    if (!m_context.openUrl(HomePageUrl()))
        Ask(AskKind::Warning, BrowserFailedMessage(kNoBrowser), AskButtons::Ok);
}

void VersionDialog::SBHintClick()
{
    m_context.openUrl(HelpTopicUrl(m_context.programFolder, 83));
}

bool VersionDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_link && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label5Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace rivola
