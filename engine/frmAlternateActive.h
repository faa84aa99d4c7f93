// frmAlternateActive: the small red banner that says the alternate configuration is active. It
// sits at the top of the screen and keeps itself above every other window.
#pragma once

#include <QTimer>
#include <QWidget>

class frmAlternateActive : public QWidget {
    Q_OBJECT
public:
    frmAlternateActive();

private:
    void Form_Load();
    void tmrTopmost_Timer();

    QTimer tmrTopmost;
};
