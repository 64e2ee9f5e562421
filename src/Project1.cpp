// Start-up: the application, its style, the main window and the event loop.
#include "Forms.h"
#include "Themes.h"
#include "Unit1.h"

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    TStyleManager::TrySetStyle(QStringLiteral("Sky"));
    Application->CreateForm(Form1);
    return Application->Run();
}
