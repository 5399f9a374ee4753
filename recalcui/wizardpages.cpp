// The pages of the wizard: controls, texts and hints. The flow between them is in casewizard.cpp.
#include "recalcui/casewizard.h"

#include "input/enablecontrol.h"

#include "input/numberedit.h"
#include "platform/os/fonts.h"
#include "recalcui/claimpage.h"
#include "recalcui/historygrid.h"
#include "recalcui/historyimport.h"
#include "recalcui/resulttablemodel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace rivola {

namespace {

QLabel* note(const QString& text, QWidget* parent, bool wrap = true)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(wrap);
    return label;
}

// A rate field: two integer digits and three fixed decimals, without grouping.
NumberEdit* rateEdit(const QString& name, QWidget* parent)
{
    auto* edit = new NumberEdit(parent);
    edit->setObjectName(name);
    edit->setComma(false);
    edit->setMaxDegits(2);
    edit->setValue(0);
    edit->setFixDecimal(3);
    edit->setFixZeroFormat(true);
    edit->setFixedWidth(80);
    return edit;
}

NumberEdit* amountEdit(const QString& name, QWidget* parent)
{
    auto* edit = new NumberEdit(parent);
    edit->setObjectName(name);
    edit->setValue(0);
    edit->setFixedWidth(140);
    return edit;
}

// A label above its field, as the labelled edits of the forms are drawn.
QWidget* labelled(const QString& caption, QWidget* field, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* label = new QLabel(caption, box);
    label->setBuddy(field);
    layout->addWidget(label);
    layout->addWidget(field);
    return box;
}

// The start page's picture: a calculation statement with a pen.
QPixmap StartPicture()
{
    QPixmap picture(170, 300);
    picture.fill(QColor(0, 70, 140));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(30, 30, 30), 1));
    painter.drawRect(28, 60, 110, 150);
    painter.setPen(QPen(QColor(120, 120, 120), 1));
    for (int y = 90; y < 200; y += 12)
        painter.drawLine(38, y, 128, y);
    painter.setPen(QPen(QColor(0, 0, 0), 1));
    painter.setFont(UiFont(QStringLiteral("ＭＳ 明朝"), 13, true));
    painter.drawText(QRect(28, 64, 110, 20), Qt::AlignCenter, QStringLiteral("計　算　書"));
    painter.setPen(QPen(QColor(230, 180, 40), 6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(120, 230, 150, 170);
    painter.setPen(QPen(QColor(255, 255, 255), 1));
    painter.setFont(UiFont(QStringLiteral("ＭＳ Ｐゴシック"), 14, true));
    painter.drawText(QRect(0, 250, 170, 30), Qt::AlignCenter, QStringLiteral("引直計算"));
    return picture;
}

} // namespace

QWidget* CaseWizard::makePage(const QString& name, const QString& title, const QString& subtitle)
{
    auto* page = new QWidget(m_pages);
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QFrame(page);
    header->setObjectName(name + QStringLiteral("Header"));
    header->setAutoFillBackground(true);
    QPalette white = header->palette();
    white.setColor(QPalette::Window, Qt::white);
    header->setPalette(white);
    header->setFixedHeight(58);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(20, 8, 20, 6);
    auto* titleLabel = new QLabel(title, header);
    titleLabel->setObjectName(name + QStringLiteral("Title"));
    titleLabel->setFont(UiFont(QStringLiteral("ＭＳ Ｐゴシック"), 15, true));
    auto* subtitleLabel = new QLabel(subtitle, header);
    subtitleLabel->setObjectName(name + QStringLiteral("Subtitle"));
    subtitleLabel->setContentsMargins(16, 0, 0, 0);
    headerLayout->addWidget(titleLabel);
    headerLayout->addWidget(subtitleLabel);
    layout->addWidget(header);

    auto* rule = new QFrame(page);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    layout->addWidget(rule);

    auto* body = new QWidget(page);
    body->setObjectName(name + QStringLiteral("Body"));
    layout->addWidget(body, 1);
    m_pages->addWidget(page);
    return page;
}

