// The pictures of the dialogs' picture buttons and of the action editor, drawn at run time.
#pragma once

#include <QPixmap>

namespace DialogPictures {

QPixmap Add();      // a new action
QPixmap Edit();     // edit the selected action
QPixmap Delete();   // delete the selected action
QPixmap Up();       // the selected action earlier
QPixmap Down();     // the selected action later
QPixmap Folder();   // browse for a folder or file
QPixmap Database(); // SQL Server connection settings
QPixmap Product();  // 32 x 32: the maker's application group of the action editor
QPixmap Program();  // 32 x 32: the other-program group of the action editor

} // namespace DialogPictures
