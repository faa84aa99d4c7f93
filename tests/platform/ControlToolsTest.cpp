// The toolkit's control services.
#include "platform/qt/ControlTools.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

TEST(ControlTools, SelectAllTextSelectsTheWholeText) {
    QLineEdit box;
    box.setText("12 seconds");
    box.setCursorPosition(3);
    ControlTools::SelectAllText(&box);
    EXPECT_EQ(box.selectedText(), "12 seconds");
    // A null control must be taken without a crash; the test passes as long as this call returns.
    ControlTools::SelectAllText(nullptr);
}

} // namespace