QWidget* CaseWizard::buildStartPage()
{
    auto* page = makePage(QStringLiteral("TabSheet1"), QStringLiteral("引直計算の入力ウイザード"),
        QStringLiteral("引直計算の入力ウイザードの開始"));
    auto* body = page->findChild<QWidget*>(QStringLiteral("TabSheet1Body"));
    auto* layout = new QHBoxLayout(body);
    layout->setContentsMargins(30, 20, 30, 20);
    layout->setSpacing(30);
    auto* picture = new QLabel(body);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(StartPicture());
    picture->setAlignment(Qt::AlignTop);
    layout->addWidget(picture);

    auto* right = new QVBoxLayout;
    right->setSpacing(10);
    right->addWidget(
        note(QStringLiteral("このウイザードを使うと、引直計算データの設定を容易に行うことができます。"), body));
    right->addWidget(note(QStringLiteral("続行するには区分を選択し「次へ」をクリックして下さい。"), body));
    auto* group = new QGroupBox(body);
    group->setObjectName(QStringLiteral("ChoiceGroup"));
    auto* choices = new QVBoxLayout(group);
    choices->setContentsMargins(20, 14, 20, 14);
    choices->setSpacing(14);
    auto radio = [&](const char* name, const QString& text) {
        auto* button = new QRadioButton(text, group);
        button->setObjectName(QString::fromLatin1(name));
        choices->addWidget(button);
        return button;
    };
    m_radioReference = radio("RadioButton3", QStringLiteral("入力済データの参照"));
    m_radioChange = radio("RadioButton4", QStringLiteral("入力済データの計算条件の変更"));
    m_radioDelete = radio("RadioButton5", QStringLiteral("入力済データの削除"));
    m_radioNew = radio("RadioButton6", QStringLiteral("新規作成"));
    right->addSpacing(10);
    right->addWidget(group);
    right->addStretch();
    layout->addLayout(right, 1);
    return page;
}

