/*
 * Selects a line edit's whole text; a null box does nothing.
 */
#include "platform/qt/ControlTools.h"

#include <QLineEdit>

namespace ControlTools {

void SelectAllText(QLineEdit* box) {
    if (box)
        box->selectAll();
}

} // namespace ControlTools
