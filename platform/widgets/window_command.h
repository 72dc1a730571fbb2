#pragma once

#include "platform/widgets/message_boxes.h"

#include <QString>

#include <exception>
#include <stdexcept>
#include <utility>

class QWidget;

namespace platform {

// An error that ends a window command and reaches the user through the default error box.
class CommandError : public std::exception
{
public:
    explicit CommandError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A check of the program's own that ends a window command and reaches the user through the warning box.
class CommandWarning : public CommandError
{
public:
    using CommandError::CommandError;
};

// Runs one command of a window. A warning it raises ends it and is shown in the warning box, an error in the
// default error box, so no exception travels through Qt's event dispatch; the window keeps whatever state the
// command had reached.
template <typename Command> void runCommand(QWidget *parent, Command &&command)
{
    try {
        std::forward<Command>(command)();
    } catch (const CommandWarning &warning) {
        showWarning(parent, warning.message());
    } catch (const CommandError &error) {
        showError(parent, error.message());
    } catch (const std::bad_alloc &) {
        showError(parent, QStringLiteral("Out of memory"));
    } catch (const std::exception &error) {
        showError(parent, QString::fromUtf8(error.what()));
    }
}

} // namespace platform
