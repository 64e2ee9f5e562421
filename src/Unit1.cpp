#include "Unit1.h"

#include "Dialogs.h"
#include "ReaderTools.h"
#include "StdCtrls.h"
#include "WinApi.h"
#include "ui_Unit1.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QUrl>

TForm1 *Form1 = nullptr;
QString ExeFileName;

TForm1::TForm1(QWidget *parent)
    : TForm(parent)
    , description_(std::make_unique<Ui::TForm1>())
{
    LoadDescription(*description_);
    StatusBar1 = description_->StatusBar1;
    Button1 = description_->Button1;
    Edit_SoftVer = description_->Edit_SoftVer;
    Button2 = description_->Button2;
    PageControl1 = description_->PageControl1;
    TabSheet1 = description_->TabSheet1;
    TabSheet2 = description_->TabSheet2;
    Memo1 = description_->Memo1;
    GroupBox1 = description_->GroupBox1;
    GroupBox2 = description_->GroupBox2;
    ListBox1 = description_->ListBox1;
    Memo2 = description_->Memo2;
    Label1 = description_->Label1;
    Image1 = description_->Image1;

    connect(this, &TForm::OnCreate, this, &TForm1::FormCreate);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(ListBox1, &TListBox::OnClick, this, &TForm1::ListBox1Click);
    connect(Label1, &TLabel::OnClick, this, &TForm1::Label1Click);

    new ReaderTools(this);
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    ExeFileName = QStringLiteral("Brevandil");
    Form1->setWindowTitle(QStringLiteral("中医Morvessa") + Edit_SoftVer->text());
}

void TForm1::Button1Click()
{
    close();
}

void TForm1::Button2Click()
{
    OpenLink(QStringLiteral(BREVANDIL_UPDATE_URL));
}

void TForm1::Label1Click()
{
    OpenLink(QStringLiteral(BREVANDIL_WEBSITE_URL));
}

void TForm1::OpenLink(const QString &baseAddress)
{
    // The value is encoded as a query value: letters, digits and dots pass
    // unchanged, anything else cannot end the value or add a key.
    const QByteArray value = QUrl::toPercentEncoding(ExeFileName + Edit_SoftVer->text());
    const QString address = baseAddress + QStringLiteral("?v=") + QString::fromLatin1(value);
    ShellExecuteW(this, QString(), address, QString(), QString(), SW_SHOWNORMAL);
}

void TForm1::ListBox1Click()
{
    const QListWidgetItem *item = ListBox1->currentItem();
    if (!item || !item->isSelected())
        return;
    const QString key = item->text();
    // Raw text: the positions are the text cursor's, one per UTF-16 unit.
    const qsizetype k = Memo2->document()->toRawText().indexOf(key);
    if (k < 0) {
        ShowMessage(QStringLiteral("找不到"));
        return;
    }
    // From the end of the text, bringing the caret into view scrolls back up
    // just far enough that the found line is the top line.
    SendMessageW(Memo2, WM_VSCROLL, SB_BOTTOM, 0);
    QTextCursor cursor = Memo2->textCursor();
    cursor.setPosition(int(k));
    cursor.setPosition(int(k + key.size()), QTextCursor::KeepAnchor);
    Memo2->setTextCursor(cursor);
    Memo2->ensureCursorVisible();
    Memo2->setFocus();
}

// The meta-object code with the code of its classes: start-up runs both.
#include "moc_Unit1.cpp"