QWidget* CaseWizard::buildNamesPage()
{
    auto* page = makePage(QStringLiteral("TabSheet2"), QStringLiteral("債権者及び債務者の入力"),
        QStringLiteral("債権者及び債務者の名称の入力を行います"));
    auto* body = page->findChild<QWidget*>(QStringLiteral("TabSheet2Body"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(60, 24, 60, 20);
    layout->setSpacing(8);
    auto edit = [&](const char* name, int width) {
        auto* field = new QLineEdit(body);
        field->setObjectName(QString::fromLatin1(name));
        field->setFixedWidth(width);
        return field;
    };
    m_creditor = edit("LabeledEdit1", 360);
    m_debtor = edit("LabeledEdit2", 360);
    m_remarks = edit("LabeledEdit3", 660);
    const QString printed = QStringLiteral("ここで入力した内容は、「計算書」に印字されます。");
    layout->addWidget(labelled(QStringLiteral("債権者名"), m_creditor, body));
    layout->addWidget(labelled(QStringLiteral("債務者名"), m_debtor, body));
    layout->addWidget(note(printed, body));
    layout->addSpacing(16);
    layout->addWidget(labelled(QStringLiteral("備考"), m_remarks, body));
    layout->addWidget(note(printed, body));
    layout->addWidget(note(QStringLiteral("印字が不要な場合は消去して下さい。"), body));
    layout->addStretch();
    return page;
}

QWidget* CaseWizard::buildStartDatePage()
{
    auto* page = makePage(QStringLiteral("TabSheet7"), QStringLiteral("計算開始日の入力"),
        QStringLiteral("借入れの基本的な属性の入力を行います"));
    auto* body = page->findChild<QWidget*>(QStringLiteral("TabSheet7Body"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(60, 30, 60, 20);
    layout->setSpacing(12);
    auto* row = new QHBoxLayout;
    auto* askButton = new QPushButton(QStringLiteral("計算開始年月日"), body);
    askButton->setObjectName(QStringLiteral("SpeedButton2"));
    askButton->setAutoDefault(false);
    askButton->setFocusPolicy(Qt::NoFocus);
    connect(askButton, &QPushButton::clicked, this, &CaseWizard::askStartDate);
    m_startDateEdit = new QLineEdit(body);
    m_startDateEdit->setObjectName(QStringLiteral("Edit2"));
    m_startDateEdit->setReadOnly(true);
    m_startDateEdit->setFixedWidth(170);
    m_startDateEdit->installEventFilter(this);
    m_startDateBeside = new QLabel(body);
    m_startDateBeside->setObjectName(QStringLiteral("Edit2Beside"));
    m_startDateBeside->setMinimumWidth(200);
    auto* clearButton = new QToolButton(body);
    clearButton->setObjectName(QStringLiteral("SpeedButton18"));
    clearButton->setText(QStringLiteral("消去"));
    clearButton->setToolTip(QStringLiteral("計算開始年月日を消去します。"));
    clearButton->setFocusPolicy(Qt::NoFocus);
    connect(clearButton, &QToolButton::clicked, this, &CaseWizard::clearStartDate);
    row->addWidget(askButton);
    row->addWidget(m_startDateEdit);
    row->addWidget(clearButton);
    row->addWidget(m_startDateBeside);
    row->addStretch();
    layout->addLayout(row);
    layout->addSpacing(10);
    layout->addWidget(
        note(QStringLiteral("※　未入力の場合は、借入・返済履歴入力の最初の取引日から計算します。"), body));
    layout->addWidget(
        note(QStringLiteral(
                 "借入当初から入力する場合、最初の借入を「履歴入力」で行いますので、計算開始日の入力は不要です。"),
            body));
    layout->addStretch();
    return page;
}

QWidget* CaseWizard::buildOpeningBalancePage()
{
    auto* page = makePage(QStringLiteral("TabSheet8"), QStringLiteral("計算開始時点の借入残高の入力"),
        QStringLiteral("借入れの基本的な属性の入力を行います"));
    auto* body = page->findChild<QWidget*>(QStringLiteral("TabSheet8Body"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(60, 30, 60, 20);
    layout->setSpacing(12);
    m_startBalance = amountEdit(QStringLiteral("NumEdit1"), body);
    m_referenceBorrowing = amountEdit(QStringLiteral("NumEdit3"), body);
    layout->addWidget(labelled(QStringLiteral("計算開始時点の残高(円)"), m_startBalance, body));
    layout->addSpacing(10);
    layout->addWidget(labelled(QStringLiteral("引直利率適用基準借入(円)"), m_referenceBorrowing, body));
    // One note, broken after its first sentence so that it does not wrap in mid-phrase.
    auto* rateNote
        = note(QStringLiteral("途中の残高より引直計算を行う場合、適用される金利を判断する借入金額の入力を行います。\n"
                              "10万円未満・・・20%、100万円以上・・・15%、以外18%で計算されます。"),
            body);
    rateNote->setObjectName(QStringLiteral("RateNote"));
    layout->addWidget(rateNote);
    layout->addStretch();
    return page;
}

QWidget* CaseWizard::buildConditionsPage()
{
    auto* page = makePage(QStringLiteral("TabSheet3"), QStringLiteral("借入基本データの入力"),
        QStringLiteral("借入れの基本的な属性の入力を行います"));
    auto* body = page->findChild<QWidget*>(QStringLiteral("TabSheet3Body"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(40, 12, 40, 8);
    layout->setSpacing(8);

    auto* rateRow = new QHBoxLayout;
    m_rate = rateEdit(QStringLiteral("NumEdit10"), body);
    auto* rateLabel = new QLabel(QStringLiteral("利率"), body);
    rateLabel->setBuddy(m_rate);
    rateRow->addWidget(rateLabel);
    rateRow->addWidget(m_rate);
    rateRow->addWidget(new QLabel(QStringLiteral("％"), body));
    rateRow->addStretch();
    layout->addLayout(rateRow);

    auto* methods = new QGroupBox(QStringLiteral("利息計算方式"), body);
    methods->setObjectName(QStringLiteral("KeisanG"));
    auto* methodLayout = new QVBoxLayout(methods);
    methodLayout->setSpacing(3);
    m_method = new QButtonGroup(this);
    const QString texts[]
        = {QStringLiteral("常に365日として日割り計算"), QStringLiteral("閏年の暦年は年366日として日割り計算"),
            QStringLiteral("計算基準日より1年後の期間に2月29日がある場合は366日として日割り計算"),
            QStringLiteral("計算期間に2月29日がある場合は366日として日割り計算"), QStringLiteral("月割計算"),
            QStringLiteral("月割計算。但し月未満の期間は365日の日割り計算")};
    for (int kind = 0; kind < 6; ++kind) {
        auto* button = new QRadioButton(texts[kind], methods);
        button->setObjectName(QStringLiteral("KeisanG%1").arg(kind));
        m_method->addButton(button, kind);
        methodLayout->addWidget(button);
    }
    m_method->button(0)->setChecked(true);
    layout->addWidget(methods);

    m_borrowingDay = new QCheckBox(QStringLiteral("借入当日の利息を計算する"), body);
    m_borrowingDay->setObjectName(QStringLiteral("CheckBox2"));
    m_borrowingDay->setChecked(true);
    layout->addWidget(m_borrowingDay);

    auto* overpayment = new QGroupBox(QStringLiteral("過払金の利率の入力"), body);
    auto* overpaymentLayout = new QGridLayout(overpayment);
    overpaymentLayout->setHorizontalSpacing(8);
    overpaymentLayout->setVerticalSpacing(3);
    m_overpaymentRate = rateEdit(QStringLiteral("NumEdit2"), overpayment);
    auto* overpaymentLabel = new QLabel(QStringLiteral("利率"), overpayment);
    overpaymentLabel->setBuddy(m_overpaymentRate);
    auto* rateLine = new QHBoxLayout;
    rateLine->addWidget(m_overpaymentRate);
    rateLine->addWidget(new QLabel(QStringLiteral("％"), overpayment));
    rateLine->addStretch();
    overpaymentLayout->addWidget(overpaymentLabel, 0, 0);
    overpaymentLayout->addLayout(rateLine, 0, 1);
    // Which rate the overpayment interest bears: the rate above, or the statutory rate in force
    // on the day each overpayment arose (the rate above is then not used and is greyed).
    overpaymentLayout->addWidget(new QLabel(QStringLiteral("過払利息の利率"), overpayment), 1, 0, Qt::AlignTop);
    m_fixedOverpaymentRate = new QRadioButton(QStringLiteral("上記の利率で計算する"), overpayment);
    m_fixedOverpaymentRate->setObjectName(QStringLiteral("KabaraiFixed"));
    m_fixedOverpaymentRate->setChecked(true);
    m_statutoryOverpaymentRate = new QRadioButton(
        QStringLiteral("過払金発生時の法定利率で計算する（令和2年3月31日以前5％、4月1日以降3％）"), overpayment);
    m_statutoryOverpaymentRate->setObjectName(QStringLiteral("KabaraiHoutei"));
    overpaymentLayout->addWidget(m_fixedOverpaymentRate, 1, 1);
    overpaymentLayout->addWidget(m_statutoryOverpaymentRate, 2, 1);
    overpaymentLayout->setColumnStretch(1, 1);
    connect(m_statutoryOverpaymentRate, &QRadioButton::toggled, this,
        [this](bool statutory) { EnableControl(m_overpaymentRate, !statutory); });
    layout->addWidget(overpayment);

    auto* settlement = new QGroupBox(QStringLiteral("過払いが発生した場合の返還請求金額の計算方法"), body);
    auto* settlementLayout = new QGridLayout(settlement);
    settlementLayout->setHorizontalSpacing(20);
    m_settleAtEnd = new QRadioButton(QStringLiteral("利息は最後に合算して請求する"), settlement);
    m_settleAtEnd->setObjectName(QStringLiteral("RadioButton1"));
    m_settleEachTime = new QRadioButton(QStringLiteral("過払金利息発生後の追加貸付金額にそのつど充当する"), settlement);
    m_settleEachTime->setObjectName(QStringLiteral("RadioButton2"));
    m_settleEachTime->setChecked(true);
    settlementLayout->addWidget(m_settleAtEnd, 0, 0);
    settlementLayout->addWidget(note(QStringLiteral("過払金利息は追加貸付があっても清算しません。"), settlement), 0, 1);
    settlementLayout->addWidget(m_settleEachTime, 1, 0);
    settlementLayout->addWidget(note(QStringLiteral("過払金利息の清算を追加貸付のつど行います。"), settlement), 1, 1);
    layout->addWidget(settlement);
    layout->addStretch();
    return page;
}

QWidget* CaseWizard::buildHistoryPage()
{
    auto* page = makePage(QStringLiteral("TabSheet4"), QStringLiteral("借入・返済履歴の入力"),
        QStringLiteral("借入・返済の履歴を入力します。"));
    auto* body = page->findChild<QWidget*>(QStringLiteral("TabSheet4Body"));
    auto* layout = new QHBoxLayout(body);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(16);

    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    m_grid = new HistoryGrid(m_editor.history(),
        HistoryGridContext {
            [this] { return m_editor.rate(); },
            [this] { return m_editor.attributes().START_DAY; },
            [this] { return m_inputOrder->isChecked() ? SameDayOrder::B : SameDayOrder::A; },
        },
        body);
    // The five columns, a vertical scroll bar and the frame.
    m_grid->setFixedWidth(25 + 4 * 80 + 22);
    left->addWidget(m_grid, 1);
    auto* totals = new QHBoxLayout;
    totals->setSpacing(0);
    auto* totalLabel = new QLabel(QStringLiteral("合計"), body);
    totalLabel->setFixedWidth(25 + 80);
    totalLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totalLabel->setContentsMargins(0, 0, 6, 0);
    auto totalEdit = [&](const char* name) {
        auto* edit = new NumberEdit(body);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxDegits(15);
        edit->setValue(0);
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        edit->setFixedWidth(80);
        return edit;
    };
    m_kariireTotal = totalEdit("KariireTotal");
    m_hensaiTotal = totalEdit("HensaiTotal");
    totals->addWidget(totalLabel);
    totals->addWidget(m_kariireTotal);
    totals->addWidget(m_hensaiTotal);
    totals->addStretch();
    left->addLayout(totals);
    layout->addLayout(left);
    connect(m_grid, &HistoryGrid::totalsChanged, this, &CaseWizard::showTotals);

    auto* right = new QVBoxLayout;
    right->setSpacing(8);
    m_inputOrder = new QCheckBox(QStringLiteral("同一日は入力順に表示する"), body);
    m_inputOrder->setObjectName(QStringLiteral("CheckBox1"));
    m_inputOrder->setToolTip(QStringLiteral("保存をすると入力順は表示されている順番で確定します"));
    // Re-sorted at once; the periods across a leap year are named when the page is left.
    connect(m_inputOrder, &QCheckBox::clicked, this, [this] { m_grid->ResortAndShow(); });
    right->addWidget(m_inputOrder);

    m_note = new QPlainTextEdit(body);
    m_note->setObjectName(QStringLiteral("Memo1"));
    m_note->setReadOnly(true);
    m_note->setPlainText(QStringLiteral("【備考】\n\n１　日付は西暦で入力して下さい。\n"
                                        "　(例)2006年3月10日は、区切文字[/]の\n"
                                        "　　　入力を省略して[060310]　と入力します。\n"
                                        "　　　データは[06/03/10]と表示されます。\n\n"
                                        "２　入力したデータは自動的に日付順に並び\n"
                                        "　　変わります。"));
    m_note->setFixedHeight(190);
    m_note->setLineWrapMode(QPlainTextEdit::NoWrap);
    right->addWidget(m_note);
    right->addSpacing(12);

    auto tool = [&](const char* name, const QString& caption, const QString& hint, const QString& description) {
        auto* button = new QPushButton(caption, body);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(hint);
        button->setAutoDefault(false);
        button->setFixedWidth(230);
        right->addWidget(button);
        auto* text = note(description, body);
        text->setContentsMargins(12, 0, 0, 10);
        right->addWidget(text);
        return button;
    };
    auto* rateChange = tool("RateChangeBtn", QStringLiteral("利率一括変更(&E)..."),
        QStringLiteral("指定行以降の利率をすべて変更します"), QStringLiteral("入力期間の利率を一括で変更します。"));
    auto* generate = tool("GenerateBtn", QStringLiteral("返済データ一括生成(&H)..."),
        QStringLiteral("推定の返済履歴を一括で生成します。"), QStringLiteral("推定の返済履歴を一括で生成します。"));
    auto* rangeDelete = tool("RangeDeleteBtn", QStringLiteral("範囲選択データ一括削除(&D)..."),
        QStringLiteral("範囲選択のデータを削除します。"), QStringLiteral("範囲選択のデータを削除します。"));
    connect(rateChange, &QPushButton::clicked, this, &CaseWizard::RateChangeBtnClick);
    connect(generate, &QPushButton::clicked, this, &CaseWizard::GenerateBtnClick);
    connect(rangeDelete, &QPushButton::clicked, this, &CaseWizard::RangeDeleteBtnClick);
    auto* import = tool("ImportBtn", QStringLiteral("取引履歴の取込(&I)..."),
        QStringLiteral("表計算やCSVファイルの取引履歴を取り込みます（グリッドでCtrl+Vでも取り込めます）"),
        QStringLiteral("業者の取引履歴をまとめて取り込みます。"));
    auto* importMenu = new QMenu(import);
    auto* fromClipboard = importMenu->addAction(QStringLiteral("クリップボードから(&C)"));
    fromClipboard->setObjectName(QStringLiteral("ImportClipboardAction"));
    auto* fromFile = importMenu->addAction(QStringLiteral("ファイルから(&F)..."));
    fromFile->setObjectName(QStringLiteral("ImportFileAction"));
    import->setMenu(importMenu);
    connect(fromClipboard, &QAction::triggered, this, [this] { ImportHistoryFromClipboard(historyTools()); });
    connect(fromFile, &QAction::triggered, this, [this] { ImportHistoryFromFile(historyTools()); });
    connect(m_grid, &HistoryGrid::pasteRequested, this, [this] { ImportHistoryFromClipboard(historyTools()); });
    right->addStretch();
    layout->addLayout(right, 1);
    return page;
}

namespace {

// "CSV保存(&E)...": writes the result table as shown to a CSV file.
QPushButton* csvButton(ResultTableModel* model, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral("CSV保存(&E)..."), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QStringLiteral("表をCSVファイルに保存します。"));
    button->setAutoDefault(false);
    QObject::connect(
        button, &QPushButton::clicked, parent, [model, parent] { SaveTableAsCsv(parent, model->table()); });
    return button;
}

} // namespace

QWidget* CaseWizard::buildResultPage(bool recalc)
{
    auto* page = recalc ? makePage(QStringLiteral("TabSheet6"), QStringLiteral("引直計算の表示"),
                     QStringLiteral("引直計算後の借入・返済履歴を表示します"))
                        : makePage(QStringLiteral("TabSheet5"), QStringLiteral("業者計算の表示"),
                            QStringLiteral("借入・返済入力をもとに業者計算の履歴を表示します。"));
    auto* body = page->findChild<QWidget*>(page->objectName() + QStringLiteral("Body"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(6);
    auto* view = new QTableView(body);
    auto* model = new ResultTableModel(recalc ? m_editor.recalcTable() : m_editor.lenderTable(), this);
    ShowResultTable(view, model);
    int width = 0;
    for (int column = 0; column < model->columnCount(); ++column)
        width += ResultTableModel::columnWidth(model->table().kind(), column);
    view->setFixedWidth(width + 22);
    if (recalc) {
        view->setObjectName(QStringLiteral("StringGrid3"));
        m_recalcModel = model;
        m_recalcGrid = view;
        auto* buttons = new QHBoxLayout;
        auto* preview = new QPushButton(QStringLiteral("印刷プレビュー（&V）"), body);
        preview->setObjectName(QStringLiteral("PreviewBtn"));
        preview->setToolTip(QStringLiteral("印刷イメージを表示します。"));
        auto* print = new QPushButton(QStringLiteral("印刷（&P）"), body);
        print->setObjectName(QStringLiteral("PrintBtn"));
        print->setToolTip(QStringLiteral("プリンタに直接出力します。"));
        for (QPushButton* button : {preview, print}) {
            button->setAutoDefault(false);
            buttons->addWidget(button);
        }
        connect(preview, &QPushButton::clicked, this, [this] { printStatement(StatementMode::Preview); });
        connect(print, &QPushButton::clicked, this, [this] { printStatement(StatementMode::Direct); });
        // A history without rows has no statement: the buttons wait for rows, set at each recalculation.
        const auto enablePrinting = [this, preview, print] {
            preview->setEnabled(!m_editor.history().empty());
            print->setEnabled(!m_editor.history().empty());
        };
        enablePrinting();
        connect(model, &QAbstractItemModel::modelReset, this, enablePrinting);
        buttons->addWidget(csvButton(model, "RecalcCsvBtn", body));
        buttons->addStretch();
        layout->addLayout(buttons);
    } else {
        view->setObjectName(QStringLiteral("StringGrid1"));
        m_lenderModel = model;
        m_lenderGrid = view;
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(csvButton(model, "LenderCsvBtn", body));
        // Where the lender's own balance came to 0 before it lent again: the rows a clerk may mark
        // as the start of a new transaction. Only named; nothing is marked.
        m_candidateBreaks = new QLabel(body);
        m_candidateBreaks->setObjectName(QStringLiteral("CandidateBreaks"));
        m_candidateBreaks->setWordWrap(true);
        buttons->addWidget(m_candidateBreaks, 1);
        layout->addLayout(buttons);
    }
    layout->addWidget(view, 1, Qt::AlignLeft);
    return page;
}

QWidget* CaseWizard::buildClaimPage()
{
    auto* page = makePage(QStringLiteral("ClaimPage"), QStringLiteral("過払金の請求"),
        QStringLiteral("請求日の過払金・過払利息、消滅時効、訴額と印紙額を表示します"));
    auto* body = page->findChild<QWidget*>(QStringLiteral("ClaimPageBody"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    m_claimPage = new ClaimPage(m_editor, body);
    m_claimPage->setObjectName(QStringLiteral("ClaimPanel"));
    layout->addWidget(m_claimPage);
    return page;
}

void CaseWizard::buildPages()
{
    m_tabSheet1 = buildStartPage();
    m_tabSheet2 = buildNamesPage();
    m_tabSheet7 = buildStartDatePage();
    m_tabSheet8 = buildOpeningBalancePage();
    m_tabSheet3 = buildConditionsPage();
    m_tabSheet4 = buildHistoryPage();
    m_tabSheet5 = buildResultPage(false);
    m_tabSheet6 = buildResultPage(true);
    m_claimSheet = buildClaimPage();
}

} // namespace rivola
