// The pictures of the main window and the state icons of its lists, drawn at run time.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace Pictures {

// The state icons of the lists under their keys "GREENTICK", "REDCROSS" and "cog"; a null
// icon for any other key.
QIcon StateIcon(const QString& key);

QIcon WindowIcon();
QPixmap GoPicture();    // the run-again button
QPixmap ProductLogo();  // right end of the banner strip
QPixmap SweepPicture(); // the second banner picture, behind the logo in the about box
QPixmap MakerLogo();    // top of the link panel

} // namespace Pictures
