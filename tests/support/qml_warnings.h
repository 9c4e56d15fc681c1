#pragma once

#include <QStringList>
#include <QtGlobal>

namespace plr::testing {

// Records every Qt warning (QML ones included) while it lives, passing each on as well. View
// tests fail on any.
class QmlWarnings {
public:
    QmlWarnings() {
        list().clear();
        previous() = qInstallMessageHandler(record);
    }
    ~QmlWarnings() { qInstallMessageHandler(previous()); }
    QmlWarnings(const QmlWarnings&) = delete;
    QmlWarnings& operator=(const QmlWarnings&) = delete;

    const QStringList& seen() const { return list(); }

private:
    static QStringList& list() {
        static QStringList warnings;
        return warnings;
    }
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            list().append(message);
        previous()(type, context, message);
    }
};

} // namespace plr::testing
