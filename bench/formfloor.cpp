// The form floor for the start-up benchmark: the reader's main window as its
// description builds it (every control with its texts and fonts, the banner,
// the full text on the second page, the "Sky" style) with nothing wired to it:
// no handlers, no shortcuts, no tooltips, none of the features. What the
// reader spends above it is what the features cost at start-up; what it
// spends above the text floor is the main window's own.
#include "Forms.h"
#include "Themes.h"
#include "ui_Unit1.h"

namespace {

class FormFloor : public TForm
{
public:
    FormFloor() { LoadDescription(description_); }

private:
    Ui::TForm1 description_;
};

} // namespace

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    TStyleManager::TrySetStyle(QStringLiteral("Sky"));
    FormFloor *form = nullptr;
    Application->CreateForm(form);
    return Application->Run();
}
