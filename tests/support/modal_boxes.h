#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <variant>
#include <vector>

namespace testing_support {

// What a test saw of a modal message box.
struct SeenBox
{
    QString objectName;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    bool expected = true;
};

// Answers modal message boxes as a user would, so a window test never blocks: every box that becomes the
// active modal widget is recorded and pressed with the next queued answer. A box that nobody expected is
// recorded as unexpected and closed with its escape button.
class BoxAnswerer : public QObject
{
    Q_OBJECT

public:
    BoxAnswerer();

    void answer(QMessageBox::StandardButton button) { m_answers.push_back(button); }
    // Runs for every box while it is open, before it is answered.
    void lookAtEachBox(std::function<void(const QMessageBox &)> look) { m_look = std::move(look); }
    // Answers the next box with a key pressed on it, as Enter or Escape on the keyboard.
    void press(Qt::Key key) { m_answers.push_back(key); }
    const std::vector<SeenBox> &seen() const { return m_seen; }
    int unexpectedCount() const;
    void clear() { m_seen.clear(); }

private:
    void poll();

    QTimer m_timer;
    std::deque<std::variant<QMessageBox::StandardButton, Qt::Key>> m_answers;
    std::function<void(const QMessageBox &)> m_look;
    std::vector<SeenBox> m_seen;
};

// Visible top-level widgets other than the ones given; a window test checks this is empty when it ends.
QStringList strayTopLevelWindows(const QList<const QWidget *> &allowed = {});

} // namespace testing_support
