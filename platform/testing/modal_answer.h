// Answers a modal dialog once it is shown, as a person would. A fixed delay races the dialog's
// start on a loaded machine, and a dialog nobody answers would keep its modal loop forever.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace orvia::testing {

// Looks every 20 ms for the active modal widget (or what `find` gives) and calls `act` on it once.
inline void answerModalWhenShown(std::function<void(QWidget*)> act,
                                 std::function<QWidget*()> find = {}) {
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act), find = std::move(find)] {
        QWidget* dialog = find ? find() : QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible()) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        act(dialog);
    });
    poll->start();
}

} // namespace orvia::testing
