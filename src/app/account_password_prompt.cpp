/*
 * Holds at most one pending password question and its answer callback. askPassword opens the
 * question, and submit or cancel closes it through finish. An open question is answered with
 * nothing when a new one arrives or the object is destroyed.
 */
#include "app/account_password_prompt.h"

#include <QCoreApplication>

#include <pwd.h>
#include <unistd.h>

namespace plr {

AccountPasswordPrompt::AccountPasswordPrompt(QObject* parent) : QObject(parent) {}

AccountPasswordPrompt::~AccountPasswordPrompt() {
    // Whoever asked gets exactly one answer.
    if (answer_)
        answer_(std::nullopt);
}

QString AccountPasswordPrompt::userName() const {
    // Empty when the account has no passwd entry.
    const passwd* entry = getpwuid(getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

void AccountPasswordPrompt::askPassword(const std::string& reason, Answer answer) {
    if (answer_)
        finish(std::nullopt);
    reason_ = QString::fromStdString(reason);
    answer_ = std::move(answer);
    emit activeChanged();
}

void AccountPasswordPrompt::submit(const QString& password) {
    if (!answer_)
        return;
    QByteArray bytes = password.toUtf8();
    std::string text(bytes.constData(), size_t(bytes.size()));
    // Overwrites the UTF-8 copy before it is released.
    bytes.fill('\0');
    finish(std::move(text));
}

void AccountPasswordPrompt::cancel() {
    if (answer_)
        finish(std::nullopt);
}

void AccountPasswordPrompt::finish(std::optional<std::string> password) {
    // The callback is moved out and the state cleared before it runs, so an answer that asks again
    // opens a fresh question instead of having it overwritten.
    Answer answer = std::move(answer_);
    answer_ = nullptr;
    reason_.clear();
    emit activeChanged();
    answer(std::move(password));
}

} // namespace plr
