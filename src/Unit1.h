// The main window of the reader.
#pragma once

#include "Forms.h"

#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class TLabel;
class TListBox;
namespace Ui {
class TForm1;
}

class TForm1 : public TForm
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    QStatusBar *StatusBar1;
    QPushButton *Button1;
    QLineEdit *Edit_SoftVer;
    QPushButton *Button2;
    QTabWidget *PageControl1;
    QWidget *TabSheet1;
    QWidget *TabSheet2;
    QPlainTextEdit *Memo1;
    QGroupBox *GroupBox1;
    QGroupBox *GroupBox2;
    TListBox *ListBox1;
    QPlainTextEdit *Memo2;
    TLabel *Label1;
    QLabel *Image1;

private slots:
    void FormCreate();
    void Button1Click();
    void Button2Click();
    void ListBox1Click();
    void Label1Click();

private:
    void OpenLink(const QString &baseAddress);

    std::unique_ptr<Ui::TForm1> description_;
};

// The main window, set by the application before the window's creation handler runs.
extern TForm1 *Form1;
// The program identifier sent to the maker's web pages.
extern QString ExeFileName;
