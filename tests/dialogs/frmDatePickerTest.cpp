// The date picker in its three modes: what it shows at the start, what OK, a double-click (Enter
// on a day), Escape and the close box hand back, and the hour box's check and tidying.
#include "dialogs/frmDatePicker.h"
#include "DialogFixture.h"
#include "shared/toolkit/DateTools.h"
#include "tests/support/WindowDriving.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr DayTimeRecord kNewYear2000{36526, 45000}; // 1 January 2000, 12:30

// `Pick` turns these into `SelectDate`'s two flags: `DayOnly` gives false, false; `DayAndTime`
// gives true, false; `WholeHour` gives true, true.
enum class Mode { DayOnly, DayAndTime, WholeHour };

QLineEdit* HourBox(frmDatePicker* picker) {
    return Control<QLineEdit>(picker, "txtHours");
}

// The days of the month view, where the keyboard moves from day to day.
QTableView* Days(frmDatePicker* picker) {
    // Finds the `QTableView` inside the calendar that holds the days, so key clicks reach the grid
    // itself.
    return Control<QCalendarWidget>(picker, "MonthView1")->findChild<QTableView*>();
}

// Enter on the day that has the focus in the month view: the same as a double-click.
void EnterOnTheDay(frmDatePicker* picker) {
    Days(picker)->setFocus();
    QTest::keyClick(Days(picker), Qt::Key_Return);
}

class DatePicker : public DialogFixture {
protected:
    // Opens the picker in the mode at the start value; the action acts on it once it shows.
    DayTimeRecord Pick(Mode mode, DayTimeRecord start, std::function<void(frmDatePicker*)> action) {
        // Set before `SelectDate`, which blocks until the picker closes.
        WhenShown<frmDatePicker>([action](frmDatePicker* picker) {
            // The picker is made active so the key clicks in the actions reach it.
            picker->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(picker));
            action(picker);
        });
        return picker_.SelectDate(start, mode != Mode::DayOnly, mode == Mode::WholeHour);
    }
    frmDatePicker picker_;
};

struct ModeCase {
    std::string name;
    Mode mode;
    bool timeLabel, timePicker, hourBox;
};

void PrintTo(const ModeCase& row, std::ostream* out) {
    *out << row.name;
}

class Modes : public DatePicker, public testing::WithParamInterface<ModeCase> {};

// Every mode loads the start value into the calendar, the time edit and the hour box, hidden or
// not: 45000 seconds gives 12:30 and the hour "12".
TEST_P(Modes, ShowTheirControlsAndTheStartValueEverywhere) {
    const ModeCase& row = GetParam();
    // Visibility of the time label, the time edit and the hour box, in that order.
    bool shown[3] = {};
    QDate day;
    QTime time;
    std::string hour;
    Pick(row.mode, kNewYear2000, [&](frmDatePicker* picker) {
        int i = 0;
        for (const char* name : {"lblTimeDesc", "dtTime", "txtHours"})
            shown[i++] = Control<QWidget>(picker, name)->isVisible();
        day = Control<QCalendarWidget>(picker, "MonthView1")->selectedDate();
        time = Control<QTimeEdit>(picker, "dtTime")->time();
        hour = HourBox(picker)->text().toStdString();
        EXPECT_EQ(picker->windowTitle(), "Select Date");
        // The hours-and-minutes control shows only when the hour box does.
        EXPECT_EQ(Control<QWidget>(picker, "txtHoursMins")->isVisible(), row.hourBox);
        picker->close();
    });
    EXPECT_EQ(shown[0], row.timeLabel);
    EXPECT_EQ(shown[1], row.timePicker);
    EXPECT_EQ(shown[2], row.hourBox);
    EXPECT_EQ(day, QDate(2000, 1, 1));
    EXPECT_EQ(time, QTime(12, 30));
    EXPECT_EQ(hour, "12");
}

INSTANTIATE_TEST_SUITE_P(
    Picker, Modes,
    testing::Values(ModeCase{"DayOnly", Mode::DayOnly, false, false, false},
                    ModeCase{"DayAndTime", Mode::DayAndTime, true, true, false},
                    ModeCase{"WholeHour", Mode::WholeHour, true, false, true}),
    [](const testing::TestParamInfo<ModeCase>& row) { return row.param.name; });

TEST_F(DatePicker, AStartBeforeDayOneIsNow) {
    QDate day;
    std::string hour;
    // Day 0 is before day one, so the picker starts at the current day and hour instead.
    Pick(Mode::WholeHour, {0, 0}, [&](frmDatePicker* picker) {
        day = Control<QCalendarWidget>(picker, "MonthView1")->selectedDate();
        hour = HourBox(picker)->text().toStdString();
        picker->close();
    });
    QDateTime now = QDateTime::currentDateTime();
    // A tolerance of one day and one hour allows for midnight or the hour passing between opening
    // the picker and reading the clock.
    EXPECT_LE(std::abs(day.daysTo(now.date())), 1);
    // The hour is shown with two digits, for example "07".
    EXPECT_EQ(hour.size(), 2u);
    EXPECT_LE(std::abs(std::stoi(hour) - now.time().hour()), 1);
}

struct ResultCase {
    std::string name;
    Mode mode;
    DayTimeRecord start;
    std::function<void(frmDatePicker*)> act;
    DayTimeRecord result;
    bool cancelled;
};

void PrintTo(const ResultCase& row, std::ostream* out) {
    *out << row.name;
}

