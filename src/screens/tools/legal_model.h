#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace plr {

struct Config;

// The privacy policy and terms of service of a thin-client wallet, in plain words: what the node
// operator sees, where the keys are, and what the PIN does and does not protect.
class LegalModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString dateLine READ dateLine CONSTANT)
    // Each item: {"heading": ..., "body": ...}.
    Q_PROPERTY(QVariantList privacyItems READ privacyItems CONSTANT)
    Q_PROPERTY(QVariantList termsItems READ termsItems CONSTANT)
    Q_PROPERTY(QString noticeText READ noticeText CONSTANT)
    Q_PROPERTY(QString closingLine READ closingLine CONSTANT)

public:
    explicit LegalModel(QObject* parent = nullptr);
    LegalModel(const Config& config, QObject* parent = nullptr);

    QString dateLine() const;
    QVariantList privacyItems() const { return privacy_; }
    QVariantList termsItems() const { return terms_; }
    QString noticeText() const;
    QString closingLine() const;

private:
    void build(const QString& node);

    QVariantList privacy_;
    QVariantList terms_;
};

} // namespace plr
