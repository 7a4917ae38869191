// Answers a modal dialog once it is shown, as a person would. A fixed delay races the dialog's
// start on a loaded machine, and a dialog nobody answers would keep its modal loop forever.
#pragma once

#include <QApplication>
#include <QPointer>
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

// The same for the lifetime of the object: a dialog or menu that never showed leaves no poll
// behind to answer a later test's one. Made just before the call that shows it.
class ScopedModalAnswer {
public:
    explicit ScopedModalAnswer(std::function<void(QWidget*)> act,
                               std::function<QWidget*()> find = {})
        : m_poll(new QTimer) {
        m_poll->setInterval(20);
        QObject::connect(m_poll, &QTimer::timeout,
                         [poll = m_poll.data(), act = std::move(act), find = std::move(find)] {
                             QWidget* dialog = find ? find() : QApplication::activeModalWidget();
                             if (!dialog || !dialog->isVisible()) {
                                 return;
                             }
                             poll->stop();
                             act(dialog);
                         });
        m_poll->start();
    }
    ~ScopedModalAnswer() { delete m_poll.data(); }
    ScopedModalAnswer(const ScopedModalAnswer&) = delete;
    ScopedModalAnswer& operator=(const ScopedModalAnswer&) = delete;

    // The active pop-up menu, for TrackPopupMenu's.
    static QWidget* popup() { return QApplication::activePopupWidget(); }

private:
    QPointer<QTimer> m_poll;
};

} // namespace orvia::testing
