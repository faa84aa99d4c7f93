// The frame of every configuration dialog and the builders of its controls. A dialog has a
// fixed client area given in twips, the dialogs' font (Tahoma 8.25 points, smaller where the
// desktop's stand-in font is wider, so that every caption fits its control) and the keys of a
// dialog: Enter clicks the focused hover button, or else the accept button; Escape and the close
// box call reject(), which the dialog makes its Cancel. Controls are placed in twips within
// their container and named after their design names; each gets an accessible name (its
// caption, or for a picture button its tool tip), and the tab order is the order of building.
#pragma once

#include <QDialog>
#include <QString>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPixmap;
class QRadioButton;
namespace platform::qt {
class uHoverButton;
}

class DialogWindow : public QDialog {
    Q_OBJECT
protected:
    DialogWindow(QWidget* owner, const char* name, const QString& caption, int widthTwips,
                 int heightTwips);

    // The button that Enter clicks when the focus is not on a hover button.
    void SetAcceptButton(platform::qt::uHoverButton* button) { mAcceptButton = button; }
    // Makes the font smaller, where needed, until every caption fits its control.
    void FitCaptions();
    // An exclamation message box without a title of its own; then the focus goes to the control
    // (when one is given).
    static void Complain(const std::string& text, QWidget* focus);

    void keyPressEvent(QKeyEvent* event) override;

private:
    platform::qt::uHoverButton* mAcceptButton = nullptr;
};

// The design name of a control of a pair: "chkPing" and 0 give "chkPing_0".
QString IndexedName(const char* name, int index);

// Each builder creates the control in the parent at left, top, width and height (twips).
QGroupBox* AddFrame(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                    int width, int height);
QLabel* AddLabel(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                 int width, int height);
QCheckBox* AddCheckBox(QWidget* parent, const QString& name, const QString& caption, int left,
                       int top, int width, int height);
QRadioButton* AddOption(QWidget* parent, const QString& name, const QString& caption, int left,
                        int top, int width, int height);
QLineEdit* AddTextBox(QWidget* parent, const QString& name, const QString& accessibleName, int left,
                      int top, int width, int height);
// A drop-down list without typing, as high as the style makes it.
QComboBox* AddDropDown(QWidget* parent, const QString& name, const QString& accessibleName,
                       int left, int top, int width);
QListWidget* AddList(QWidget* parent, const QString& name, const QString& accessibleName, int left,
                     int top, int width, int height);
platform::qt::uHoverButton* AddButton(QWidget* parent, const QString& name, const QString& caption,
                                      int left, int top, int width, int height);
// A hover button with a picture and no caption; its accessible name is the tool tip, or the
// given name where it shows no tool tip.
platform::qt::uHoverButton* AddPictureButton(QWidget* parent, const QString& name,
                                             const QPixmap& picture, const QString& toolTip,
                                             int left, int top, int width, int height,
                                             const QString& accessibleName = {});
