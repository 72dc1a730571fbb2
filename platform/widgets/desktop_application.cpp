#include "platform/widgets/desktop_application.h"

#include "platform/widgets/program_icon.h"
#ifndef _WIN32
#include "platform/core/save_signals.h"
#endif
#include "platform/widgets/toolkit_translation.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

namespace {

std::string noDisplayMessage(const std::string &programName, const std::string &reason)
{
    std::string line = programName + " needs a graphical display to show its window, and none could be opened";
    if (!reason.empty())
        line += " (" + reason + ")";
    return line + ".";
}

struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};

// What the message handler needs while the program's one application object is made.
struct StartState
{
    std::mutex lock;
    std::vector<HeldMessage> held;
    QtMessageHandler previous = nullptr;
    std::string programName;
};

StartState &startState()
{
    static StartState state;
    return state;
}

// The first thing a window-system plugin said, which names what went wrong with the display.
std::string displayReason(const std::vector<HeldMessage> &held)
{
    for (const HeldMessage &message : held) {
        if (message.type != QtDebugMsg && message.type != QtInfoMsg && message.category.startsWith("qt.qpa"))
            return message.text.trimmed().toStdString();
    }
    return {};
}

// While the application object is made, a fatal message means that no window system could be reached: say so
// in one line and end the program before the toolkit aborts it.
void holdBack(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    StartState &state = startState();
    const std::lock_guard guard(state.lock);
    if (type != QtFatalMsg) {
        state.held.push_back({type, QByteArray(context.category ? context.category : ""), text});
        return;
    }
    const std::string line = noDisplayMessage(state.programName, displayReason(state.held)) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    // The half-made application object cannot be shut down cleanly; nothing else has started yet.
    std::_Exit(1);
}

} // namespace

namespace detail {

StartMessages::StartMessages(const char *programPath)
{
    StartState &state = startState();
    const char *slash = programPath ? std::strrchr(programPath, '/') : nullptr;
    state.programName = slash ? slash + 1 : (programPath ? programPath : "");
    state.previous = qInstallMessageHandler(holdBack);
}

void StartMessages::release()
{
    if (!m_holding)
        return;
    m_holding = false;
    StartState &state = startState();
    std::vector<HeldMessage> held;
    {
        const std::lock_guard guard(state.lock);
        qInstallMessageHandler(state.previous);
        held.swap(state.held);
    }
    for (const HeldMessage &message : held)
        qt_message_output(message.type, QMessageLogContext(nullptr, 0, nullptr, message.category.constData()),
                          message.text);
}

} // namespace detail

DesktopApplication::DesktopApplication(int &argc, char **argv, const ProgramIdentity &identity)
    : StartMessages(argc > 0 ? argv[0] : nullptr), QApplication(argc, argv)
{
    release();
#ifndef _WIN32
    // A save ends whole, not killed halfway by a signal that reached one of the toolkit's threads, and one past
    // the file-size limit fails with its message instead of ending the program with the texts unsaved. Windows
    // has neither signal: its writer holds the console's Ctrl+C and close events itself while it commits.
    holdEndingSignalsDuringSaves();
#endif
    setApplicationVersion(QString::fromLatin1(identity.version));
    setDesktopFileName(QString::fromLatin1(identity.desktopFileName));
    setWindowIcon(programIcon());
    installToolkitTranslation(*this);
}

} // namespace platform
