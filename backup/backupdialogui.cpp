#include "backup/backupdialogui.h"

#include "platform/os/fonts.h"
#include "platform/os/productinfo.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace rivola {

namespace {

QPushButton* MakeButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

QLabel* MakeLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

QString ArchiverNeededNote(bool cab)
{
    return cab ? QStringLiteral("※圧縮ファイルを作るには【CAB32.DLL】が必要です")
               : QStringLiteral("※圧縮ファイルを作るには【UNLHA32.DLL】が必要です");
}

QString MailNote(bool cab)
{
    return QStringLiteral("※エラー解析及びデータ修復をKestrumに依頼する場合には、上記のﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ内の「BAK****.")
        + (cab ? QStringLiteral("CAB") : QStringLiteral("LZH"))
        + QStringLiteral("」ファイルのみをメールに添付して下さい。");
}

void BackupDialogUi::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("RivBUF"));
    dialog->setWindowTitle(QStringLiteral("ﾃﾞｰﾀのﾊﾞｯｸｱｯﾌﾟと復元"));
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setFont(UiFont(QStringLiteral("ＭＳ Ｐゴシック"), 12));

    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 8);

    // Grey tool bar.
    auto* bar = new QWidget(dialog);
    bar->setObjectName(QStringLiteral("Panel1"));
    bar->setAutoFillBackground(true);
    QPalette grey = bar->palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    bar->setPalette(grey);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 4, 4, 4);
    closeBtn = MakeButton(QStringLiteral("CloseBtn"), QStringLiteral("閉じる(&C)"), bar);
    closeBtn->setToolTip(QStringLiteral("画面を閉じる"));
    helpBtn = MakeButton(QStringLiteral("SBHint"), QStringLiteral("ヘルプ"), bar);
    barLayout->addWidget(closeBtn);
    barLayout->addWidget(helpBtn);
    barLayout->addStretch();
    layout->addWidget(bar);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(MakeLabel(QStringLiteral("Label1"), QStringLiteral("前回のﾊﾞｯｸｱｯﾌﾟ日付"), dialog));
    backDateLabel = MakeLabel(QStringLiteral("BackDateLabel"), QString(), dialog);
    backDateLabel->setMinimumWidth(90);
    dateRow->addWidget(backDateLabel);
    dateRow->addStretch();
    animate = new QProgressBar(dialog);
    animate->setObjectName(QStringLiteral("Animate1"));
    animate->setTextVisible(false);
    animate->setFixedSize(160, 14);
    dateRow->addWidget(animate);
    body->addLayout(dateRow);

    pages = new QTabWidget(dialog);
    pages->setObjectName(QStringLiteral("PageControl1"));
    body->addWidget(pages, 1);
    layout->addLayout(body, 1);

    // Backup page.
    auto* backupPage = new QWidget;
    backupPage->setObjectName(QStringLiteral("BackUpTab"));
    auto* backup = new QGridLayout(backupPage);
    auto* dirLabel = MakeLabel(QStringLiteral("DirName1Label"), QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ先のﾃﾞｨﾚｸﾄﾘ(&D)"), backupPage);
    dirName1Edit = new QLineEdit(backupPage);
    dirName1Edit->setObjectName(QStringLiteral("DirName1Edit"));
    dirLabel->setBuddy(dirName1Edit);
    browse1Btn = MakeButton(QStringLiteral("Browse1Btn"), QStringLiteral("参照(&B)..."), backupPage);
    auto* folderLabel = MakeLabel(QStringLiteral("FolderNameLabel"), QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ名(&F)"), backupPage);
    folderNameEdit = new QLineEdit(backupPage);
    folderNameEdit->setObjectName(QStringLiteral("FolderNameEdit"));
    folderLabel->setBuddy(folderNameEdit);
    saveBtn = MakeButton(QStringLiteral("SaveBtn"), QStringLiteral("保存(&S)"), backupPage);
    message1Label
        = MakeLabel(QStringLiteral("Message1Label"), QStringLiteral("バックアップは完了しました。"), backupPage);
    message1Label->setStyleSheet(QStringLiteral("color: #0000c0;"));
    checkBox1 = new QCheckBox(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ内に圧縮ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙを作る"), backupPage);
    checkBox1->setObjectName(QStringLiteral("CheckBox1"));
    checkBox1->setToolTip(QStringLiteral("すべてのデータベースを保存した圧縮ﾌｧｲﾙを作ります"));
    radioGroup1 = new QGroupBox(QStringLiteral("圧縮種別"), backupPage);
    radioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto* radios = new QHBoxLayout(radioGroup1);
    lzhRadio = new QRadioButton(QStringLiteral("LZH圧縮"), radioGroup1);
    lzhRadio->setObjectName(QStringLiteral("LzhRadio"));
    cabRadio = new QRadioButton(QStringLiteral("CAB圧縮"), radioGroup1);
    cabRadio->setObjectName(QStringLiteral("CabRadio"));
    radios->addWidget(lzhRadio);
    radios->addWidget(cabRadio);
    radios->addStretch();
    label2 = MakeLabel(QStringLiteral("Label2"), ArchiverNeededNote(false), backupPage);
    label4 = MakeLabel(QStringLiteral("Label4"), MailNote(false), backupPage);
    label4->setWordWrap(true);
    label4->setStyleSheet(QStringLiteral("color: #c00000;"));
    auto* mailRow = new QHBoxLayout;
    mailRow->addWidget(MakeLabel(QStringLiteral("Label5"), QStringLiteral("サポートアドレス："), backupPage));
    edit1 = MakeLabel(QStringLiteral("Edit1"), QString(), backupPage);
    const QString address = Product().supportMail;
    edit1->setText(QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(address.toHtmlEscaped()));
    edit1->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    edit1->setCursor(Qt::PointingHandCursor);
    mailRow->addWidget(edit1);
    mailRow->addStretch();
    // Without a known support address neither the address nor the note that points to it is shown.
    label4->setVisible(HasSupportMail());
    for (int i = 0; i < mailRow->count(); ++i) {
        if (QWidget* widget = mailRow->itemAt(i)->widget())
            widget->setVisible(HasSupportMail());
    }

    backup->addWidget(dirLabel, 0, 0, 1, 3);
    backup->addWidget(dirName1Edit, 1, 0, 1, 2);
    backup->addWidget(browse1Btn, 1, 2);
    backup->addWidget(folderLabel, 2, 0, 1, 3);
    backup->addWidget(folderNameEdit, 3, 0);
    backup->addWidget(saveBtn, 3, 2);
    backup->addWidget(message1Label, 4, 0, 1, 3);
    backup->addWidget(checkBox1, 5, 0, 1, 3);
    backup->addWidget(radioGroup1, 6, 0, 1, 3);
    backup->addWidget(label2, 7, 0, 1, 3);
    backup->addWidget(label4, 8, 0, 1, 3);
    backup->addLayout(mailRow, 9, 0, 1, 3);
    backup->setColumnStretch(0, 1);
    backup->setRowStretch(10, 1);
    pages->addTab(backupPage, QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ"));

    // Restore page.
    auto* restorePage = new QWidget;
    restorePage->setObjectName(QStringLiteral("OpenTab"));
    auto* restore = new QGridLayout(restorePage);
    checkBox2 = new QCheckBox(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ内の圧縮ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙを解凍する(LZH)"), restorePage);
    checkBox2->setObjectName(QStringLiteral("CheckBox2"));
    checkBox2->setToolTip(QStringLiteral("選択されたLZH圧縮ﾌｧｲﾙを解凍します"));
    auto* dir2Label
        = MakeLabel(QStringLiteral("DirName2Label"), QStringLiteral("復元するﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ(&F)"), restorePage);
    dirName2Edit = new QLineEdit(restorePage);
    dirName2Edit->setObjectName(QStringLiteral("DirName2Edit"));
    dir2Label->setBuddy(dirName2Edit);
    browse2Btn = MakeButton(QStringLiteral("Browse2Btn"), QStringLiteral("参照(&B)..."), restorePage);
    auto* note
        = MakeLabel(QStringLiteral("Label3"), QStringLiteral("（※以前ﾊﾞｯｸｱｯﾌﾟしたﾌｫﾙﾀﾞを指定する）"), restorePage);
    openBtn = MakeButton(QStringLiteral("OpenBtn"), QStringLiteral("復元(&O)"), restorePage);
    message2Label
        = MakeLabel(QStringLiteral("Message2Label"), QStringLiteral("バックアップの復元は完了しました。"), restorePage);
    message2Label->setStyleSheet(QStringLiteral("color: #0000c0;"));
    restore->addWidget(checkBox2, 0, 0, 1, 3);
    restore->addWidget(dir2Label, 1, 0, 1, 3);
    restore->addWidget(dirName2Edit, 2, 0, 1, 2);
    restore->addWidget(browse2Btn, 2, 2);
    restore->addWidget(note, 3, 0, 1, 3);
    restore->addWidget(openBtn, 4, 2);
    restore->addWidget(message2Label, 5, 0, 1, 3);
    restore->setColumnStretch(0, 1);
    restore->setRowStretch(6, 1);
    pages->addTab(restorePage, QStringLiteral("復元"));

    dialog->resize(470, 440);
}

} // namespace rivola
