#pragma once

#include <QStringList>
#include <QtGlobal>

namespace plr::testing {

// Records every Qt warning (QML ones included) while it lives, passing each on as well. View
// tests fail on any.
class QmlWarnings {
public:
    // Recorders may overlap (a new view built before the old one goes): only the first installs
    // the handler and the last restores the one before it, so `record` never calls itself.
    QmlWarnings() {
        list().clear();
        if (live()++ == 0)
            previous() = qInstallMessageHandler(record);
    }
    ~QmlWarnings() {
        if (--live() == 0)
            qInstallMessageHandler(previous());
    }
    QmlWarnings(const QmlWarnings&) = delete;
    QmlWarnings& operator=(const QmlWarnings&) = delete;

    const QStringList& seen() const { return list(); }

private:
    static QStringList& list() {
        static QStringList warnings;
        return warnings;
    }
    static int& live() {
        static int recorders = 0;
        return recorders;
    }
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            list().append(message);
        if (previous())
            previous()(type, context, message);
    }
};

} // namespace plr::testing
