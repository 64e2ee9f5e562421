// Renders the reader's window to a PNG without a display.
//   brevandil-screenshot OUT.png [PAGE [CATEGORY]]
// PAGE is 0 (introduction) or 1 (full text); CATEGORY, a row of the category
// list to choose before the picture is taken.
#include "Forms.h"
#include "StdCtrls.h"
#include "Themes.h"
#include "Unit1.h"

#include <QApplication>
#include <QTabWidget>
#include <QTextStream>

#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc < 2) {
        QTextStream(stderr) << "usage: brevandil-screenshot OUT.png [PAGE [CATEGORY]]\n";
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const int page = argc > 2 ? std::atoi(argv[2]) : 0;
    const int category = argc > 3 ? std::atoi(argv[3]) : -1;

    TApplication application(argc, argv);
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    TStyleManager::TrySetStyle(QStringLiteral("Sky"));
    Application->CreateForm(Form1);
    Form1->PageControl1->setCurrentIndex(page);
    Form1->show();
    QApplication::processEvents();
    if (category >= 0) {
        Form1->ListBox1->setFocus();
        Form1->ListBox1->setCurrentRow(category); // a keyboard-like selection jumps
        QApplication::processEvents();
    }
    Form1->activateWindow();
    QApplication::processEvents();
    if (!Form1->grab().save(out, "PNG")) {
        QTextStream(stderr) << "cannot write " << out << '\n';
        return 1;
    }
    return 0;
}
