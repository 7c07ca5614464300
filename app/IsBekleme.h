#pragma once
// Work of some seconds that must not freeze the windows: it runs on a thread of its own
// while a progress box tells the user what is happening.
#include <QString>

#include <functional>

class QProgressDialog;
class QWidget;

// The object name of the progress box.
QString BeklemeKutusuAdi();

// Runs `is` on a thread of its own and waits for it, showing an application-modal progress
// box with `baslik` and `mesaj` meanwhile; the windows keep repainting and no command can be
// given. An exception thrown by the work is thrown again here.
void BekleyerekYap(
    const QString &baslik, const QString &mesaj, const std::function<void()> &is, QWidget *parent = nullptr);

// What the program does while the database connection waits for the server
// (platform::db::Connection::setWhileWaiting): the windows repaint and the timers tick, but
// user input (keys, clicks, a window's close) waits until the server has answered, so that no
// command starts while a save is under way. Off the GUI thread it does nothing.
void SunucuBeklenirken();

// Runs `is` on a thread of its own while `kutu` is shown, and returns when it ends; the
// windows keep repainting meanwhile. An exception thrown by the work is thrown again here.
void KutuylaBekle(QProgressDialog &kutu, const std::function<void()> &is);