class Results : public DatePicker, public testing::WithParamInterface<ResultCase> {};

// Each row gives mode, start, action and the expected day, seconds and cancelled flag. No row
// raises a message box.
TEST_P(Results, AreHandedBack) {
    DayTimeRecord result = Pick(GetParam().mode, GetParam().start, GetParam().act);
    EXPECT_EQ(result.Day, GetParam().result.Day);
    EXPECT_EQ(result.Seconds, GetParam().result.Seconds);
    EXPECT_EQ(picker_.bCancelled, GetParam().cancelled);
    EXPECT_THAT(boxes_.Texts(), IsEmpty());
}

void ClickOk(frmDatePicker* picker) {
    Click(picker, "cmdOK");
}

void TypeHour(frmDatePicker* picker, const std::string& hour) {
    TypeOver(HourBox(picker), hour);
}

INSTANTIATE_TEST_SUITE_P(
    Picker, Results,
    testing::Values(ResultCase{"TheDayAtMidnight",
                               Mode::DayOnly,
                               kNewYear2000,
                               [](frmDatePicker* picker) {
                                   QTest::keyClick(Days(picker), Qt::Key_Right); // the next day
                                   // In day-only mode the time is dropped: day 36527 at 0 seconds.
                                   ClickOk(picker);
                               },
                               {36527, 0},
                               false},
                    ResultCase{"TheDayAndTheTime",
                               Mode::DayAndTime,
                               kNewYear2000,
                               [](frmDatePicker* picker) {
                                   auto* time = Control<QTimeEdit>(picker, "dtTime");
                                   time->setFocus();
                                   time->setCurrentSection(QDateTimeEdit::HourSection);
                                   QTest::keyClick(time, Qt::Key_Up); // 13:30
                                   // 13:30 is 13 × 3600 + 30 × 60 = 48600 seconds on the same day.
                                   ClickOk(picker);
                               },
                               {36526, 48600},
                               false},
                    ResultCase{"AWholeHour",
                               Mode::WholeHour,
                               kNewYear2000,
                               [](frmDatePicker* picker) {
                                   // A whole hour drops the start's minutes: 7 × 3600 = 25200.
                                   TypeHour(picker, "7");
                                   ClickOk(picker);
                               },
                               {36526, 25200},
                               false},
                    ResultCase{"TheLastHour",
                               Mode::WholeHour,
                               kNewYear2000,
                               [](frmDatePicker* picker) {
                                   TypeHour(picker, "23");
                                   // Return in the hour box accepts like OK: 23 × 3600 = 82800.
                                   QTest::keyClick(HourBox(picker), Qt::Key_Return);
                               },
                               {36526, 82800},
                               false},
                    ResultCase{"EnterOnADaySkipsTheHourCheck",
                               Mode::WholeHour,
                               kNewYear2000,
                               [](frmDatePicker* picker) {
                                   // "24" would fail OK's check, but Enter on a day accepts
                                   // without it and hands back 24 × 3600 = 86400 on day 36526.
                                   TypeHour(picker, "24");
                                   EnterOnTheDay(picker);
                               },
                               {36526, 86400},
                               false},
                    ResultCase{"AHiddenHourBoxPlaysNoPart",
                               Mode::DayOnly,
                               {36526, 99 * 3600},
                               ClickOk,
                               {36526, 0},
                               false},
                    ResultCase{
                        "EscapeCancels",
                        Mode::WholeHour,
                        kNewYear2000,
                        [](frmDatePicker* picker) { QTest::keyClick(picker, Qt::Key_Escape); },
                        {0, 0},
                        true},
                    ResultCase{"TheCloseBoxCancels",
                               Mode::DayOnly,
                               kNewYear2000,
                               [](frmDatePicker* picker) { picker->close(); },
                               {0, 0},
                               true}),
    [](const testing::TestParamInfo<ResultCase>& row) { return row.param.name; });

// Tests that leaving the hour box pads "7" to "07", and that OK refuses "24" with an Exclamation
// box while the picker stays open with "24" in the box.
TEST_F(DatePicker, OkRefusesAnHourAfter23AndLeavingTheBoxTidiesItsNumber) {
    std::string afterSeven;
    std::string afterTwentyFour;
    bool openAfterRefusal = false;
    DayTimeRecord result = Pick(Mode::WholeHour, kNewYear2000, [&](frmDatePicker* picker) {
        TypeHour(picker, "7");
        // Moving the focus out of the hour box is what pads its number.
        Control<QCalendarWidget>(picker, "MonthView1")->setFocus(); // leaves the hour box
        afterSeven = HourBox(picker)->text().toStdString();
        TypeHour(picker, "24");
        ClickOk(picker);
        openAfterRefusal = picker->isVisible();
        afterTwentyFour = HourBox(picker)->text().toStdString();
        // After the refusal, Escape still cancels, so day 0 comes back.
        QTest::keyClick(picker, Qt::Key_Escape);
    });
    EXPECT_EQ(afterSeven, "07");
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(afterTwentyFour, "24");
    EXPECT_THAT(boxes_.Texts(), ElementsAre("You must enter a time from 0 to 23"));
    EXPECT_EQ(boxes_.shown.at(0).icon, platform::MessageIcon::Exclamation);
    EXPECT_TRUE(picker_.bCancelled);
    EXPECT_EQ(result.Day, 0);
}

} // namespace
