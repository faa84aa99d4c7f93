// ControlTools: services of the shared toolkit for the controls of the dialogs.
#pragma once

class QLineEdit;

namespace ControlTools {

// Selects the box's whole text (nothing happens without a box).
void SelectAllText(QLineEdit* box);

} // namespace ControlTools
