// frmDatePicker: the window "Select Date", in which the user picks a day, optionally with a time
// of day or a whole hour. SelectDate shows it modally and returns the choice; bCancelled then
// tells whether the user cancelled (Escape or the close box) and keeps its value until the next
// SelectDate.
#pragma once

#include "shared/DayTimeRecord.h"

#include <QDialog>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

class frmDatePicker : public QDialog {
    Q_OBJECT
public:
    // The window has no owner.
    frmDatePicker();
    ~frmDatePicker() override;

    // Shows the picker, starting at StartDate (a Day below 1 stands for now), and returns the
    // choice: with bTime False the day at midnight; with bTime and bOnlyAllowHours the day and
    // the hour typed (its number times 3600 seconds); with bTime alone the day and the time of
    // day. {0, 0} when cancelled.
    DayTimeRecord SelectDate(const DayTimeRecord& StartDate, bool bTime, bool bOnlyAllowHours);

    bool bCancelled = false;

protected:
    // Escape and the close box cancel.
    void reject() override;

private:
    void ShowMode(bool bTime, bool bOnlyAllowHours);
    void SetStartValue(const DayTimeRecord& StartDate);
    DayTimeRecord Result(bool bTime, bool bOnlyAllowHours) const;
    void cmdOK_Click();
    void MonthView1_DateDblClick();
    void txtHours_LostFocus();

    QCalendarWidget* MonthView1 = nullptr;
    QLabel* lblTimeDesc = nullptr;
    QTimeEdit* dtTime = nullptr;
    QLineEdit* txtHours = nullptr;
    QLineEdit* txtHoursMins = nullptr;
    QPushButton* cmdOK = nullptr;
};
