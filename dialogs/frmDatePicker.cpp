#include "dialogs/frmDatePicker.h"

#include "dialogs/ControlEvents.h"
#include "dialogs/DialogControls.h"
#include "dialogs/QtDateTools.h"
#include "platform/Text.h"
#include "shared/toolkit/CoreTools.h"
#include "shared/toolkit/DateTools.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <cmath>
#include <ctime>

namespace {

constexpr int kSecondsPerHour = 3600;
constexpr int kLastHour = 23;

std::int32_t DayOfDate(const QDate& date) {
    return DateTools::CivilToDay(
        {date.year(), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day())});
}

QTime TimeOfSeconds(double seconds) {
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(std::llround(seconds * 1000)));
}

// The hour as the hour box shows it: the first two characters of the time of day (always two
// digits).
QString HourText(double seconds) {
    return QString::fromStdString(DateTools::FormatSeconds(seconds, 4).substr(0, 2));
}

double HourNumber(const QLineEdit* box) {
    return platform::LeadingNumber(box->text().toStdString());
}

} // namespace

frmDatePicker::frmDatePicker() {
    setObjectName("frmDatePicker");
    setWindowTitle("Select Date");
    MonthView1 = new QCalendarWidget(this);
    MonthView1->setObjectName("MonthView1");
    MonthView1->setAccessibleName("Date");
    MonthView1->setGeometry(TwipsRect(120, 120, 2700, 2370));
    MonthView1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    MonthView1->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    connect(MonthView1, &QCalendarWidget::activated, this, &frmDatePicker::MonthView1_DateDblClick);

    lblTimeDesc = NewLabel(this, "lblTimeDesc", "Time:", TwipsRect(180, 2700, 540, 255));
    dtTime = new QTimeEdit(this);
    dtTime->setObjectName("dtTime");
    dtTime->setAccessibleName("Time");
    dtTime->setDisplayFormat("HH:mm:ss");
    dtTime->setGeometry(TwipsRect(720, 2640, 1035, 315));
    txtHours = NewTextBox(this, "txtHours", "Hour", TwipsRect(720, 2640, 285, 315));
    txtHours->setText("00");
    txtHours->setMaxLength(2);
    SelectAllOnFocus(txtHours);
    FilterTypedKeys(txtHours, 1);
    OnLostFocus(txtHours, [this] { txtHours_LostFocus(); });
    txtHoursMins = NewTextBox(this, "txtHoursMins", "Minutes", TwipsRect(1020, 2640, 315, 315));
    txtHoursMins->setText(":00");
    txtHoursMins->setReadOnly(true);
    txtHoursMins->setFocusPolicy(Qt::NoFocus);
    txtHoursMins->setStyleSheet("QLineEdit { background: palette(button); }");

    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setAccessibleName("OK");
    cmdOK->setGeometry(TwipsRect(1860, 2640, 915, 315));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmDatePicker::cmdOK_Click);
    setFixedSize(TwipsRect(0, 0, 2925, 3105).size());
    UseDialogFont(this);
}

// The hour box loses the focus while the window is whole, not while it is being destroyed, so
// that its LostFocus handler never meets a window half gone.
frmDatePicker::~frmDatePicker() {
    txtHours->clearFocus();
}

DayTimeRecord frmDatePicker::SelectDate(const DayTimeRecord& StartDate, bool bTime,
                                        bool bOnlyAllowHours) {
    bCancelled = false;
    ShowMode(bTime, bOnlyAllowHours);
    SetStartValue(StartDate);
    MonthView1->setFocus();
    exec();
    return bCancelled ? DayTimeRecord{0, 0} : Result(bTime, bOnlyAllowHours);
}

void frmDatePicker::ShowMode(bool bTime, bool bOnlyAllowHours) {
    bool hours = bTime && bOnlyAllowHours;
    lblTimeDesc->setVisible(bTime);
    dtTime->setVisible(bTime && !bOnlyAllowHours);
    txtHours->setVisible(hours);
    txtHoursMins->setVisible(hours);
}

// Every control gets the start value, also those hidden in this mode.
void frmDatePicker::SetStartValue(const DayTimeRecord& StartDate) {
    DayTimeRecord start =
        StartDate.Day < 1 ? DateTools::TimeToStamp(std::time(nullptr), false) : StartDate;
    MonthView1->setSelectedDate(DateTools::DateOfDay(start.Day));
    dtTime->setTime(TimeOfSeconds(start.Seconds));
    txtHours->setText(HourText(start.Seconds));
}

DayTimeRecord frmDatePicker::Result(bool bTime, bool bOnlyAllowHours) const {
    std::int32_t day = DayOfDate(MonthView1->selectedDate());
    if (!bTime)
        return {day, 0};
    if (bOnlyAllowHours)
        return {day, static_cast<float>(HourNumber(txtHours) * kSecondsPerHour)};
    return {day, static_cast<float>(dtTime->time().msecsSinceStartOfDay() / 1000)};
}

// While the hour box is shown, OK refuses an hour outside 0 to 23.
void frmDatePicker::cmdOK_Click() {
    double hour = HourNumber(txtHours);
    if (txtHours->isVisible() && !(hour >= 0 && hour <= kLastHour)) {
        Complain("You must enter a time from 0 to 23", nullptr);
        return;
    }
    hide();
}

// A double-click (or Enter) on a day accepts it at once, without the hour check.
void frmDatePicker::MonthView1_DateDblClick() {
    hide();
}

void frmDatePicker::reject() {
    bCancelled = true;
    hide();
}

// An hour from 0 to 23 is written back as a whole hour with two digits ("7" becomes "07").
void frmDatePicker::txtHours_LostFocus() {
    double hour = HourNumber(txtHours);
    if (hour < 0 || hour > kLastHour)
        return;
    auto whole = CoreTools::Clamp(static_cast<std::int32_t>(std::nearbyint(hour)), 0, kLastHour);
    txtHours->setText(QString("%1").arg(whole, 2, 10, QChar('0')));
}
