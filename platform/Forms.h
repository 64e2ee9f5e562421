// The application object and the form base class: a thin layer over QApplication
// and QWidget that gives the start-up code and the window the shape they expect.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QApplication;

// A top-level window built from a Designer description.
//
// The description may carry these dynamic properties, which the form applies
// once the widgets exist:
//   on any widget:     fontName     family of its font
//                      fontHeight   character height of its font in pixels
//   on the form:       borderIcons  "systemMenu,minimize,maximize" (any of them)
//                      position     "screenCenter"
//   on a text box:     lines        resource path of a UTF-8 text to show
//                      hideSelection  true: no highlight while unfocused
//   on a list:         itemHeight   row height in pixels
//   on a status bar:   panels       comma-separated panel widths in pixels
class TForm : public QWidget
{
    Q_OBJECT

public:
    explicit TForm(QWidget *parent = nullptr);

    // Runs the creation handlers; called once, after the form is fully built.
    void DoCreate();

signals:
    void OnCreate();

protected:
    // Builds the widgets of a uic-generated description and applies its settings.
    template <class Description>
    void LoadDescription(Description &description)
    {
        description.setupUi(this);
        ApplyDescription();
    }

    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void ApplyDescription();
    void CentreOnScreen();

    bool centreOnShow_ = false;
    bool centreOnFrame_ = false;
};

class QTranslator;

class TApplication
{
public:
    // Creates the QApplication unless the process already has one. The
    // program takes no arguments: only the program name is passed on.
    TApplication(int &argc, char **argv);
    ~TApplication();
    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    void Initialize();

    // Every unowned top-level window has its own taskbar button on this
    // platform, so the main form always shows its caption and icon there.
    bool MainFormOnTaskBar = false;

    // Creates a form owned by the application. `ref` is set before the form's
    // creation handler runs, so that the handler can reach the form through it.
    template <class Form>
    void CreateForm(Form *&ref)
    {
        auto *form = new Form();
        ref = form;
        Adopt(form);
        form->DoCreate();
    }

    // Shows the main form and runs the event loop until it closes.
    int Run();

    TForm *MainForm() const { return mainForm_; }

private:
    void Adopt(TForm *form);

    int argc_ = 1;
    std::unique_ptr<QApplication> ownApp_;
    std::unique_ptr<QTranslator> toolkitTexts_;
    std::unique_ptr<QTranslator> textsOverToolkit_;
    std::vector<TForm *> forms_;
    TForm *mainForm_ = nullptr;
};

extern TApplication *Application;
